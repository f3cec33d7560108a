#!/usr/bin/env bash
# Sourced by run.sh and test.sh for the web build: Debian's emscripten with a writable copy of its
# configuration and cache, and SDL2, Bullet and Dear ImGui built for WebAssembly from Debian's source
# packages.
# Everything it makes lives under build-web/ (build-web/deps holds the toolchain copy and the
# libraries; it survives rebuilds of the game and can be cached between CI steps).
set -euo pipefail

WEB_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
WEB_BUILD_DIR="${WEB_BUILD_DIR:-$WEB_ROOT/build-web}"
WEB_DEPS="${WEB_DEPS:-$WEB_BUILD_DIR/deps}"
WEB_JOBS="${EC_JOBS:-$(nproc)}"

source "$WEB_ROOT/scripts/common.sh"

# The build's packages, emscripten and Debian's chromium for the browser test.
web_install_packages() {
  install_packages emscripten chromium
}

# The packaged configuration freezes the cache, which refuses to build the system libraries a
# program needs; a copy of both with the cache unfrozen works.
web_toolchain_environment() {
  local config="$WEB_DEPS/emscripten.config" cache="$WEB_DEPS/emscripten-cache"
  mkdir -p "$WEB_DEPS"
  if [ ! -f "$config" ]; then
    sed 's/^FROZEN_CACHE *=.*/FROZEN_CACHE = False/' /usr/share/emscripten/.emscripten > "$config.new"
    mv "$config.new" "$config"
  fi
  if [ ! -d "$cache" ]; then
    echo "Copying emscripten's cache into $cache (once)..."
    rm -rf "$cache.new"
    cp -a /usr/share/emscripten/cache "$cache.new"
    mv "$cache.new" "$cache"
  fi
  export EM_CONFIG="$config" EM_CACHE="$cache"
  # The JavaScript optimiser needs Debian's Node modules when node itself comes from elsewhere.
  export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
}

# The source packages come from the same Debian suite as the installed packages, through a private
# deb-src list, so that the system's own sources stay as they are.
web_fetch_sources() {
  local sources="$WEB_DEPS/sources"
  if ls -d "$sources"/libsdl2-*/ "$sources"/bullet-*/ "$sources"/imgui-*/ > /dev/null 2>&1; then
    return 0
  fi
  local apt="$WEB_DEPS/apt" suite
  suite="$(. /etc/os-release && echo "$VERSION_CODENAME")"
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/archives/partial" "$sources"
  local uri
  uri="$(grep -h -m1 -E '^URIs:' /etc/apt/sources.list.d/debian.sources 2>/dev/null | awk '{print $2}')"
  uri="${uri:-http://deb.debian.org/debian}"
  cat > "$apt/sources.list.d/deb-src.sources" <<SOURCES
Types: deb-src
URIs: $uri
Suites: $suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  local options=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache::Archives=$apt/archives" -o "APT::Sandbox::User=root")
  echo "Fetching the source packages of SDL2, Bullet and Dear ImGui from Debian ($suite)..."
  apt-get "${options[@]}" update -qq
  (cd "$sources" && apt-get "${options[@]}" source -qq libsdl2 bullet imgui)
}

# Static libSDL2.a and Bullet's three libraries for WebAssembly, with threads (the game's own
# objects are built with -pthread and every object must agree).
web_build_libraries() {
  local sources="$WEB_DEPS/sources" prefix="$WEB_DEPS/prefix"
  [ -f "$prefix/.built" ] && return 0
  local sdl bullet
  sdl="$(ls -d "$sources"/libsdl2-*/ | head -1)"
  bullet="$(ls -d "$sources"/bullet-*/ | head -1)"
  local flags="-pthread -O2"
  echo "Building SDL2 for WebAssembly..."
  emcmake cmake -S "$sdl" -B "$WEB_DEPS/sdl-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="$flags" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_PTHREADS=ON -DCMAKE_INSTALL_PREFIX="$prefix" > "$WEB_DEPS/sdl-configure.log"
  cmake --build "$WEB_DEPS/sdl-build" --parallel "$WEB_JOBS" > "$WEB_DEPS/sdl-build.log"
  cmake --install "$WEB_DEPS/sdl-build" > /dev/null
  echo "Building Bullet for WebAssembly..."
  emcmake cmake -S "$bullet" -B "$WEB_DEPS/bullet-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" -DBUILD_SHARED_LIBS=OFF \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF \
    -DBUILD_PYBULLET=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_BULLET3=OFF -DINSTALL_LIBS=ON \
    -DCMAKE_INSTALL_PREFIX="$prefix" > "$WEB_DEPS/bullet-configure.log"
  cmake --build "$WEB_DEPS/bullet-build" --parallel "$WEB_JOBS" \
    --target BulletDynamics BulletCollision LinearMath > "$WEB_DEPS/bullet-build.log"
  mkdir -p "$prefix/lib" "$prefix/include/bullet"
  find "$WEB_DEPS/bullet-build" -name 'lib*.a' -exec cp {} "$prefix/lib/" \;
  (cd "$bullet/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
  touch "$prefix/.built"
}

# Everything the web build needs before the game's own sources: packages, toolchain, libraries.
web_prepare() {
  web_install_packages
  web_toolchain_environment
  web_fetch_sources
  web_build_libraries
}
