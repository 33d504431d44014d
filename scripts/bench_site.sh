#!/usr/bin/env bash
# Whole-site benchmark: zetbuild against Hugo and against copying its own
# output tree, on generated sites of 1,000 and 10,000 documents, each built
# fresh and rebuilt over the tree it left; then 100,000 documents built fresh
# and rebuilt, which must finish (time per page against the 10,000-document
# site, peak memory against 256 MB); then the link checks (file_p_check, and
# check_urls, each document parsed again for its pages, on 1,000 documents
# and nothing sent off the machine). One command prints every ratio and
# memory figure.
# Installs hugo and time when missing, builds the Release tree, and keeps the
# generated sites in $ZET_BENCH_DIR (default /tmp/zet-bench; about 7 GB with
# the largest site).
#   bash scripts/bench_site.sh                       everything
#   bash scripts/bench_site.sh --sizes 1000 --huge 0 a quick look
# Options go to bench/zetbuild/run_bench.py (--sizes, --runs, --huge,
# --checks, --memory-cap, --work, --seed); --build-dir DIR uses a tree other
# than build/.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=build
pass=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build_dir="$2"; shift 2 ;;
    *) pass+=("$1"); shift ;;
  esac
done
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
if [ "$build_dir" = build ]; then
  bash scripts/build.sh  # the build every user gets, profile included
else
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build_dir" -j 2 --target zetbuild
fi
exec /usr/bin/python3 bench/zetbuild/run_bench.py --zetbuild "$build_dir/zetbuild" --huge 100000 "${pass[@]}"
