#!/usr/bin/env bash
# Builds the package with CPack into a scratch folder and checks it with dpkg-deb: its exact file
# list, its control fields, its dependencies (every library the program links comes from a
# package it depends on; the run-time ones are there; no server, no development package), the
# menu entry and the icons; then, unpacked, that a program started through the link on PATH
# finds the form template beside its real executable.
set -euo pipefail
src=${VELMORA_SOURCE_DIR:?}; build=${VELMORA_BUILD_DIR:?}
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

version=$(sed -n 's/^project(VelmoraApp VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
arch=$(dpkg --print-architecture)
(cd "$build" && cpack -G DEB --config CPackConfig.cmake -B "$work/out") >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$work/out/velmoraapp_${version}_${arch}.deb
[ -f "$deb" ] || { ls -R "$work/out" >&2; fail "no $deb"; }

# File list: everything but folders, with type, mode, owner and link target.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { l = $1 " " $2 " " $6; if ($7 == "->") l = l " -> " $8; print l }' \
  | sort >"$work/files"
{
  echo "-rw-r--r-- root/root ./usr/lib/velmoraapp/Report/Report_001.rtm"
  echo "-rwxr-xr-x root/root ./usr/lib/velmoraapp/VelmoraApp"
  echo "-rw-r--r-- root/root ./usr/share/applications/velmoraapp.desktop"
  for s in 16 22 24 32 48 64 128 256; do
    echo "-rw-r--r-- root/root ./usr/share/icons/hicolor/${s}x${s}/apps/velmoraapp.png"
  done
  echo "lrwxrwxrwx root/root ./usr/bin/velmoraapp -> ../lib/velmoraapp/VelmoraApp"
} | sort >"$work/expected"
diff -u "$work/expected" "$work/files" || fail "file list differs"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = velmoraapp ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"

# Depends: package names, without versions.
depends=$(field Depends)
echo "Depends: $depends"
names=$(echo "$depends" | tr ',' '\n' | sed 's/(.*)//; s/|.*//; s/[[:space:]]//g; /^$/d' | sort -u)
has() { echo "$names" | grep -qx "$1"; }
for p in libthai0 fonts-thai-tlwg libqt6widgets6 libqt6gui6 libqt6core6 libmariadb3 libsodium23 libc6; do
  has "$p" || fail "Depends lacks $p"
done
if echo "$names" | grep -E -- '-dev$|^mariadb-server|^mysql-server|^mariadb-client'; then
  fail "Depends has a server or a development package"
fi
# dpkg-shlibdeps wrote versioned entries: not typed by hand.
echo "$depends" | grep -q 'libqt6core6 (>= ' || fail "Depends has no versioned Qt entry"

dpkg-deb -x "$deb" "$work/root"
prog=$work/root/usr/lib/velmoraapp/VelmoraApp
file -b "$prog" | grep -q ', stripped' || fail "the program is not stripped"
# Every library the program links is provided by a package that Depends names.
for lib in $(readelf -d "$prog" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
  path=$(ldd "$prog" | awk -v l="$lib" '$1 == l && $2 == "=>" { print $3 }')
  # The dynamic loader (NEEDED where thread-local data is reached through it) has no "=>" line.
  [ -n "$path" ] || path=$(ldd "$prog" | awk -v l="$lib" '$1 ~ ("/" l "$") { print $1 }')
  [ -e "$path" ] || fail "$lib not found on this machine"
  # dpkg knows a file by the path its package ships, with or without /usr (merged /usr).
  owner=""
  for f in "$path" "$(readlink -f "$path")"; do
    for g in "$f" "${f#/usr}" "/usr$f"; do
      [ -n "$owner" ] || owner=$(dpkg-query -S "$g" 2>/dev/null | sed -n '1s/:.*//p' || true)
    done
  done
  [ -n "$owner" ] || fail "no package holds $path"
  has "$owner" || fail "$lib comes from $owner, which Depends does not name"
done

cmp "$src/processing/Report/Report_001.rtm" "$work/root/usr/lib/velmoraapp/Report/Report_001.rtm" \
  || fail "the packaged template differs from the source"

desktop=$work/root/usr/share/applications/velmoraapp.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx 'Categories=.*Office;.*' "$desktop" || fail "menu entry not in Office"
grep -qx 'Exec=velmoraapp' "$desktop" || fail "Exec"
grep -qx 'Icon=velmoraapp' "$desktop" || fail "Icon"
for key in Name Comment; do
  grep -P "^$key=.*[\x{0E01}-\x{0E5B}]" "$desktop" >/dev/null || fail "$key is not Thai"
done
for s in 16 22 24 32 48 64 128 256; do
  file -b "$work/root/usr/share/icons/hicolor/${s}x${s}/apps/velmoraapp.png" | grep -q "PNG image data, $s x $s," \
    || fail "icon ${s}x${s}"
done

# The template is found beside the real executable when the program is reached through the link
# on PATH from another folder: render-form, put beside the unpacked program and reached the same
# way, reads it with the same lookup.
cp "$build/render-form" "$work/root/usr/lib/velmoraapp/"
ln -s ../lib/velmoraapp/render-form "$work/root/usr/bin/render-form"
mkdir "$work/elsewhere"
(cd "$work/elsewhere" && PATH="$work/root/usr/bin:$PATH" render-form "$src/tests/processing/form_row.json" form.pdf) \
  || fail "render-form through the link"
pdftotext "$work/elsewhere/form.pdf" - | grep -q . || fail "the form has no text"
# Without the template beside it, the same program reports the path it looked at.
rm -r "$work/root/usr/lib/velmoraapp/Report"
out=$(cd "$work/elsewhere" && PATH="$work/root/usr/bin:$PATH" render-form "$src/tests/processing/form_row.json" x.pdf 2>&1) \
  && fail "render-form without its template succeeded"
echo "$out" | grep -qF "File not found: $work/root/usr/lib/velmoraapp/Report/Report_001.rtm" \
  || fail "unexpected message: $out"
echo "package OK: $(basename "$deb")"
