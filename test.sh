#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/common.sh"
install_packages
configure_and_build
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy EGL_PLATFORM=surfaceless MESA_GLES_VERSION_OVERRIDE=3.0
cd "$BUILD_DIR"
ctest --output-on-failure --parallel "$(nproc)"
