#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer) under build-fuzz/ and runs every target, or the
# ones named, for a number of seconds each, one after the other on one core.
# An input that crashes, hangs or blows up memory is kept under
# tests/fuzz/findings/<target>/ and makes the script fail; inputs that reach
# new code collect in build-fuzz/fuzz-corpus/<target>/ for the next run.
#
# A kept input stays as a regression case: the CTest tests
# fuzz_replay.<target> run every seed and finding through the harness in
# every build. One input alone: build-fuzz/tests/<folder>/<target> <file>.
#
# Usage: scripts/fuzz.sh [-t seconds] [target...]   (default: 60 seconds)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=60
if [ "${1:-}" = "-t" ]; then
  seconds=$2
  shift 2
fi

# Target and its seed corpus, one per line.
seeds() {
  case "$1" in
    html_tag_fuzz) echo tests/html/fuzz/corpus ;;
    zet_parse_fuzz) echo tests/zet/fuzz/corpus ;;
    *) echo "tests/fuzz/corpus/$1" ;;
  esac
}
all_targets=(html_tag_fuzz zet_parse_fuzz args_fuzz url_fuzz known_searches_fuzz image_fuzz render_fuzz
             served_path_fuzz highlight_fuzz)
targets=("$@")
[ "${#targets[@]}" -eq 0 ] && targets=("${all_targets[@]}")

build=$root/build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZET_FUZZ=ON >/dev/null
known=$(ninja -C "$build" -t targets all | cut -d: -f1)
runnable=()
for t in "${targets[@]}"; do
  if grep -qx "$t" <<<"$known"; then
    runnable+=("$t")
  else
    echo "fuzz: no target $t in this tree, skipped"
  fi
done
[ "${#runnable[@]}" -eq 0 ] && exit 0
cmake --build "$build" -j 2 --target "${runnable[@]}"

failed=()
for t in "${runnable[@]}"; do
  program=$(find "$build/tests" -type f -name "$t" -perm -u+x | head -n 1)
  work=$build/fuzz-corpus/$t
  findings=$root/tests/fuzz/findings/$t
  logs=$build/fuzz-logs/$t
  mkdir -p "$work" "$findings" "$logs"
  before=$(ls -A "$findings" | wc -l)
  echo "fuzz: $t for ${seconds}s"
  status=0
  # -jobs=1 runs the fuzzer in a child process whose output goes to
  # fuzz-0.log in the current folder; stdout (the parsers' diagnostics)
  # is closed.
  (cd "$logs" && "$program" -jobs=1 -workers=1 -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 \
      -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$root/$(seeds "$t")" \
      >"$logs/run.log" 2>&1) || status=$?
  after=$(ls -A "$findings" | wc -l)
  grep -E "^(#[0-9]+ +DONE|stat::number_of_executed_units|Done [0-9]+ runs)" "$logs/fuzz-0.log" | sed "s/^/  /" || true
  if [ "$status" -ne 0 ] || [ "$after" -ne "$before" ]; then
    echo "fuzz: $t FAILED (exit $status); new inputs in tests/fuzz/findings/$t/:"
    ls -t "$findings" | head -n $((after - before > 0 ? after - before : 1)) | sed "s/^/  /"
    grep -E "ERROR|SUMMARY|deadly signal|timeout|out-of-memory" "$logs/fuzz-0.log" | head -n 5 | sed "s/^/  /" || true
    failed+=("$t")
  fi
done

if [ "${#failed[@]}" -ne 0 ]; then
  echo "fuzz: findings in ${failed[*]} (logs in build-fuzz/fuzz-logs/)"
  exit 1
fi
echo "fuzz: no findings"
