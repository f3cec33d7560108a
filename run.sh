#!/usr/bin/env bash
# Builds the project and runs the main job: generates 8 x 8 chunks of the endless city from the
# bundled catalogue under the city's boundary constraints (docs/block-kit.md), writes them to
# out/city.glb and prints statistics. Extra arguments replace these and go to wfc-solve (try --help).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/common.sh"
install_packages
configure_and_build
cd "$ROOT"
if [ $# -eq 0 ]; then
  mkdir -p out
  # Bottom layer: connector 5 (the ground slab's underside) below; top layer: connector 0 (open sky).
  set -- assets/catalogue.json --chunks 64 --chunk-size 4 --height 6 \
    --constraint 0:down:enforce:5 --constraint -1:up:enforce:0 --glb out/city.glb --png out/city.png --quiet
fi
exec "$BUILD_DIR/tools/wfc-solve/wfc-solve" "$@"
