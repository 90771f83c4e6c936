# Qt 6 base at the host's exact version, so the host's moc, rcc and uic serve the cross build
# (QT_HOST_PATH). Only what the program links: Core, Gui, Widgets, PrintSupport and Test, with the
# windows platform plugin, its styles and the image formats. Zlib, libpng, libjpeg, FreeType,
# HarfBuzz and PCRE2 are Qt's own copies; text is DirectWrite's; Debian's source drops the wintab
# headers, so tablet events are off.
build_qt() {
  local src=$1
  rm -rf "$VW_QT"
  "$src/configure" -prefix "$VW_QT" -xplatform win32-g++ -device-option CROSS_COMPILE="$VW_TRIPLE-" \
    -qt-host-path /usr -release -shared -nomake examples -nomake tests \
    -no-dbus -no-icu -no-pkg-config -no-feature-vulkan \
    -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre -qt-doubleconversion \
    -no-feature-tabletevent -no-feature-sql -no-feature-network -no-feature-xml -no-feature-concurrent \
    -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$VW_PREFIX/mingw.cmake" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  nice -n 19 cmake --build . --parallel "$VW_JOBS"
  cmake --install .
}
