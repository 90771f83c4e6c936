# zlib as zlib1.dll with its import library libz.dll.a, and a zlib.pc for the libraries built
# after it. Debian's source drops upstream's win32 folder (its makefile and resource file), and
# CMake's recipe needs that resource file: the fifteen sources are compiled here directly.
build_zlib() {
  local src=$1 f objs=()
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees \
           trees uncompr zutil; do
    nice -n 19 "$VW_CC" -O2 -DNDEBUG -I"$src" -c "$src/$f.c" -o "$f.o"
    objs+=("$f.o")
  done
  "$VW_CC" -shared -o zlib1.dll "${objs[@]}" -Wl,--out-implib,libz.dll.a -s
  "$VW_TRIPLE-gcc-ar-posix" rcs libz.a "${objs[@]}"
  install -m644 zlib1.dll "$VW_SYS/bin/"
  install -m644 libz.dll.a libz.a "$VW_SYS/lib/"
  install -m644 "$src/zlib.h" "$src/zconf.h" "$VW_SYS/include/"
  local version; version=$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$src/zlib.h")
  cat >"$VW_SYS/lib/pkgconfig/zlib.pc" <<PC
prefix=$VW_SYS
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: zlib
Description: zlib compression library
Version: $version
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
PC
}
