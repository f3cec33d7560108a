#!/usr/bin/env bash
# Builds and runs every test: the default build (warnings as errors), then the same tests once more
# under AddressSanitizer and UndefinedBehaviorSanitizer with asserts enabled, and the threaded tests
# under ThreadSanitizer. `./test.sh --quick` runs the default build only.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/common.sh"
quick=0
[ "${1:-}" = "--quick" ] && quick=1
install_packages
export_test_environment
jobs="$(nproc)"
suppressions="$ROOT/tests/sanitizers"

if [ "$quick" -eq 0 ]; then
  echo "== AddressSanitizer and UndefinedBehaviorSanitizer (asserts on) =="
  configure_sanitizer_build "$ROOT/build-asan" asan
  cmake --build "$ROOT/build-asan" --parallel "$jobs"
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir "$ROOT/build-asan" --output-on-failure --parallel "$jobs" --timeout 900

  echo "== ThreadSanitizer (tests that run threads) =="
  configure_sanitizer_build "$ROOT/build-tsan" tsan
  cmake --build "$ROOT/build-tsan" --parallel "$jobs" --target "${EC_THREADED_SUITES[@]}"
  TSAN_OPTIONS="suppressions=$suppressions/tsan.supp halt_on_error=1" LP_NUM_THREADS=0 \
    ctest --test-dir "$ROOT/build-tsan" --output-on-failure --parallel "$jobs" --timeout 900 \
    -R "$EC_THREADED_TESTS"
fi

echo "== Default build =="
configure_and_build
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$jobs"
