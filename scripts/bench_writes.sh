#!/usr/bin/env bash
# What whole-file replacement costs on the fresh build of the generated
# 10,000-document site, against a previous zetbuild (interleaved runs,
# medians), and zetbuild serve's rebuild of everything against a standalone
# run over the same tree (bench/zetbuild/write_bench.py). The generated
# sites are kept in $ZET_BENCH_DIR (default /tmp/zet-write-bench).
#   bash scripts/bench_writes.sh --previous OLD_ZETBUILD [--build-dir DIR] [--runs 5] [--size 10000]
# Without --build-dir the Release tree is built as every user gets it
# (scripts/build.sh); build the previous program the same way to compare
# like with like.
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
if [ "$build_dir" = build ]; then
  bash scripts/build.sh
else
  cmake --build "$build_dir" -j 2 --target zetbuild
fi
exec python3 bench/zetbuild/write_bench.py --zetbuild "$build_dir/zetbuild" \
  --work "${ZET_BENCH_DIR:-/tmp/zet-write-bench}" "${pass[@]}"
