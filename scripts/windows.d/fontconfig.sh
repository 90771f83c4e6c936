# fontconfig: Pango finds the fonts of the form through it, as on Linux (libfontconfig-1.dll).
build_fontconfig() {
  vw_meson "$1" -Ddoc=disabled -Dnls=disabled -Dtests=disabled -Dtools=disabled
}
