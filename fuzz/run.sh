#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UBSan) in build-fuzz/ and runs them.
#
#   fuzz/run.sh [-t SECONDS] [-j JOBS] [--fresh] [TARGET...]
#
# Each target runs SECONDS (default 60) from its seeds: the committed seeds and regression inputs
# (fuzz/seeds/TARGET, fuzz/regressions/TARGET) and the matching files of assets/ and tests/fixtures/.
# New inputs are kept in build-fuzz/corpus/TARGET (with --fresh, in a temporary folder that is
# removed afterwards); crashes go to build-fuzz/findings/TARGET/ (the count printed is of this run's). Up to JOBS targets run at once
# (default 2). Prints executions and findings per target; exits 1 when any target found a fault.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
ALL_TARGETS=(catalogue scene scene-list input-script input-settings block-collection constraint obj gltf glb)
SECONDS_EACH=60
JOBS=2
FRESH=0
TARGETS=()
while [ $# -gt 0 ]; do
  case "$1" in
    -t) SECONDS_EACH="$2"; shift 2 ;;
    -j) JOBS="$2"; shift 2 ;;
    --fresh) FRESH=1; shift ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    -*) echo "fuzz/run.sh: unknown option $1" >&2; exit 2 ;;
    *) TARGETS+=("$1"); shift ;;
  esac
done
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=("${ALL_TARGETS[@]}")
for target in "${TARGETS[@]}"; do
  [[ " ${ALL_TARGETS[*]} " == *" $target "* ]] || { echo "fuzz/run.sh: no target '$target' (${ALL_TARGETS[*]})" >&2; exit 2; }
done

CXX_FUZZ="${CXX_FUZZ:-$(command -v clang++-14 || command -v clang++)}"
if [ ! -f "$BUILD/build.ninja" ]; then
  # -O1 and line tables only: the build is part of the test command, and reports still name lines.
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DEC_FUZZ=ON -DCMAKE_CXX_COMPILER="$CXX_FUZZ" \
    -DCMAKE_BUILD_TYPE=Fuzz -DCMAKE_CXX_FLAGS_FUZZ="-O1 -gline-tables-only" > /dev/null
fi
cmake --build "$BUILD" --parallel "$JOBS" -- $(printf 'fuzz/fuzz-%s ' "${TARGETS[@]}")

# Files of the project that are inputs of a target.
asset_seeds() {
  case "$1" in
    catalogue) echo "$ROOT/assets/catalogue.json" "$ROOT"/tests/fixtures/catalogue/*.json ;;
    scene) ls "$ROOT"/assets/scenes/*.json | grep -v '/scenes.json$' ;;
    scene-list) echo "$ROOT/assets/scenes/scenes.json" ;;
    input-settings) echo "$ROOT/assets/input.json" ;;
    block-collection) echo "$ROOT/assets/blocks/collection.json" ;;
    obj) ls -S "$ROOT"/assets/blocks/*.obj | tail -8 ;;
  esac
}

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
run_target() {
  local target="$1"
  local seeds="$WORK/seeds-$target" corpus="$BUILD/corpus/$target" findings="$BUILD/findings/$target"
  mkdir -p "$seeds" "$findings"
  [ "$FRESH" -eq 0 ] || corpus="$WORK/corpus-$target"
  mkdir -p "$corpus"
  for file in $(asset_seeds "$target") "$ROOT"/fuzz/seeds/"$target"/* "$ROOT"/fuzz/regressions/"$target"/*; do
    [ -f "$file" ] && cp "$file" "$seeds/"
  done
  local before
  before=$(ls "$findings" | wc -l)
  local status=0
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
    "$BUILD/fuzz/fuzz-$target" "$corpus" "$seeds" -dict="$ROOT/fuzz/dict/$target.dict" \
    -max_total_time="$SECONDS_EACH" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
    -artifact_prefix="$findings/" > "$WORK/$target.log" 2>&1 || status=$?
  local runs
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$WORK/$target.log" | grep -o '[0-9]*$' || echo "?")
  local found
  found=$(( $(ls "$findings" | wc -l) - before ))
  printf '%-17s %10s executions  %3s corpus  %s findings%s\n' "$target" "$runs" "$(ls "$corpus" | wc -l)" "$found" \
    "$([ "$status" -eq 0 ] || echo "  FAILED (exit $status)")" > "$WORK/$target.summary"
  if [ "$status" -ne 0 ]; then
    grep -E 'ERROR|runtime error|Test unit written|terminate|SUMMARY' "$WORK/$target.log" | head -20 >> "$WORK/$target.summary"
    cp "$WORK/$target.log" "$findings/last-run.log"
  fi
  return "$status"
}

failed=0
pids=()
for target in "${TARGETS[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n || failed=1; done
  run_target "$target" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
echo "Fuzzing, $SECONDS_EACH s per target:"
for target in "${TARGETS[@]}"; do cat "$WORK/$target.summary"; done
exit "$failed"
