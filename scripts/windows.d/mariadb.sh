# MariaDB Connector/C (the libmariadb folder of Debian's mariadb source) as libmariadb.dll.
# TLS through OpenSSL (see openssl.sh for why not Schannel). The authentication plugins are built
# in, so no plugin folder ships (shared memory's cannot be left out: it is built in too, unused).
build_mariadb() {
  local src=$1/libmariadb
  cmake -S "$src" -B . -G Ninja -DCMAKE_TOOLCHAIN_FILE="$VW_PREFIX/mingw.cmake" \
    -DVELMORA_MINGW_EXTRA_ROOTS="$VW_SYS" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$VW_SYS" \
    -DWITH_SSL=OPENSSL -DOPENSSL_ROOT_DIR="$VW_SYS" -DOPENSSL_USE_STATIC_LIBS=OFF -DWITH_EXTERNAL_ZLIB=ON -DZLIB_ROOT="$VW_SYS" -DWITH_CURL=OFF \
    -DWITH_UNIT_TESTS=OFF -DWITH_MSI=OFF -DWITH_ICONV=OFF \
    -DCLIENT_PLUGIN_DIALOG=STATIC -DCLIENT_PLUGIN_CLIENT_ED25519=STATIC \
    -DCLIENT_PLUGIN_CACHING_SHA2_PASSWORD=STATIC -DCLIENT_PLUGIN_SHA256_PASSWORD=STATIC \
    -DCLIENT_PLUGIN_MYSQL_CLEAR_PASSWORD=STATIC -DCLIENT_PLUGIN_AUTH_GSSAPI_CLIENT=OFF \
    -DCLIENT_PLUGIN_REMOTE_IO=OFF -DCLIENT_PLUGIN_ZSTD=OFF -DCLIENT_PLUGIN_PVIO_SHMEM=STATIC \
    -DINSTALL_LAYOUT=DEFAULT -DINSTALL_BINDIR=bin -DINSTALL_LIBDIR=lib -DINSTALL_INCLUDEDIR=include/mariadb \
    -DINSTALL_PCDIR=lib/pkgconfig -DINSTALL_PLUGINDIR=lib/mariadb/plugin
  nice -n 19 cmake --build . --parallel "$VW_JOBS"
  cmake --install .
  # The DLL is installed beside its import library (liblibmariadb.dll.a): it belongs in bin/.
  mv "$VW_SYS/lib/libmariadb.dll" "$VW_SYS/bin/"
  # No libmariadb.pc on Windows: the one Debian's libmariadb-dev has, for this build.
  local version; version=$(sed -n 's/^#define MARIADB_PACKAGE_VERSION "\(.*\)"/\1/p' "$VW_SYS/include/mariadb/mariadb_version.h")
  cat >"$VW_SYS/lib/pkgconfig/libmariadb.pc" <<PC
prefix=$VW_SYS
includedir=\${prefix}/include/mariadb
libdir=\${prefix}/lib

Name: libmariadb
Version: $version
Description: MariaDB Connector/C dynamic library
Cflags: -I\${includedir}
Libs: -L\${libdir} -llibmariadb
Libs.private: -lssl -lcrypto -lz -lws2_32 -ladvapi32 -lshlwapi
PC
}
