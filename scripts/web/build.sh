#!/usr/bin/env bash
# Builds the game for the browser into build-web/: index.html beside game.js, game.wasm,
# game.worker.js and game.data (the assets). The first run installs emscripten and chromium and
# builds SDL2, Bullet and Dear ImGui from Debian's source packages into build-web/deps (a few
# minutes on two cores); later runs rebuild only what changed. EC_JOBS=N limits parallelism.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
case "${1:-}" in
  -h|--help) sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  "") ;;
  *) echo "build.sh: unknown argument '$1' (try --help)" >&2; exit 2 ;;
esac
web_prepare
mkdir -p "$WEB_BUILD_DIR"
if [ ! -f "$WEB_BUILD_DIR/cmake/build.ninja" ]; then
  emcmake cmake -S "$WEB_ROOT" -B "$WEB_BUILD_DIR/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DEC_WEB_DEPS="$WEB_DEPS" -DEC_WEB_OUTPUT="$WEB_BUILD_DIR" > "$WEB_BUILD_DIR/configure.log" ||
    { cat "$WEB_BUILD_DIR/configure.log"; exit 1; }
fi
cmake --build "$WEB_BUILD_DIR/cmake" --parallel "$WEB_JOBS" --target endless-city
echo "The web build is in $WEB_BUILD_DIR (index.html)."
