#!/usr/bin/env bash
# Builds a fixed set of sites with the programs of one build tree and keeps
# everything they write and print, so that two trees can be compared with
# diff -r. The site root of each run is a temporary folder; it is replaced by
# "@ROOT@" in every kept text so that two snapshots compare equal when the
# programs behave the same.
#   bash scripts/snapshot.sh BUILD_DIR OUT_DIR [--sizes 1000] [--quick]
#   diff -r OUT_BEFORE OUT_AFTER
# The sets: the example site and generated sites of 1,000 documents (or the
# sizes given) in every mode: local, deploy, file_p_check, js, dev_js,
# site_url with feeds, strict, clean (two runs, a document removed between
# them), check_urls (remote links turned to a closed local port, the
# consent request answered by a local server) and highlight; one document
# built alone; the steps of a watch session on the example site (a document
# edited, added, given an error and removed, a template changed), the site
# kept after each; and zetpress on a small tree of documents and HTML pages.
# Rebuild times of watch are replaced by "@MS@", and the failure text after
# a broken link (written only when its check took no measurable time, so it
# depends on the machine's load) is left out.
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

# The consent request of URL checks goes here unless a run sets a server.
consent_url=https://127.0.0.1:9/consent

# Runs one program in a site root; its console is added to the root's file
# of that name, its status replaces the one there.
run_in() {
  local work="$1" program="$2"
  shift 2
  local args=()
  for a in "$@"; do args+=("${a//@ROOT@/$work}"); done
  local status=0
  (cd "$work" && ZET_CONSENT_URL="$consent_url" "$build/$program" "${args[@]}") >> "$work.console" 2>&1 || status=$?
  echo "$status" > "$work.status"
}

new_work() {
  local work
  work="$(mktemp -d /tmp/zet-snap.XXXXXX)"
  cp -r "$1/." "$work/"
  : > "$work.console"
  echo "$work"
}

finish_work() {
  local work="$1" name="$2"
  keep "$work" "$name" "$work.console" "$(cat "$work.status")"
  rm -rf "$work" "$work.console" "$work.status"
}

# Runs one program on a fresh copy of a site; arguments may name @ROOT@.
run_site() {
  local name="$1" source="$2" program="$3"
  shift 3
  local work
  work="$(new_work "$source")"
  run_in "$work" "$program" "$@"
  finish_work "$work" "$name"
}

# clean: a first run writes the manifest; a document is removed and the
# second run removes its pages. Both consoles are kept.
run_clean() {
  local name="$1" source="$2" removed="$3"
  shift 3
  local work
  work="$(new_work "$source")"
  run_in "$work" zetbuild "$@"
  echo "exit $(cat "$work.status")" >> "$work.console"
  rm -f "$work/$removed"
  run_in "$work" zetbuild "$@"
  finish_work "$work" "$name"
}

# check_urls with every remote link sent to a closed local port and the
# consent request answered by a local server, so that every check fails
# at once and the same way on every run.
run_checks() {
  local name="$1" source="$2"
  shift 2
  local work
  work="$(new_work "$source")"
  find "$work" -name '*.zet' -print0 | xargs -0 -r sed -i 's#https://example.org#http://127.0.0.1:9#g'
  consent_url="$consent_server/consent"
  run_in "$work" zetbuild "$@"
  consent_url=https://127.0.0.1:9/consent
  sed -i -E 's/^(\t[^ ]+:[0-9]+:[0-9]+ .*):[a-z][a-z ]*$/\1/' "$work.console"
  finish_work "$work" "$name"
}

# A local server that answers every request with an empty page; its
# address is in $consent_server.
start_consent_server() {
  local port_file
  port_file="$(mktemp /tmp/zet-snap-port.XXXXXX)"
  python3 - "$port_file" <<'PY' &
import http.server, sys
class Answer(http.server.BaseHTTPRequestHandler):
    def answer(self):
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()
    do_GET = do_POST = do_HEAD = answer
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Answer)
with open(sys.argv[1], "w") as f:
    f.write(str(server.server_address[1]))
server.serve_forever()
PY
  consent_pid=$!
  for _ in $(seq 100); do [ -s "$port_file" ] && break; sleep 0.1; done
  consent_server="http://127.0.0.1:$(cat "$port_file")"
  rm -f "$port_file"
}
consent_pid=""
trap '[ -n "$consent_pid" ] && kill "$consent_pid" 2>/dev/null; true' EXIT
start_consent_server

# Every mode on one site.
run_modes() {
  local prefix="$1" source="$2" removed="$3"
  run_site "$prefix-local" "$source" zetbuild targ_p=@ROOT@/docs root_p=@ROOT@
  run_site "$prefix-deploy" "$source" zetbuild targ_p=@ROOT@/docs root_p=@ROOT@ deploy
  run_site "$prefix-checks" "$source" zetbuild targ_p=@ROOT@/docs root_p=@ROOT@ deploy file_p_check
  run_site "$prefix-files" "$source" zetbuild targ_p=@ROOT@/docs root_p=@ROOT@ file_p_check
  run_site "$prefix-js" "$source" zetbuild targ_p=@ROOT@/docs root_p=@ROOT@ js
  run_site "$prefix-devjs" "$source" zetbuild targ_p=@ROOT@/docs root_p=@ROOT@ dev_js
  run_site "$prefix-feeds" "$source" zetbuild targ_p=@ROOT@/docs root_p=@ROOT@ deploy site_url=https://example.org/site/ \
    site_title=Notes "site_author=A. Writer"
  run_site "$prefix-feeds-files" "$source" zetbuild targ_p=@ROOT@/docs root_p=@ROOT@ file_p_check site_url=https://example.org/
  run_site "$prefix-strict" "$source" zetbuild targ_p=@ROOT@/docs root_p=@ROOT@ deploy strict
  run_clean "$prefix-clean" "$source" "$removed" targ_p=@ROOT@/docs root_p=@ROOT@ deploy clean
  run_checks "$prefix-urls" "$source" targ_p=@ROOT@/docs root_p=@ROOT@ deploy check_urls wait_urls
  run_checks "$prefix-urls-files" "$source" targ_p=@ROOT@/docs root_p=@ROOT@ file_p_check check_urls wait_urls \
    site_url=https://example.org/
}

# A copy of a site in which every third document ends with a paragraph of
# stray tokens and a header key misspelt: errors for every run, warnings
# for strict ones, in many documents, so that their order shows.
make_error_site() {
  local source="$1" dest="$2"
  rm -rf "$dest"
  cp -r "$source" "$dest"
  find "$dest/docs" -name '*.zet' | sort | awk 'NR % 3 == 1' | while read -r doc; do
    sed -i '0,/^title:/s//titel: misspelt\ntitle:/' "$doc"
    printf 'Stray tokens\n  one ] two }~ three\n' >> "$doc"
  done
}

run_error_modes() {
  local prefix="$1" source="$2"
  run_site "$prefix-errors" "$source" zetbuild targ_p=@ROOT@/docs root_p=@ROOT@ file_p_check
  run_site "$prefix-errors-strict" "$source" zetbuild targ_p=@ROOT@/docs root_p=@ROOT@ deploy strict
  run_site "$prefix-errors-strict-feeds" "$source" zetbuild targ_p=@ROOT@/docs root_p=@ROOT@ strict file_p_check \
    site_url=https://example.org/
  run_checks "$prefix-errors-urls" "$source" targ_p=@ROOT@/docs root_p=@ROOT@ strict check_urls wait_urls
}

# Waits until the watch console holds n rebuild lines (60 s at most), then
# for a second more, so that a rebuild too many would show.
wait_rebuilds() {
  local console="$1" n="$2"
  for _ in $(seq 600); do
    [ "$(grep -c '^  rebuilt ' "$console" || true)" -ge "$n" ] && break
    sleep 0.1
  done
  sleep 1
}

# A watch session on the example site with feeds: each step is one save,
# and the site is kept after it.
run_watch() {
  local name="$1" source="$2"
  local work
  work="$(new_work "$source")"
  local console="$work.console"
  (cd "$work" && ZET_WATCH_QUIET_MS=200 exec "$build/zetbuild" targ_p="$work/docs" root_p="$work" watch \
    site_url=https://example.org/) > "$console" 2>&1 &
  local pid=$!
  for _ in $(seq 600); do grep -q '(Ctrl+C stops)' "$console" && break; sleep 0.1; done
  local step=0
  watch_step() {
    step=$((step + 1))
    wait_rebuilds "$console" "$step"
    sed -E 's/ in [0-9.]+ ms$/ in @MS@ ms/' "$console" > "$work.step"
    keep "$work" "$name-$step" "$work.step" running
  }
  printf '  A line added while watching.\n' >> "$work/docs/blog/first-post.zet"
  watch_step
  printf '``\ntitle: Added\noutput_path: "blog/added.html"\ncreation_date: 2024-06-01\n``\nAdded\n  A new page.\n' \
    > "$work/docs/blog/added.zet"
  watch_step
  printf '``\ntitle: Added\noutput_path: "blog/added.html"\ncreation_date: 2024-06-01\n``\nAdded\n  An ] error.\n' \
    > "$work/docs/blog/added.zet"
  watch_step
  rm "$work/docs/blog/added.zet"
  watch_step
  printf '<meta name="generator" content="watch step">\n' >> "$work/html/shared/html/default_head.html"
  watch_step
  kill -INT "$pid"
  local status=0
  wait "$pid" || status=$?
  sed -E 's/ in [0-9.]+ ms$/ in @MS@ ms/' "$console" > "$work.step"
  keep "$work" "$name-end" "$work.step" "$status"
  rm -rf "$work" "$work.console" "$work.step"
}

example="$here/examples/site"
run_modes example "$example" docs/blog/first-post.zet
make_error_site "$example" "$cache/example-errors"
run_error_modes example "$cache/example-errors"
run_site example-one "$example" zetbuild targ_p=@ROOT@/docs/notes/zet-tour.zet root_p=@ROOT@ deploy
run_site example-one-local "$example" zetbuild targ_p=@ROOT@/docs/notes/zet-tour.zet root_p=@ROOT@ file_p_check
run_watch example-watch "$example"
run_site example-highlight "$example" zetbuild targ_p=@ROOT@/docs root_p=@ROOT@ deploy highlight

for n in $sizes; do
  gen="$cache/gen-$n"
  if [ ! -d "$gen/zet" ]; then
    python3 "$here/bench/zetbuild/gen_site.py" "$n" "$gen" --no-hugo >/dev/null
  fi
  run_modes "gen$n" "$gen/zet" docs/s000/d000001.zet
  run_site "gen$n-highlight" "$gen/zet" zetbuild targ_p=@ROOT@/docs root_p=@ROOT@ deploy highlight
  [ -d "$gen/errors" ] || make_error_site "$gen/zet" "$gen/errors"
  run_error_modes "gen$n" "$gen/errors"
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
