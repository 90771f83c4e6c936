# Shell functions the scripts share; sourced, never run: . "$(dirname "$0")/lib.sh"

# The first of the named programs on PATH or in /usr/sbin (the server's tools live there).
find_bin() {
  local b
  for b in "$@"; do
    command -v "$b" 2>/dev/null && return
    [ -x "/usr/sbin/$b" ] && { echo "/usr/sbin/$b"; return; }
  done
  echo "no $1 found" >&2
  exit 1
}

# A free loopback port: the wanted one when it is free (exit 1 when not), any free one without it.
# A port that only has closed connections waiting out their time is free for a server (which binds
# with SO_REUSEADDR too): a restarted server gets its port back.
free_port() {
  /usr/bin/python3 - "${1:-0}" <<'PY'
import socket, sys
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
try:
    s.bind(("127.0.0.1", int(sys.argv[1])))
except OSError:
    sys.exit(1)
print(s.getsockname()[1]); s.close()
PY
}

# The server's administrator account: mariadb-install-db gives root and the user who ran it
# accounts that the operating system's user authenticates (unix_socket); the scripts use the latter.
db_admin() { id -un; }

# A password made for one server: 24 hexadecimal digits.
random_password() { head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n'; }

# A text as the inside of an SQL string literal: quotes and backslashes doubled.
sql_quoted() { printf '%s' "$1" | sed -e 's/\\/\\\\/g' -e "s/'/''/g"; }

# Creates (or updates) the application account 'velmora': PASSWORD CLIENT-COMMAND... (a client
# as the server's root account); full rights on loopback and the socket.
create_app_account() {
  local pass; pass=$(sql_quoted "$1"); shift
  "$@" <<SQL
CREATE USER IF NOT EXISTS 'velmora'@'127.0.0.1' IDENTIFIED BY '$pass';
CREATE USER IF NOT EXISTS 'velmora'@'localhost' IDENTIFIED BY '$pass';
ALTER USER 'velmora'@'127.0.0.1' IDENTIFIED BY '$pass';
ALTER USER 'velmora'@'localhost' IDENTIFIED BY '$pass';
GRANT ALL PRIVILEGES ON *.* TO 'velmora'@'127.0.0.1';
GRANT ALL PRIVILEGES ON *.* TO 'velmora'@'localhost';
SQL
}

# conn.env of a server (mode 0600): FILE PORT SOCKET PASSWORD.
write_conn_env() {
  rm -f "$1"
  ( umask 077; cat >"$1" ) <<ENV
VELMORA_DB_HOST=127.0.0.1
VELMORA_DB_PORT=$2
VELMORA_DB_SOCKET=$3
VELMORA_DB_USER=velmora
VELMORA_DB_PASSWORD=$4
ENV
}

# Initialises a server's data folder: DATADIR TMPDIR LOG [mariadb-install-db options...].
# TMPDIR, the server's own: a server starting meanwhile with /tmp as its temporary folder would
# delete the bootstrap's temporary tables there as leftovers, and the install fails.
# --force: a machine without /etc/hosts cannot resolve its own name; the servers only ever listen
# on 127.0.0.1 and their socket, so the name does not matter.
install_db() {
  local data=$1 tmp=$2 log=$3; shift 3
  "$(find_bin mariadb-install-db mysql_install_db)" --no-defaults --datadir="$data" --tmpdir="$tmp" "$@" \
    --auth-root-authentication-method=socket --skip-test-db --force >"$log" 2>&1 \
    || { cat "$log" >&2; exit 1; }
}

# Waits up to about 60 s for process PID to end; kills it when it does not.
wait_gone() {
  local pid=$1 _
  for _ in $(seq 1 600); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
}

# Configures a build folder: BUILD TYPE [cmake options...]. Ninja when installed (unless the
# folder was made with make), ccache when installed.
configure_build() {
  local build=$1 type=$2; shift 2
  local gen=() launcher=()
  command -v ninja >/dev/null && [ ! -f "$build/Makefile" ] && gen=(-G Ninja)
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$VELMORA_ROOT" -B "$build" "${gen[@]}" "${launcher[@]}" -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
}

# The checkout this library belongs to.
VELMORA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
