#!/usr/bin/env bash
# Builds a fixed set of sites with the programs of one build tree and keeps
# everything they write and print, so that two trees can be compared with
# diff -r. The site root of each run is a temporary folder; it is replaced by
# "@ROOT@" in every kept text so that two snapshots compare equal when the
# programs behave the same.
#   bash scripts/snapshot.sh BUILD_DIR OUT_DIR [--sizes 1000] [--quick]
#   diff -r OUT_BEFORE OUT_AFTER
# The sets: the example site (local and deploy mode, with file_p_check, and
# with highlight), a generated site of 1,000 documents (both modes, and with
# highlight), one document of it built alone, and zetpress on a small tree of
# documents and HTML pages.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"
out="$2"
shift 2
sizes=1000
while [ $# -gt 0 ]; do
  case "$1" in
    --sizes) sizes="$2"; shift 2 ;;
    --quick) sizes=""; shift ;;
    *) echo "snapshot: unknown argument $1" >&2; exit 2 ;;
  esac
done
rm -rf "$out"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
cache="${ZET_SNAPSHOT_CACHE:-/tmp/zet-snapshot-cache}"
mkdir -p "$cache"

# Keeps a finished site root: every file under it, with the root's path
# replaced in text files, and the console with the exit status.
keep() {
  local root="$1" name="$2" console="$3" status="$4"
  mkdir -p "$out/$name"
  (cd "$root" && tar --exclude='*.zet' -cf - .) | tar -xf - -C "$out/$name"
  find "$out/$name" -type d -empty -delete
  mkdir -p "$out/$name"
  find "$out/$name" -type f \( -name '*.html' -o -name '*.css' -o -name '*.txt' -o -name '*.xml' -o -name '*.json' \) \
    -print0 | xargs -0 -r sed -i "s#$root#@ROOT@#g"
  sed "s#$root#@ROOT@#g" "$console" > "$out/$name/console.txt"
  echo "exit $status" >> "$out/$name/console.txt"
}

# Runs one program on a fresh copy of a site; arguments may name @ROOT@.
run_site() {
  local name="$1" source="$2" program="$3"
  shift 3
  local work
  work="$(mktemp -d /tmp/zet-snap.XXXXXX)"
  cp -r "$source/." "$work/"
  local args=()
  for a in "$@"; do args+=("${a//@ROOT@/$work}"); done
  local status=0
  (cd "$work" && ZET_CONSENT_URL=https://127.0.0.1:9/consent "$build/$program" "${args[@]}") > "$work.console" 2>&1 || status=$?
  keep "$work" "$name" "$work.console" "$status"
  rm -rf "$work" "$work.console"
}

example="$here/examples/site"
run_site example-local "$example" zetbuild targ_p=@ROOT@/docs root_p=@ROOT@
run_site example-deploy "$example" zetbuild targ_p=@ROOT@/docs root_p=@ROOT@ deploy
run_site example-checks "$example" zetbuild targ_p=@ROOT@/docs root_p=@ROOT@ file_p_check
run_site example-one "$example" zetbuild targ_p=@ROOT@/docs/notes/zet-tour.zet root_p=@ROOT@ deploy
run_site example-highlight "$example" zetbuild targ_p=@ROOT@/docs root_p=@ROOT@ deploy highlight

for n in $sizes; do
  gen="$cache/gen-$n"
  if [ ! -d "$gen/zet" ]; then
    python3 "$here/bench/zetbuild/gen_site.py" "$n" "$gen" --no-hugo >/dev/null
  fi
  run_site "gen$n-local" "$gen/zet" zetbuild targ_p=@ROOT@/docs root_p=@ROOT@
  run_site "gen$n-deploy" "$gen/zet" zetbuild targ_p=@ROOT@/docs root_p=@ROOT@ deploy
  run_site "gen$n-checks" "$gen/zet" zetbuild targ_p=@ROOT@/docs root_p=@ROOT@ deploy file_p_check
  run_site "gen$n-highlight" "$gen/zet" zetbuild targ_p=@ROOT@/docs root_p=@ROOT@ deploy highlight
done

# zetpress: the example's documents plus two finished pages and an index.
press="$(mktemp -d /tmp/zet-snap-press.XXXXXX)"
cp -r "$example/." "$press/"
mkdir -p "$press/website/zet" "$press/pages/sub"
cat > "$press/website/index.html" <<'HTML'
<html><head><title>Index</title></head><body><ul id="wp-l-zet"></ul><ul id="wp-l-soft"></ul></body></html>
HTML
cat > "$press/pages/a.html" <<'HTML'
<html><head><title>A</title></head><body><p>See <a href="sub/b.html">b</a> and <a href="missing.html">gone</a>.</p></body></html>
HTML
cat > "$press/pages/sub/b.html" <<'HTML'
<html><head><title>B</title></head><body><h2>B</h2><p><a href="../a.html">back</a></p></body></html>
HTML
run_site press "$press" zetpress target_path=@ROOT@ root_path=@ROOT@/
rm -rf "$press"
echo "snapshot: $out"
