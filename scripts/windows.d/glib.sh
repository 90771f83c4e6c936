# GLib and GObject, which Pango is built on (libglib-2.0-0.dll, libgobject-2.0-0.dll, ...).
# Its iconv is its own on Windows; its libintl is windows.d/intl. Without translations GLib still
# asks setlocale for LC_MESSAGES, which Windows' C library lacks: LC_CTYPE stands in (it only picks
# the language of a key file's translated strings, which the program never reads). Its plural
# messages without translations are casts of literals, which its -Werror=format-nonliteral rejects.
build_glib() {
  vw_meson "$1" -Dtests=false -Dinstalled_tests=false -Dnls=disabled -Dman=false -Dgtk_doc=false \
    -Dlibmount=disabled -Dselinux=disabled -Dxattr=false -Dsysprof=disabled -Dlibelf=disabled \
    -Dc_args="-I$VW_SYS/include -DLC_MESSAGES=LC_CTYPE -Wno-error=format-nonliteral"
}
