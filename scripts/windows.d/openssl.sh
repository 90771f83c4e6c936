# OpenSSL for Connector/C's TLS (libssl-3-x64.dll, libcrypto-3-x64.dll): the libraries alone, no
# programs. Windows' own Schannel was the first choice, but Connector/C checks a CA file through
# an exclusive-root chain engine that Wine's crypt32 refuses ("Invalid parameter"), so TLS "verify"
# could not be tested here; with OpenSSL it checks the CA file and the server's name exactly as
# the Linux build does.
build_openssl() {
  local src=$1
  perl "$src/Configure" mingw64 --cross-compile-prefix="$VW_TRIPLE-" CC=gcc-posix --prefix="$VW_SYS" \
    --libdir=lib --openssldir="C:/Program Files/Common Files/SSL" shared no-tests no-ui-console \
    no-engine no-legacy no-module
  nice -n 19 make -j"$VW_JOBS" build_libs
  make install_dev install_runtime_libs
}
