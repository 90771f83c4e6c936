# libsodium as libsodium-23.dll: the program hashes passwords with crypto_pwhash_str. Debian's
# source has no generated configure: autoreconf makes it.
build_libsodium() {
  local src=$1
  cp -a "$src/." .
  autoreconf -fi
  ./configure --host="$VW_TRIPLE" CC="$VW_CC" --prefix="$VW_SYS" --enable-shared --disable-static \
    --disable-dependency-tracking
  nice -n 19 make -j"$VW_JOBS"
  make install
}
