# Expat, the XML parser fontconfig reads its configuration with (libexpat-1.dll).
build_expat() {
  vw_configure "$1/expat" --enable-shared --disable-static --without-docbook --without-examples \
    --without-tests --without-xmlwf
}
