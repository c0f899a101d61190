#!/usr/bin/env bash
# Builds the release tree and makes the Debian package from its install rules. Prints the
# package's path. Install it with: sudo apt install ./build/release/quillrun_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release
cd "$root/build/release"
cpack -G DEB > cpack.log || { cat cpack.log >&2; exit 1; }
ls "$root"/build/release/quillrun_*.deb
