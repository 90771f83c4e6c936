# Expat, the XML parser fontconfig reads its configuration with (libexpat.dll). Debian's source has
# no generated configure: its CMake recipe builds it.
build_expat() {
  cmake -S "$1/expat" -B . -G Ninja -DCMAKE_TOOLCHAIN_FILE="$VW_PREFIX/mingw.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$VW_SYS" -DCMAKE_INSTALL_LIBDIR=lib -DEXPAT_SHARED_LIBS=ON -DEXPAT_BUILD_TOOLS=OFF \
    -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF
  # Debian's security patches test "#if XML_DTD == 1", which autotools' header defines and
  # CMake's leaves empty.
  sed -i 's/^#define XML_DTD$/#define XML_DTD 1/' expat_config.h
  nice -n 19 cmake --build . --parallel "$VW_JOBS"
  cmake --install .
}
