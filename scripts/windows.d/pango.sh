# Pango with cairo, FreeType and fontconfig (libpango-1.0-0.dll, libpangocairo-1.0-0.dll,
# libpangoft2-1.0-0.dll). The program lays out single lines that Qt broke already, so libthai
# (Pango's own Thai line breaks) is not needed.
build_pango() {
  vw_meson "$1" -Dintrospection=disabled -Dfontconfig=enabled -Dfreetype=enabled -Dcairo=enabled \
    -Dxft=disabled -Dlibthai=disabled -Dsysprof=disabled -Dgtk_doc=false -Dinstall-tests=false
}
