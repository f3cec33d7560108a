#!/usr/bin/env bash
# Builds everything and runs every test, then a short run of every fuzz target.
#   EC_SANITIZE=address|thread ./test.sh   the same with AddressSanitizer+UBSan or ThreadSanitizer,
#                                          in build-asan/ or build-tsan/, with tests/sanitizers/.
#   EC_JOBS=N                              build and test parallelism (default: all cores).
#   EC_FUZZ_SECONDS=N                      seconds per fuzz target (default 3; 0 skips fuzzing).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/common.sh"
install_packages
sanitizer_flags=()
case "${EC_SANITIZE:-}" in
  "") ;;
  address) BUILD_DIR="$ROOT/build-asan"; sanitizer_flags=(-DEC_ASAN=ON -DEC_BUILD_BENCH=OFF) ;;
  thread) BUILD_DIR="$ROOT/build-tsan"; sanitizer_flags=(-DEC_TSAN=ON -DEC_BUILD_BENCH=OFF) ;;
  *) echo "test.sh: EC_SANITIZE must be address or thread" >&2; exit 2 ;;
esac
configure_and_build "${sanitizer_flags[@]}"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy EGL_PLATFORM=surfaceless MESA_GLES_VERSION_OVERRIDE=3.0
# Reports inside Mesa (leaks at driver unload, races in llvmpipe's threads) are not ours.
export LSAN_OPTIONS="suppressions=$ROOT/tests/sanitizers/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export TSAN_OPTIONS="suppressions=$ROOT/tests/sanitizers/tsan.supp${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
(cd "$BUILD_DIR" && ctest --output-on-failure --parallel "$JOBS")
# Every reader of outside data, fuzzed briefly from its seeds and regression inputs (clang build in
# build-fuzz/, two jobs).
if [ "${EC_FUZZ_SECONDS:-3}" -gt 0 ]; then
  "$ROOT/fuzz/run.sh" -t "${EC_FUZZ_SECONDS:-3}" -j 2 --fresh
fi
