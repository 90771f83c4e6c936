# cairo with its PDF and image surfaces and FreeType/fontconfig fonts (libcairo-2.dll). Its
# Windows surface and GDI fonts stay out: Pango then takes the fontconfig font map on Windows too,
# the one the PDF text layer was made with on Linux.
build_cairo() {
  # Debian's patches leave configure.ac and the m4 files newer than what was generated from them,
  # and make would then run the Automake 1.15 that generated them, which Debian no longer has:
  # the generated files are made newer again, in the order make checks them.
  touch "$1/aclocal.m4"; touch "$1/configure"
  find "$1" -name Makefile.in -exec touch {} +; touch "$1/config.h.in"
  # Its configure adds -D_FORTIFY_SOURCE=2 to the warning flags, which MinGW links only with
  # libssp (one more DLL to ship): taken out after configure, as the libraries before it build.
  VW_AFTER_CONFIGURE='find . -name Makefile -exec sed -i "s/-Wp,-D_FORTIFY_SOURCE=2//g" {} +' \
  vw_configure "$1" --enable-shared --disable-static --enable-ft --enable-fc --enable-pdf --enable-png \
    --enable-ps --enable-svg --disable-win32 --disable-win32-font --disable-xlib --disable-xcb \
    --disable-quartz --disable-gobject --disable-trace --disable-interpreter --disable-gtk-doc \
    --disable-full-testing --disable-valgrind --disable-symbol-lookup
}
