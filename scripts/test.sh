#!/usr/bin/env bash
# Installs what is missing, builds the release tree and runs every test through CTest.
# JOBS=N limits both the build and the test run to N jobs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release
cd "$root/build/release"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "${JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}" --timeout 600
