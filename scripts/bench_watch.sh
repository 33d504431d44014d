#!/usr/bin/env bash
# The author's loop: zetbuild serve against hugo server on the generated
# site of 10,000 documents (bench/zetbuild/watch_bench.py: save to page
# written and to the reload event, idle processor use, memory while
# watching). Installs hugo and time when missing, builds the Release tree,
# and keeps the generated site in $ZET_BENCH_DIR (default /tmp/zet-watch-bench).
#   bash scripts/bench_watch.sh [--edits 20] [--hugo-edits 20] [--size 10000]
set -euo pipefail
cd "$(dirname "$0")/.."
missing=()
for p in hugo time python3; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
bash scripts/build.sh
exec /usr/bin/python3 bench/zetbuild/watch_bench.py --zetbuild build/zetbuild \
  --work "${ZET_BENCH_DIR:-/tmp/zet-watch-bench}" "$@"
