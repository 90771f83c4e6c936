# GLib and GObject, which Pango is built on (libglib-2.0-0.dll, libgobject-2.0-0.dll, ...).
# Its iconv is its own on Windows; its libintl is windows.d/intl.
build_glib() {
  vw_meson "$1" -Dtests=false -Dinstalled_tests=false -Dnls=disabled -Dman=false -Dgtk_doc=false \
    -Dlibmount=disabled -Dselinux=disabled -Dxattr=false -Dsysprof=disabled -Dlibelf=disabled
}
