#!/usr/bin/env bash
# Builds and runs every test: the default build (warnings as errors), then the same tests once more
# under AddressSanitizer and UndefinedBehaviorSanitizer with asserts enabled, and the threaded tests
# under ThreadSanitizer, a short run of every fuzz target (clang, in build-fuzz/), and last the
# default build's tests, whose summary closes the output. Before those, the web build and its
# browser test (scripts/web/test.sh; EC_WEB_TEST=0 skips it).
# `./test.sh --quick` runs the default build and the fuzz run only. EC_JOBS=N limits parallelism;
# EC_FUZZ_SECONDS=N sets the seconds per fuzz target (default 3, 0 skips fuzzing).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/common.sh"
quick=0
[ "${1:-}" = "--quick" ] && quick=1
install_packages
export_test_environment
jobs="$JOBS"
suppressions="$ROOT/tests/sanitizers"

if [ "$quick" -eq 0 ]; then
  echo "== AddressSanitizer and UndefinedBehaviorSanitizer (asserts on) =="
  configure_sanitizer_build "$ROOT/build-asan" asan
  cmake --build "$ROOT/build-asan" --parallel "$jobs"
  # Mesa's dynamic thread-local blocks are not tracked: the leak checker misreads their bounds when
  # the process's stack layout shifts (a longer command line is enough) and crashes at exit.
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0" \
    LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest_retrying_tracer_crashes "$ROOT/build-asan" --output-on-failure --parallel "$jobs" --timeout 900

  echo "== ThreadSanitizer (tests that run threads) =="
  configure_sanitizer_build "$ROOT/build-tsan" tsan
  cmake --build "$ROOT/build-tsan" --parallel "$jobs" --target "${EC_THREADED_SUITES[@]}"
  TSAN_OPTIONS="suppressions=$suppressions/tsan.supp halt_on_error=1" LP_NUM_THREADS=0 \
    ctest --test-dir "$ROOT/build-tsan" --output-on-failure --parallel "$jobs" --timeout 900 \
    -R "$EC_THREADED_TESTS"
fi

# Every reader of outside data, fuzzed briefly from its seeds and regression inputs (two jobs).
if [ "${EC_FUZZ_SECONDS:-3}" -gt 0 ]; then
  echo "== Fuzzing =="
  "$ROOT/fuzz/run.sh" -t "${EC_FUZZ_SECONDS:-3}" -j 2 --fresh
fi

# The web build in a real browser (headless Chromium): menu, touch, city, pictures, lost context,
# hidden page. EC_WEB_TEST=0 skips it.
if [ "$quick" -eq 0 ] && [ "${EC_WEB_TEST:-1}" != 0 ]; then
  echo "== Web build in the browser =="
  "$ROOT/scripts/web/test.sh"
fi

# Last, so that its summary closes the output.
echo "== Default build =="
configure_and_build
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$jobs"
