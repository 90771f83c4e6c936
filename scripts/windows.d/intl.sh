# libintl.a from windows.d/intl: no Debian source package to build; see libintl.h.
build_intl() {
  local src=$VW_DIR/intl
  "$VW_CC" -O2 -c "$src/intl.c" -o intl.o
  "$VW_TRIPLE-gcc-ar-posix" rcs libintl.a intl.o
  install -m644 libintl.a "$VW_SYS/lib/"
  install -m644 "$src/libintl.h" "$VW_SYS/include/"
}
