#!/usr/bin/env bash
# Sanitizer runs, built with clang. build-asan/: everything with
# AddressSanitizer and UndefinedBehaviorSanitizer, then the whole test suite.
# build-tsan/: the tests that use threads (file streaming, the URL queue and
# table, the link report, the HTTP service and its workers, both programs
# checking links with their workers, zetbuild building pages on several
# threads, watch and serve rebuilding everything on several threads, also
# when killed, the code highlighter shared by threads, and the preview
# server, its gate and zetbuild serve with their clients) with
# ThreadSanitizer.
#
# Every report is a failure: the first one stops the process that made it,
# and each report is also written to a log under <build>/sanitizer-logs/, so
# a report from a program that a test ran (whose output the test may not
# look at) still fails the script; clang's UndefinedBehaviorSanitizer honours
# that log setting, gcc's does not. Leak checks are off: arenas live until
# the process ends by design.
#
# Usage: scripts/sanitize.sh [asan|tsan]   (default: both)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
which=${1:-all}

thread_suites='^(Streaming|StreamingScale|PreviewServerTest|RequestGateTest|Serve|UrlQueueTest|UrlTableTest|LinkReportTest|HttpService|HttpRequest|HttpOffline|Consent|PressLinks|LinkFaults|KillFaults|BuildRun|Watch|CodeHighlight|HighlightRun)\.'
thread_targets=(platform_tests platform_scale_tests links_tests links_offline_tests zetbuild zetpress zetpress_link_tests
                faults_tests zetbuild_tests zetbuild_watch_tests zetbuild_serve_tests site_tests)

# Configures a build folder with clang; a folder configured with another
# compiler is made anew.
configure() {
  local build=$1
  shift
  if [ -f "$build/CMakeCache.txt" ] && ! grep -q "^CMAKE_CXX_COMPILER:FILEPATH=.*clang++" "$build/CMakeCache.txt"; then
    rm -rf "$build"
  fi
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

# Runs ctest in a build folder with the given sanitizer settings; fails when
# a test fails or any process left a report.
run_tests() {
  local build=$1
  shift
  local logs=$build/sanitizer-logs
  rm -rf "$logs"
  mkdir -p "$logs"
  local status=0
  (cd "$build" && ctest --output-on-failure -j 2 --timeout 900 "$@") || status=$?
  if compgen -G "$logs/*" >/dev/null; then
    echo "sanitize: reports in $logs:"
    for report in "$logs"/*; do
      echo "---- $report"
      head -n 40 "$report"
    done
    status=1
  fi
  return "$status"
}

asan() {
  local build=$root/build-asan
  configure "$build" -DZET_SANITIZE=ON -DZET_TSAN=OFF || return 1
  # The build lists each test program's tests by running it.
  ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" -j 2 || return 1
  ASAN_OPTIONS="halt_on_error=1:detect_leaks=0:log_path=$build/sanitizer-logs/asan" \
  UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$build/sanitizer-logs/ubsan" \
    run_tests "$build"
}

tsan() {
  local build=$root/build-tsan
  configure "$build" -DZET_TSAN=ON -DZET_SANITIZE=OFF || return 1
  cmake --build "$build" -j 2 --target "${thread_targets[@]}" || return 1
  TSAN_OPTIONS="halt_on_error=1:log_path=$build/sanitizer-logs/tsan" \
    run_tests "$build" -R "$thread_suites"
}

status=0
case "$which" in
  asan) asan || status=$? ;;
  tsan) tsan || status=$? ;;
  all)
    asan || status=$?
    tsan || status=$?
    ;;
  *) echo "usage: scripts/sanitize.sh [asan|tsan]"; exit 2 ;;
esac
[ "$status" -eq 0 ] && echo "sanitize: no reports" || echo "sanitize: FAILED"
exit "$status"
