# MariaDB Connector/C (the libmariadb folder of Debian's mariadb source) as libmariadb.dll.
# TLS through Windows' own Schannel: the desks' certificate store and the system's TLS updates,
# no OpenSSL DLLs to ship and keep patched; a CA file (MYSQL_OPT_SSL_CA) still pins the server's
# CA for TLS "verify". The authentication plugins are built in, so no plugin folder ships.
build_mariadb() {
  local src=$1/libmariadb
  cmake -S "$src" -B . -G Ninja -DCMAKE_TOOLCHAIN_FILE="$VW_PREFIX/mingw.cmake" \
    -DVELMORA_MINGW_EXTRA_ROOTS="$VW_SYS" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$VW_SYS" \
    -DWITH_SSL=SCHANNEL -DWITH_EXTERNAL_ZLIB=ON -DZLIB_ROOT="$VW_SYS" -DWITH_CURL=OFF \
    -DWITH_UNIT_TESTS=OFF -DWITH_MSI=OFF -DWITH_ICONV=OFF \
    -DCLIENT_PLUGIN_DIALOG=STATIC -DCLIENT_PLUGIN_CLIENT_ED25519=STATIC \
    -DCLIENT_PLUGIN_CACHING_SHA2_PASSWORD=STATIC -DCLIENT_PLUGIN_SHA256_PASSWORD=STATIC \
    -DCLIENT_PLUGIN_MYSQL_CLEAR_PASSWORD=STATIC -DCLIENT_PLUGIN_AUTH_GSSAPI_CLIENT=OFF \
    -DCLIENT_PLUGIN_REMOTE_IO=OFF -DCLIENT_PLUGIN_ZSTD=OFF \
    -DINSTALL_LAYOUT=DEFAULT -DINSTALL_BINDIR=bin -DINSTALL_LIBDIR=lib -DINSTALL_INCLUDEDIR=include/mariadb \
    -DINSTALL_PCDIR=lib/pkgconfig -DINSTALL_PLUGINDIR=lib/mariadb/plugin
  nice -n 19 cmake --build . --parallel "$VW_JOBS"
  cmake --install .
  # Some versions install the DLL beside the import library: it belongs in bin/.
  if [ -f "$VW_SYS/lib/libmariadb.dll" ]; then mv "$VW_SYS/lib/libmariadb.dll" "$VW_SYS/bin/"; fi
  [ -f "$VW_SYS/bin/libmariadb.dll" ]
  [ -f "$VW_SYS/lib/pkgconfig/libmariadb.pc" ]
}
