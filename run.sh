#!/usr/bin/env bash
# Builds the project and runs the main job: generates a city region from the bundled catalogue
# and prints it layer by layer. Extra arguments go to wfc-solve (try --help).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/common.sh"
install_packages
configure_and_build
cd "$ROOT"
if [ $# -eq 0 ]; then
  set -- assets/catalogue.json --chunks 16 --chunk-size 4 --height 6 \
    --constraint=-1:down:enforce:1 --constraint=0:side:enforce:4
fi
exec "$BUILD_DIR/tools/wfc-solve" "$@"
