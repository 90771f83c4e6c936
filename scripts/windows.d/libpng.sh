# libpng for cairo's and FreeType's PNG support (libpng16-16.dll).
build_libpng() {
  vw_configure "$1" --enable-shared --disable-static --disable-tests --disable-tools
}
