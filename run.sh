#!/usr/bin/env bash
# Builds the game program and runs it.
#   ./run.sh            with a display: the game in a window, at the main menu
#   ./run.sh --demo     (also without a display): the Endless City headless along a scripted flight
#                       of 61 s of game time at flight speed (20 units/s); writes out/flight.png (six
#                       frames along the way) and out/city.glb (the generated city) and prints
#                       statistics
#   ./run.sh --web      the game for the browser: builds it into build-web/ (index.html beside the
#                       game's files) and serves it on 127.0.0.1 with the headers threads need,
#                       printing the address to open (--port N picks the port; default 8080)
#   ./run.sh --web --build-only   only builds the web version
#   ./run.sh ARGS...    any other arguments go to the game program (try --help)
# Only the game program is built here; the tools (wfc-solve, block-kit, catalogue-builder, render-demo)
# are built with cmake --build build --target NAME (see the README).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/common.sh"
if [ "${1:-}" = "--web" ]; then
  shift
  port=8080 build_only=0
  while [ $# -gt 0 ]; do
    case "$1" in
      --build-only) build_only=1 ;;
      --port) port="${2:?--port needs a number}"; shift ;;
      *) echo "run.sh --web: unknown argument '$1' (--build-only, --port N)" >&2; exit 2 ;;
    esac
    shift
  done
  "$ROOT/scripts/web/build.sh"
  [ "$build_only" -eq 1 ] && exit 0
  echo "Open the address below in a browser (Ctrl+C stops serving)."
  exec python3 "$ROOT/scripts/web/serve.py" "$ROOT/build-web" --port "$port"
fi
echo "Building the game program (the first build takes a few minutes)..."
install_packages
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEC_WERROR=ON > /dev/null
fi
# JOBS comes from scripts/common.sh (EC_JOBS=6 keeps a shared machine usable).
cmake --build "$BUILD_DIR" --target endless-city --parallel "$JOBS"
GAME="$BUILD_DIR/src/app/endless-city"
cd "$ROOT"

demo=0
if [ $# -eq 1 ] && [ "$1" = "--demo" ]; then
  demo=1
  shift
elif [ $# -eq 0 ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running the headless demo flight instead (./run.sh --demo)."
  demo=1
fi

if [ $demo -eq 1 ]; then
  mkdir -p out
  echo "Flying through the Endless City for 61 s of game time (drawing headless takes a few minutes)..."
  # 1830 frames of 1/30 s: the flight's script quits after 61 s of game time. Fixed frame times make
  # the run repeatable: the same city, pictures and figures every time.
  exec "$GAME" --headless --scene "Endless City" --fixed-dt 0.0333333 --frames 1830 --seed 1 \
    --input-script assets/scripts/city-flight.json --width 640 --height 480 --overlay \
    --flight-sheet out/flight.png --export-glb out/city.glb --city-stats --log-level warning
fi
if [ $# -eq 0 ]; then
  exec "$GAME" --scene 0
fi
exec "$GAME" "$@"
