# Sourced by scripts/windows: `package`, the NSIS installer of the Windows build.

# The DLLs a Windows program or DLL imports, by name (lower case), from its import table.
vw_imports() {
  "$VW_TRIPLE-objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z'
}

# Where a DLL of ours comes from: Qt, the other libraries, the MinGW runtime; empty for Windows'
# own DLLs.
vw_find_dll() {
  local d found
  for d in "$VW_QT/bin" "$VW_SYS/bin" "$(dirname "$("$VW_CC" -print-libgcc-file-name)")" "/usr/$VW_TRIPLE/lib"; do
    # The import table's case need not match the file's. The first folder that has it wins (a
    # pipe into head would end the loop with SIGPIPE when two have it).
    found=$(find "$d" -maxdepth 1 -iname "$1" -print -quit 2>/dev/null || true)
    [ -z "$found" ] || { echo "$found"; return 0; }
  done
}

# Copies into STAGE the DLLs that the given programs and plugins import, and theirs in turn.
vw_stage_dlls() {
  local stage=$1; shift
  local -a todo=("$@")
  local -A seen=()
  while [ ${#todo[@]} -gt 0 ]; do
    local file=${todo[0]} dll path
    todo=("${todo[@]:1}")
    for dll in $(vw_imports "$file"); do
      [ -z "${seen[$dll]:-}" ] || continue
      seen[$dll]=1
      path=$(vw_find_dll "$dll")
      [ -n "$path" ] || continue   # one of Windows' own
      cp "$path" "$stage/"
      todo+=("$stage/$(basename "$path")")
    done
  done
}

cmd_package() {
  vw_configure_program "$@"
  local build=$VW_PROGRAM_BUILD
  nice -n 19 cmake --build "$build" --parallel "$VW_JOBS" --target VelmoraApp
  local version stage out
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  stage=$build/installer
  out=$build/VelmoraApp-$version-setup.exe
  rm -rf "$stage" && mkdir -p "$stage/Report" "$stage/fonts" "$stage/platforms" "$stage/styles" \
    "$stage/imageformats" "$stage/etc/fonts"
  cp "$build/VelmoraApp.exe" "$stage/"
  cp "$VELMORA_ROOT/processing/Report/Report_001.rtm" "$stage/Report/"
  # Qt's plugins: the window system, the native style, the picture formats. Qt 6 prints on
  # Windows from Qt6PrintSupport.dll itself: it has no print plugin there.
  local p=$VW_QT/plugins
  cp "$p/platforms/qwindows.dll" "$stage/platforms/"
  cp "$p"/styles/*.dll "$stage/styles/"
  cp "$p"/imageformats/*.dll "$stage/imageformats/"
  vw_stage_dlls "$stage" "$stage/VelmoraApp.exe" "$stage"/*/*.dll
  # Nothing of ours needs its symbols on a desk; libstdc++ alone is 23 MB with them.
  find "$stage" -name '*.dll' -o -name '*.exe' | xargs "$VW_TRIPLE-strip" --strip-unneeded
  # The Thai fonts (fonts-thai-tlwg, GPL with the font exception) with their copyright notices:
  # Qt draws the windows and the form with them, Pango (through fontconfig) sets the PDF text.
  cp /usr/share/fonts/truetype/tlwg/*.ttf "$stage/fonts/"
  # Fontconfig reads etc\fonts\fonts.conf beside its DLL.
  cp "$VELMORA_ROOT/packaging/windows/fonts.conf" "$stage/etc/fonts/"
  local doc
  for doc in /usr/share/doc/fonts-tlwg-*-ttf/copyright; do
    cp "$doc" "$stage/fonts/copyright-$(basename "$(dirname "$doc")")"
  done
  # The uninstaller removes what was installed, file by file: never a folder the user chose.
  ( cd "$stage"
    find . -type f | sort | sed 's|^\./||; s|/|\\|g; s|.*|  Delete "$INSTDIR\\&"|'
    find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g; s|.*|  RMDir "$INSTDIR\\&"|'
  ) >"$build/installer-files.nsh"
  makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" -DFILES="$build/installer-files.nsh" \
    -DICON="$build/app/velmoraapp.ico" -DOUTFILE="$out" "$VELMORA_ROOT/packaging/windows/VelmoraApp.nsi"
  echo "$out ($(du -h "$out" | cut -f1))"
}
