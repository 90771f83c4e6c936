# HarfBuzz, which shapes Pango's text (Thai marks included) over FreeType (libharfbuzz-0.dll).
build_harfbuzz() {
  vw_meson "$1" -Dfreetype=enabled -Dglib=enabled -Dgobject=disabled -Dcairo=disabled -Dchafa=disabled \
    -Dicu=disabled -Dgraphite=disabled -Dgraphite2=disabled -Dgdi=disabled -Ddirectwrite=disabled \
    -Dtests=disabled -Dintrospection=disabled -Ddocs=disabled -Dbenchmark=disabled
}
