#!/usr/bin/env bash
# zetbuild serve under load (bench/zetbuild/serve_load_bench.cpp): 200
# clients fetching the example site for 30 s a round, every other round
# while another client holds 1,000 idle connections from 127.0.0.2; reports
# the p99 latency ratio, the server's resident memory before and after each
# round and any incomplete answer. Builds the Release tree first.
#   bash scripts/bench_serve.sh [--seconds 30] [--clients 200] [--idle 1000] [--rounds 2]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
cmake --build build --target serve_load_bench
exec build/bench/zetbuild/serve_load_bench --zetbuild build/zetbuild "$@"
