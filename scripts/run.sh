#!/usr/bin/env bash
# Installs what is missing, builds the program, fills its program folder and starts it.
# Without a display it starts under Xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build/release" --target program-folder
prog="$root/build/release/program/quillrun"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a "$prog"
fi
exec "$prog"
