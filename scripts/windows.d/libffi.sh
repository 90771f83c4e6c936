# libffi for GLib's GObject (libffi-8.dll).
build_libffi() {
  vw_configure "$1" --enable-shared --disable-static --disable-docs --disable-multi-os-directory
}
