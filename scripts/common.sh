#!/usr/bin/env bash
# Shared by run.sh and test.sh: installs the Debian packages the build needs when they are
# missing, then configures and builds into build/ (incremental on later calls).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
# Build and test parallelism; EC_JOBS=6 keeps a shared machine usable.
JOBS="${EC_JOBS:-$(nproc)}"

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libspdlog-dev libfmt-dev libcli11-dev
  libsdl2-dev libbullet-dev libtinygltf-dev libstb-dev libimgui-dev
  libegl-dev libgles-dev libgl1-mesa-dri
  clang-14 libclang-rt-14-dev
)

# install_packages [PACKAGE ...]: the build's packages and any others given.
install_packages() {
  local missing=()
  for package in "${PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  # The glTF validator of the tests comes from the npm registry; Node.js may come from elsewhere.
  command -v npm > /dev/null 2>&1 || missing+=(nodejs npm)
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# configure_and_build [TARGET ...]: the default build (warnings are errors: the build that the tests
# use is the strict one); builds only the given targets, or everything.
configure_and_build() {
  if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEC_WERROR=ON
  fi
  local targets=()
  for target in "$@"; do targets+=(--target "$target"); done
  cmake --build "$BUILD_DIR" --parallel "$JOBS" "${targets[@]}"
}

# configure_sanitizer_build DIR asan|tsan: a build with the sanitizer, asserts on and optimised
# enough to keep the tests quick; no benchmarks. Sanitizers raise false warnings in the standard
# library, so warnings are not errors here (the default build holds that line).
configure_sanitizer_build() {
  local dir="$1" kind="$2"
  local option=-DEC_ASAN=ON
  [ "$kind" = tsan ] && option=-DEC_TSAN=ON
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" "$option" -DEC_BUILD_BENCH=OFF
  fi
}

# The environment of every test run: drawing headless through EGL on Mesa.
export_test_environment() {
  export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy EGL_PLATFORM=surfaceless MESA_GLES_VERSION_OVERRIDE=3.0
}

# The test programs that hold threaded tests, and the pattern of those tests' names.
EC_THREADED_SUITES=(solver_tests world_tests app_tests engine_tests)
EC_THREADED_TESTS='Thread|StreamingSoak|GenerateMapNearPlayer|CityScene|ShippedScenes|Listening|Mixer|SynthTest|Recipe|CommandQueue'

# ctest_retrying_tracer_crashes DIR [CTEST_ARGS ...]: runs DIR's tests under the leak checker. The
# leak checker now and then crashes while it stops the threads at exit ("Tracer caught signal"),
# after the test itself has passed; such a test alone runs again, up to twice. Any other failure
# fails at once.
ctest_retrying_tracer_crashes() {
  local dir="$1"; shift
  local report="$dir/ctest-report.xml" attempt crashed
  ctest --test-dir "$dir" --output-junit "$report" "$@" && return 0
  for attempt in 1 2; do
    crashed="$(python3 "$ROOT/scripts/lsan_tracer_crashes.py" "$report")" || return 1
    [ -n "$crashed" ] || return 1
    echo "The leak checker crashed at exit after these passed; running them again: $(echo $crashed)"
    ctest --test-dir "$dir" --output-junit "$report" --rerun-failed "$@" && return 0
  done
  return 1
}
