# Sourced by scripts/windows: where the cache lives, the cross compilers, the toolchain files.
#
# $VW_CACHE (default ~/.cache/velmoraapp-mingw) holds the unpacked sources (src/), the private apt
# configuration (apt/) and one folder per key: the host's Qt version (the host's moc, rcc and uic
# must match the cross-built Qt exactly) and the cross compiler's version. A new Qt or compiler on
# the host gets a new folder; nothing in an old one is changed.

VW_CACHE=${VELMORA_MINGW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velmoraapp-mingw}
VW_TRIPLE=x86_64-w64-mingw32
VW_CC=$VW_TRIPLE-gcc-posix
VW_CXX=$VW_TRIPLE-g++-posix
VW_JOBS=${VELMORA_MINGW_JOBS:-2}

vw_host_qt() { dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null; }
vw_mingw() { dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix 2>/dev/null; }

vw_init() {
  local qt gcc
  qt=$(vw_host_qt); gcc=$(vw_mingw)
  [ -n "$qt" ] && [ -n "$gcc" ] || { echo "scripts/windows: run scripts/setup --windows first" >&2; exit 1; }
  VW_QT_VERSION=${qt%%+*}; VW_QT_VERSION=${VW_QT_VERSION#*:}
  VW_QT_SOURCE_VERSION=${qt#*:}
  VW_KEY=qt$VW_QT_VERSION-mingw${gcc%%+*}
  VW_PREFIX=$VW_CACHE/$VW_KEY
  VW_QT=$VW_PREFIX/qt          # Qt alone: its install records this path
  VW_SYS=$VW_PREFIX/sys        # every other library: bin/ (DLLs), include/, lib/, lib/pkgconfig/
  VW_BUILD=$VW_PREFIX/build
  VW_LOGS=$VW_PREFIX/logs
  VW_STAMPS=$VW_PREFIX/stamps
  mkdir -p "$VW_SYS/bin" "$VW_SYS/include" "$VW_SYS/lib/pkgconfig" "$VW_BUILD" "$VW_LOGS" "$VW_STAMPS"
  vw_toolchain_files
  export VW_DIR VW_CACHE VW_TRIPLE VW_CC VW_CXX VW_JOBS VW_QT_VERSION VW_KEY VW_PREFIX VW_QT VW_SYS VW_BUILD
  export PKG_CONFIG_LIBDIR=$VW_SYS/lib/pkgconfig PKG_CONFIG_PATH= PKG_CONFIG_SYSROOT_DIR=
}

# A CMake toolchain file (the libraries, Qt's configure) and a Meson cross file.
vw_toolchain_files() {
  cat >"$VW_PREFIX/mingw.cmake.new$$" <<CMAKE
# MinGW-w64 (posix threads) cross build for Windows x86-64; written by scripts/windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $VW_CC)
set(CMAKE_CXX_COMPILER $VW_CXX)
set(CMAKE_RC_COMPILER $VW_TRIPLE-windres)
set(CMAKE_AR $VW_TRIPLE-gcc-ar-posix)
set(CMAKE_RANLIB $VW_TRIPLE-gcc-ranlib-posix)
set(CMAKE_FIND_ROOT_PATH /usr/$VW_TRIPLE \${VELMORA_MINGW_EXTRA_ROOTS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
CMAKE
  vw_replace "$VW_PREFIX/mingw.cmake"
  cat >"$VW_PREFIX/cross.meson.new$$" <<MESON
[binaries]
c = '$VW_CC'
cpp = '$VW_CXX'
ar = '$VW_TRIPLE-gcc-ar-posix'
ranlib = '$VW_TRIPLE-gcc-ranlib-posix'
strip = '$VW_TRIPLE-strip'
windres = '$VW_TRIPLE-windres'
pkgconfig = 'pkg-config'

[properties]
pkg_config_libdir = '$VW_SYS/lib/pkgconfig'

[built-in options]
c_args = ['-I$VW_SYS/include']
cpp_args = ['-I$VW_SYS/include']
c_link_args = ['-L$VW_SYS/lib']
cpp_link_args = ['-L$VW_SYS/lib']

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
MESON
  vw_replace "$VW_PREFIX/cross.meson"
}

# FILE.new$$ replaces FILE only when they differ (one name per process: test programs run under
# Wine start together): a rewritten toolchain file, even the same, would
# make every build folder that names it configure again.
vw_replace() {
  if cmp -s "$1.new$$" "$1"; then rm -f "$1.new$$"; else mv "$1.new$$" "$1"; fi
}

# Runs one library's step unless its stamp says it is built from the same source and recipe:
# NAME SOURCE-PACKAGE VERSION DEPENDENCY-STEP... The recipe is build_NAME in windows.d/NAME.sh,
# run in its build folder with the unpacked source as its argument; a step is built again when a
# step it depends on was.
vw_step() {
  local name=$1 pkg=$2 version=$3; shift 3
  local recipe=$VW_DIR/$name.sh stamp=$VW_STAMPS/$name want d
  want=$( { echo "$pkg $version"; cat "$recipe"; cat "$VW_DIR/$name"/* 2>/dev/null || true; for d in "$@"; do head -1 "$VW_STAMPS/$d" 2>/dev/null || echo "missing $d"; done; } | sha256sum | cut -c1-16)
  if [ -f "$stamp" ] && [ "$(head -1 "$stamp")" = "$want" ]; then
    printf '%-12s done earlier (%s)\n' "$name" "$(sed -n 2p "$stamp")"
    return 0
  fi
  for d in "$@"; do [ -f "$VW_STAMPS/$d" ] || { echo "$name needs $d built first" >&2; return 1; }; done
  rm -f "$stamp" "$VW_PREFIX/complete"
  local src start log=$VW_LOGS/$name.log
  if [ "$pkg" = - ]; then src=$VW_DIR; else src=$(vw_src "$pkg" "$version"); fi
  # A build folder left by an interrupted run of the same recipe and source is kept: Qt's build
  # then goes on where it stopped rather than from the start.
  if [ "$(cat "$VW_BUILD/$name/.step" 2>/dev/null)" != "$want" ]; then
    rm -rf "${VW_BUILD:?}/$name" && mkdir -p "$VW_BUILD/$name" && echo "$want" >"$VW_BUILD/$name/.step"
  fi
  # What was built: the archive may have had only an older whole version (see vw_src).
  local built="$pkg $version"; [ "$pkg" != - ] || built="windows.d/$name"
  [ ! -s "$src/.unpacked" ] || built=$(cat "$src/.unpacked")
  printf '%-12s building %s (log: %s)\n' "$name" "$built" "$log"
  start=$(date +%s)
  # A shell of its own: set -e holds in the recipe (it would not inside this "if").
  if ! bash -euo pipefail -c '. "$VW_DIR/env.sh"; . "$1"; cd "$2"; set -x; "build_$3" "$4"' _ "$recipe" "$VW_BUILD/$name" "$name" "$src" \
       >"$log" 2>&1; then
    tail -40 "$log" >&2
    echo "$name failed; its log: $log" >&2
    return 1
  fi
  local took=$(( $(date +%s) - start ))
  rm -rf "${VW_BUILD:?}/$name"
  printf '%s\n%s, built in %d min %02d s with %s jobs\n' "$want" "$built" $((took / 60)) $((took % 60)) "$VW_JOBS" >"$stamp"
  printf '%-12s built in %d min %02d s\n' "$name" $((took / 60)) $((took % 60))
}

# A Meson project into $VW_SYS, shared libraries, from the current (build) folder: SOURCE [OPTION...]
vw_meson() {
  local src=$1; shift
  # A folder whose setup failed is set up afresh (Meson caches what it did not find).
  local again=(); if [ -f build.ninja ]; then again=(--reconfigure); else find . -mindepth 1 ! -name .step -delete; fi
  meson setup "${again[@]}" . "$src" --cross-file "$VW_PREFIX/cross.meson" --prefix "$VW_SYS" --libdir lib \
    --buildtype release --default-library shared --wrap-mode nodownload "$@"
  nice -n 19 ninja -j"$VW_JOBS"
  ninja install
}

# An Autotools project into $VW_SYS from the current (build) folder: SOURCE [CONFIGURE-OPTION...]
# VW_AFTER_CONFIGURE, when set, is run between configure and make.
vw_configure() {
  local src=$1; shift
  "$src/configure" --host="$VW_TRIPLE" --prefix="$VW_SYS" CC="$VW_CC" CXX="$VW_CXX" \
    CPPFLAGS="-I$VW_SYS/include" LDFLAGS="-L$VW_SYS/lib" --disable-dependency-tracking "$@"
  [ -z "${VW_AFTER_CONFIGURE:-}" ] || eval "$VW_AFTER_CONFIGURE"
  nice -n 19 make -j"$VW_JOBS"
  make install
}
