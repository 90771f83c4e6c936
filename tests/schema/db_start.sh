#!/usr/bin/env bash
# scripts/db start: a wanted port and password are used when the port is free; a taken port
# falls back to a free one; without the variables the port and password are random.
set -euo pipefail
root=${VELMORA_SOURCE_DIR:?}
work=$(mktemp -d)
servers=()
cleanup() {
  for d in "${servers[@]}"; do "$root/scripts/db" stop "$d" >/dev/null 2>&1 || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
envval() { sed -n "s/^$2=//p" "$1/conn.env"; }
# Signs in over TCP as the application account, as the program does.
signs_in() { mariadb --no-defaults --protocol=TCP -h127.0.0.1 -P"$2" -uvelmora --password="$3" -N -B -e 'SELECT 1' >/dev/null 2>&1; }

want=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
servers+=("$work/a")
VELMORA_DB_WANT_PORT=$want VELMORA_DB_WANT_PASSWORD="it's a \\ secret" "$root/scripts/db" start "$work/a" >/dev/null
[ "$(envval "$work/a" VELMORA_DB_PORT)" = "$want" ] || fail "wanted port $want not used"
signs_in "$work/a" "$want" "it's a \\ secret" || fail "wanted password refused"

# The port is now taken by the first server; an empty password is a wanted one too.
servers+=("$work/b")
VELMORA_DB_WANT_PORT=$want VELMORA_DB_WANT_PASSWORD= "$root/scripts/db" start "$work/b" >/dev/null
port_b=$(envval "$work/b" VELMORA_DB_PORT)
[ "$port_b" != "$want" ] || fail "taken port reused"
[ -z "$(envval "$work/b" VELMORA_DB_PASSWORD)" ] || fail "empty wanted password not kept"
signs_in "$work/b" "$port_b" "" || fail "empty password refused"
"$root/scripts/db" stop "$work/b"

# Without the variables: a random password, and a restart makes a new one.
env -u VELMORA_DB_WANT_PORT -u VELMORA_DB_WANT_PASSWORD "$root/scripts/db" start "$work/b" >/dev/null
pass1=$(envval "$work/b" VELMORA_DB_PASSWORD)
[[ "$pass1" =~ ^[0-9a-f]{24}$ ]] || fail "random password expected, got '$pass1'"
signs_in "$work/b" "$(envval "$work/b" VELMORA_DB_PORT)" "$pass1" || fail "random password refused"
echo "ok"
