# Sourced by scripts/windows: `check`, small programs built with the cache and run under Wine, and
# `run`, a program of the Windows build under Wine (the tests' emulator).
# Wine runs in a prefix of its own under the cache, never the user's ~/.wine.

vw_wine_prefix() {
  export WINEPREFIX=$VW_CACHE/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # Tests started together prepare it once and start one server. What Wine starts here lives on:
  # none of it may hold the lock ({lock}>&-).
  exec {lock}>"$VW_CACHE/wine.lock"
  flock "$lock"
  if [ ! -f "$WINEPREFIX/.booted" ]; then
    echo "Preparing a Wine prefix in $WINEPREFIX (once; a few minutes)"
    # Without 32-bit Wine (wine32) wineboot fails on the 32-bit half of the prefix
    # (syswow64\rundll32.exe): the 64-bit prefix is whole when a command runs in it.
    nice -n 19 wine wineboot -i {lock}>&- >"$VW_CACHE/wine-boot.log" 2>&1 || true
    wineserver -w
    wine cmd /c ver {lock}>&- >>"$VW_CACHE/wine-boot.log" 2>&1 || { cat "$VW_CACHE/wine-boot.log" >&2; exec {lock}>&-; return 1; }
    touch "$WINEPREFIX/.booted"
  fi
  # Wine's server and its own processes (services.exe and the rest), started detached: those that
  # a program's first Wine call starts keep that program's standard error open until every Wine
  # program has ended, and CTest counts the test running until then (near its time limit). When
  # a server runs already, `wineserver` exits at once with 2.
  if wineserver -p30 {lock}>&- </dev/null >/dev/null 2>&1; then
    wine cmd /c exit {lock}>&- </dev/null >/dev/null 2>&1 || true
  fi
  exec {lock}>&-
}

# Runs a Windows program with the cache's DLLs and MinGW's runtime DLLs on its path: EXE ARGS...
vw_wine() {
  local d path=
  for d in "$VW_SYS/bin" "$VW_QT/bin" "$(dirname "$("$VW_CC" -print-libgcc-file-name)")" "/usr/$VW_TRIPLE/lib"; do
    path+="$(winepath -w "$d");"
  done
  WINEPATH=$path wine "$@"
}

# Writes FILE: a fontconfig configuration for programs under Wine with Debian's Thai fonts and
# its cache in CACHEDIR.
vw_thai_fonts_conf() {
  cat >"$1" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>$(winepath -w /usr/share/fonts/truetype/tlwg)</dir>
  <cachedir>$(winepath -w "$2")</cachedir>
</fontconfig>
CONF
}

# A program of the Windows build under Wine: the cache's Wine prefix, the cache's DLLs on its path,
# fontconfig pointed at the Thai fonts, and an X display (a private Xvfb when DISPLAY is unset).
cmd_run() {
  vw_init
  vw_wine_prefix >&2
  local conf=$VW_PREFIX/wine-fonts.conf
  if [ ! -f "$conf" ]; then
    vw_thai_fonts_conf "$conf.$$" "$VW_PREFIX/wine-fontcache"
    mv "$conf.$$" "$conf"
  fi
  local xvfb=
  if [ -z "${DISPLAY:-}" ]; then
    local display=$(( 200 + RANDOM % 300 ))
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
    export DISPLAY=:$display
    sleep 2
  fi
  local status=0
  FONTCONFIG_FILE=$(winepath -w "$conf") vw_wine "$@" || status=$?
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  return "$status"
}

# A QtTest program of the Windows build, as cmd_run, with its log on standard output. Under Wine
# the log a test writes to standard output after its windows opened does not reach a pipe (the
# CTest run's); written to a file (-o FILE,txt) it is whole, and is printed from there.
cmd_test() {
  local log status=0
  vw_init
  vw_wine_prefix >&2
  log=$(mktemp "${TMPDIR:-/tmp}/velmora-wine-test.XXXXXX")
  cmd_run "$@" -o "$(winepath -w "$log"),txt" || status=$?
  cat "$log"
  rm -f "$log"
  return "$status"
}

cmd_check() {
  vw_init
  local out=$VW_PREFIX/check probes=$VW_DIR/check failed=0
  rm -rf "$out" && mkdir -p "$out"
  vw_wine_prefix
  trap 'wineserver -k 2>/dev/null || true; [ -z "${xvfb:-}" ] || kill "$xvfb" 2>/dev/null || true; [ -z "${dbdir:-}" ] || "$VELMORA_ROOT/scripts/db" stop "$dbdir" >/dev/null 2>&1 || true' RETURN

  if [ -f "$VW_STAMPS/libsodium" ]; then
    # shellcheck disable=SC2046
    "$VW_CC" -O2 -o "$out/sodium.exe" "$probes/sodium.c" $(pkg-config --cflags --libs libsodium)
    if vw_wine "$out/sodium.exe"; then echo "check libsodium: passed"; else echo "check libsodium: FAILED"; failed=1; fi
  fi

  if [ -f "$VW_STAMPS/mariadb" ]; then
    # shellcheck disable=SC2046
    "$VW_CC" -O2 -o "$out/tls.exe" "$probes/tls.c" $(pkg-config --cflags --libs libmariadb)
    dbdir=$out/db
    "$VELMORA_ROOT/scripts/db" start "$dbdir" >/dev/null
    # shellcheck disable=SC1091
    ( . "$dbdir/conn.env"
      openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=Another CA" -keyout "$out/other-key.pem" \
        -out "$out/other-ca.pem" 2>/dev/null
      ca=$(winepath -w "$VELMORA_DB_CA"); other=$(winepath -w "$out/other-ca.pem")
      vw_wine "$out/tls.exe" 127.0.0.1 "$VELMORA_DB_PORT" velmora "$VELMORA_DB_PASSWORD" "$ca" || exit 1
      # The same server against a CA that did not sign its certificate: refused.
      ! vw_wine "$out/tls.exe" 127.0.0.1 "$VELMORA_DB_PORT" velmora "$VELMORA_DB_PASSWORD" "$other" || exit 1
    ) && echo "check TLS verify: passed" || { echo "check TLS verify: FAILED"; failed=1; }
  fi

  if [ -f "$VW_STAMPS/pango" ]; then
    # shellcheck disable=SC2046
    "$VW_CC" -O2 -o "$out/pdf.exe" "$probes/pdf.c" $(pkg-config --cflags --libs pangocairo cairo-pdf)
    # Fontconfig on Windows reads the configuration named by FONTCONFIG_FILE: Debian's Thai fonts.
    vw_thai_fonts_conf "$out/fonts.conf" "$out/fontcache"
    if FONTCONFIG_FILE=$(winepath -w "$out/fonts.conf") vw_wine "$out/pdf.exe" "$(winepath -w "$out/thai.pdf")" Laksaman \
       && pdftotext "$out/thai.pdf" - | tee "$out/thai.txt" | grep -q "ใบรับเรื่องร้องเรียน นายสมชาย จังหวัดเชียงใหม่ ABC 123"; then
      echo "check Pango PDF: passed ($(head -1 "$out/thai.txt"))"
    else
      echo "check Pango PDF: FAILED"; failed=1
    fi
  fi

  if [ -f "$VW_STAMPS/qt" ]; then
    local q=$VW_QT/include
    "$VW_CXX" -std=c++20 -O1 -o "$out/qt.exe" "$probes/qt.cpp" -I"$q" -I"$q/QtCore" -I"$q/QtGui" -I"$q/QtWidgets" \
      -I"$q/QtPrintSupport" -L"$VW_QT/lib" -lQt6PrintSupport -lQt6Widgets -lQt6Gui -lQt6Core -Wno-attributes
    local display; display=$(( 90 + RANDOM % 100 ))
    Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
    sleep 2
    if DISPLAY=:$display vw_wine "$out/qt.exe" "$(winepath -w "$out/qt.png")" && [ -s "$out/qt.png" ]; then
      echo "check Qt window: passed (picture: $out/qt.png)"
    else
      echo "check Qt window: FAILED"; failed=1
    fi
  fi
  return "$failed"
}
