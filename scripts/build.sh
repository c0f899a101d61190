#!/usr/bin/env bash
# Configures (once) and builds one build tree.
# Usage: scripts/build.sh DIR [cmake options...]
#   JOBS=N     build with at most N jobs (default: CMAKE_BUILD_PARALLEL_LEVEL, else every core)
#   TARGETS=.. build only these targets (default: everything)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
jobs=${JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja "$@"
fi
targets=()
for t in ${TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$dir" --parallel "$jobs" "${targets[@]}"
