# FreeType for fontconfig, cairo and Pango (libfreetype-6.dll). Without HarfBuzz here: HarfBuzz
# is built later on top of FreeType.
build_freetype() {
  vw_meson "$1" -Dharfbuzz=disabled -Dbrotli=disabled -Dbzip2=disabled -Dpng=enabled -Dzlib=system \
    -Dtests=disabled
}
