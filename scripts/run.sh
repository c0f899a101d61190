#!/usr/bin/env bash
# Installs what is missing, builds the program (and nothing else: no tests, no benchmarks),
# fills its program folder with the settings and the catalogue, and starts it. Without a
# display it starts under Xvfb. JOBS=N limits the build to N jobs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
TARGETS=program-folder "$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release
prog="$root/build/release/program/quillrun"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a "$prog"
fi
exec "$prog"
