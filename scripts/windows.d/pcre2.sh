# PCRE2 (8-bit) for GLib's regular expressions (libpcre2-8-0.dll).
build_pcre2() {
  vw_configure "$1" --enable-shared --disable-static --disable-pcre2grep-libz --disable-pcre2grep-libbz2
}
