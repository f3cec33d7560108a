#!/usr/bin/env bash
# The browser test: builds the web version (scripts/web/build.sh), installs the DevTools client
# (npm package chrome-remote-interface, into build-web/test-client) and runs
# scripts/web/browser-test.mjs against the references in tests/web/references. Pictures and the
# page's console go to build-web/browser-test. --update-references writes the references anew.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
CLIENT_VERSION=0.34.0
update=()
case "${1:-}" in
  -h|--help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  --update-references) update=(--update-references) ;;
  "") ;;
  *) echo "scripts/web/test.sh: unknown argument '$1' (try --help)" >&2; exit 2 ;;
esac
"$WEB_ROOT/scripts/web/build.sh"
client="$WEB_BUILD_DIR/test-client"
if [ ! -f "$client/node_modules/chrome-remote-interface/package.json" ] ||
   ! grep -q "\"version\": \"$CLIENT_VERSION\"" "$client/node_modules/chrome-remote-interface/package.json"; then
  mkdir -p "$client"
  npm install --prefix "$client" --no-audit --no-fund --silent "chrome-remote-interface@$CLIENT_VERSION"
fi
exec node "$WEB_ROOT/scripts/web/browser-test.mjs" --build "$WEB_BUILD_DIR" --client "$client" \
  --references "$WEB_ROOT/tests/web/references" --out "$WEB_BUILD_DIR/browser-test" "${update[@]}"
