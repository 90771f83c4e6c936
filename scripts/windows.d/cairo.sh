# cairo with its PDF and image surfaces and FreeType/fontconfig fonts (libcairo-2.dll). Its
# Windows surface and GDI fonts stay out: Pango then takes the fontconfig font map on Windows too,
# the one the PDF text layer was made with on Linux.
build_cairo() {
  vw_configure "$1" --enable-shared --disable-static --enable-ft --enable-fc --enable-pdf --enable-png \
    --enable-ps --enable-svg --disable-win32 --disable-win32-font --disable-xlib --disable-xcb \
    --disable-quartz --disable-gobject --disable-trace --disable-interpreter --disable-gtk-doc \
    --disable-full-testing --disable-valgrind --disable-symbol-lookup
}
