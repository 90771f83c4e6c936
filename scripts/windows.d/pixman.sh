# pixman, cairo's rasteriser (libpixman-1-0.dll).
build_pixman() {
  vw_meson "$1" -Dtests=disabled -Dgtk=disabled -Dlibpng=disabled -Dopenmp=disabled
}
