#!/usr/bin/env bash
# Runs the Khronos glTF validator (npm package gltf-validator).
#   validate-glb.sh install DIR          installs the validator into DIR unless it is there
#   validate-glb.sh check DIR FILE...    validates each file; fails on any error
set -euo pipefail
VERSION=2.0.0-dev.3.10
mode=$1
dir=$2
shift 2
case "$mode" in
install)
  if [ -f "$dir/node_modules/gltf-validator/package.json" ]; then
    exit 0
  fi
  if ! command -v npm >/dev/null; then
    echo "npm is missing: the Khronos glTF validator (npm package gltf-validator) cannot be installed" >&2
    exit 1
  fi
  mkdir -p "$dir"
  npm install --prefix "$dir" --no-audit --no-fund "gltf-validator@$VERSION"
  ;;
check)
  if ! command -v node >/dev/null; then
    echo "node is missing: the glTF validator cannot run" >&2
    exit 1
  fi
  NODE_PATH="$dir/node_modules" node "$(dirname "$0")/validate-glb.js" "$@"
  ;;
*)
  echo "usage: validate-glb.sh install|check DIR [FILE...]" >&2
  exit 2
  ;;
esac
