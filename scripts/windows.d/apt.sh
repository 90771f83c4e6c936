# Sourced by scripts/windows: Debian source packages through an apt configuration of our own.
# The system's apt sources stay untouched: our lists, cache and the one deb-src entry live under
# $VW_CACHE/apt. The entry names the archives and keyring the system's own debian.sources uses.

vw_apt_dir() { echo "$VW_CACHE/apt"; }

vw_apt_opts() {
  local d; d=$(vw_apt_dir)
  printf '%s\n' -o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$d/sources.d" \
    -o "Dir::State::Lists=$d/lists" -o "Dir::Cache=$d/cache" -o "Dir::Cache::pkgcache=" \
    -o "Dir::Cache::srcpkgcache=" -o "APT::Sandbox::User=root" -o "Debug::NoLocking=1"
}

# Writes the deb-src entry (from the system's deb entries) and fetches the source lists once a day.
vw_apt_update() {
  local d; d=$(vw_apt_dir)
  mkdir -p "$d/sources.d" "$d/lists/partial" "$d/cache/archives/partial"
  local sys=/etc/apt/sources.list.d/debian.sources entry=$d/sources.d/debian-src.sources
  if [ -f "$sys" ]; then
    # Each deb stanza again as deb-src; the comments and the rest of the stanza are kept as they are.
    awk 'BEGIN{RS="";ORS="\n\n"} /(^|\n)Types:[^\n]*deb/ {gsub(/Types:[^\n]*/,"Types: deb-src"); print}' \
      "$sys" >"$entry.new"
  else
    # A system with a one-line sources.list: its deb lines as deb-src lines.
    sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list >"$d/sources.d/debian-src.list"
    : >"$entry.new"
  fi
  if ! cmp -s "$entry.new" "$entry"; then mv "$entry.new" "$entry"; rm -f "$d/updated"; else rm -f "$entry.new"; fi
  [ -s "$entry" ] || rm -f "$entry"
  if [ -z "$(find "$d/updated" -mmin -1440 2>/dev/null)" ]; then
    local opts; mapfile -t opts < <(vw_apt_opts)
    apt-get "${opts[@]}" -q update >"$d/update.log" 2>&1 || { cat "$d/update.log" >&2; return 1; }
    touch "$d/updated"
  fi
}

# The source versions the archive lists for NAME, newest first.
vw_src_versions() {
  local opts; mapfile -t opts < <(vw_apt_opts)
  apt-cache "${opts[@]}" showsrc "$1" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -u | sort -rV
}
vw_src_version() { vw_src_versions "$1" | head -1; }

# Fetches one version of a source package into the current folder: NAME VERSION [--tar-only].
# apt checks every file against the archive's signed index, with or without the .dsc.
vw_src_fetch() {
  local opts; mapfile -t opts < <(vw_apt_opts)
  apt-get "${opts[@]}" -q source ${3:-} "$1=$2"
}

# Unpacks a source package once into $VW_CACHE/src: NAME VERSION. Prints the unpacked folder.
# The archive this machine reaches may lack a version's .dsc or Debian diff (security updates
# especially): then the newest older version that is whole, and only when none is, the upstream
# tarball of the wanted version alone (noted in the log). The folder is named after VERSION either
# way, so the step's stamp stays the same on every run.
vw_src() {
  local name=$1 version=$2 dir log v
  dir=$VW_CACHE/src/$name-${version#*:}  # no epoch: make cannot take a colon in a path
  log=$VW_CACHE/src/$name.log
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir.tmp" && mkdir -p "$dir.tmp"
    : >"$log"
    local got=
    for v in $(vw_src_versions "$name" | awk -v want="$version" '$0 == want {ok=1} ok'); do
      rm -rf "$dir.tmp" && mkdir -p "$dir.tmp"
      if ( cd "$dir.tmp" && vw_src_fetch "$name" "$v" ) >>"$log" 2>&1; then got=$v; break; fi
    done
    if [ -z "$got" ]; then
      rm -rf "$dir.tmp" && mkdir -p "$dir.tmp"
      ( cd "$dir.tmp" && vw_src_fetch "$name" "$version" --tar-only && mkdir unpacked \
          && tar -xf "$(ls ./*.orig.tar.* ./*.tar.* 2>/dev/null | grep -v '\.asc$' | head -1)" -C unpacked ) >>"$log" 2>&1 \
        || { cat "$log" >&2; return 1; }
      got="$version (upstream tarball only: the archive lacks its Debian files)"
      mv "$dir.tmp/unpacked" "$dir.tmp/unpacked.d"
      local inner; inner=$(find "$dir.tmp/unpacked.d" -mindepth 1 -maxdepth 1)
      [ "$(echo "$inner" | wc -l)" = 1 ] && [ -d "$inner" ] || inner=$dir.tmp/unpacked.d
      rm -rf "$dir" && mv "$inner" "$dir"
    else
      local top; top=$(find "$dir.tmp" -mindepth 1 -maxdepth 1 -type d | head -1)
      rm -rf "$dir" && mv "$top" "$dir"
    fi
    rm -rf "$dir.tmp"
    echo "$name $got" >"$dir/.unpacked"
  fi
  echo "$dir"
}
