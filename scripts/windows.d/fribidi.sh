# FriBidi, Pango's bidirectional text (libfribidi-0.dll).
build_fribidi() {
  vw_meson "$1" -Ddocs=false
}
