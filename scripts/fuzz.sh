#!/usr/bin/env bash
# Builds every libFuzzer target with clang and runs each one for SECONDS over a copy of its seed
# corpus (fuzz/corpus/<target>/). Fails when a target crashes or does not build.
#   usage: scripts/fuzz.sh SECONDS
set -euo pipefail
if [ $# -ne 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS" >&2
  exit 2
fi
seconds=$1
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQUILL_BUILD_FUZZ=ON -DQUILL_BUILD_APP=OFF -DQUILL_BUILD_BENCH=OFF -DQUILL_BUILD_TESTS=OFF \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined

targets=()
for src in "$root"/fuzz/*_fuzz.cpp; do
  [ -e "$src" ] || continue
  targets+=("$(basename "$src" .cpp)")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets" >&2
  exit 0
fi
cmake --build "$build" --target "${targets[@]}" -j"$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for t in "${targets[@]}"; do
  corpus="$work/$t"
  mkdir -p "$corpus"
  if [ -d "$root/fuzz/corpus/$t" ]; then
    cp -r "$root/fuzz/corpus/$t/." "$corpus/"
  fi
  echo "== $t for ${seconds}s"
  if ! (cd "$work" && TMPDIR="$work" UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "$build/bin/$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
        -artifact_prefix="$work/$t-" "$corpus"); then
    echo "!! $t failed; reproducer under $work is kept in $root/build/fuzz-artifacts" >&2
    mkdir -p "$root/build/fuzz-artifacts"
    cp "$work/$t-"* "$root/build/fuzz-artifacts/" 2>/dev/null || true
    status=1
  fi
done
exit $status
