#!/usr/bin/env bash
# Runs every benchmark program of the release tree once in its quick form, so that the benchmarks
# keep building and working. Asserts nothing about time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$root/build/release/bin"
export QT_QPA_PLATFORM=offscreen
for name in $(ls "$root/bench"); do
  [ -d "$root/bench/$name" ] || continue
  if [ -f "$root/bench/$name/shell-bench.py" ]; then
    # The shell comparison is a script over the built programs and the sqlite3 shell.
    echo "-- $name"
    python3 "$root/bench/$name/shell-bench.py" --bin "$bin" --scale small --repeat 1 --runs 1
    continue
  fi
  prog="$bin/$name"
  if [ ! -x "$prog" ]; then
    echo "missing benchmark program: $prog" >&2
    exit 1
  fi
  echo "-- $name"
  if [ "$name" = quillrun-bench ]; then
    "$prog" --scale small --runs 1
  elif [ "$name" = changes-bench ]; then
    # Works on a catalogue file: a small synthetic one, made here and removed after.
    work=$(mktemp -d)
    QUILLRUN_DB_PASSWORD=smoke "$bin/quillrun-catalogue" --synthetic small --seed 1 --out "$work/c.edb"
    QUILLRUN_DB_PASSWORD=smoke "$prog" "$work/c.edb" --entries 50 --runs 1
    QUILLRUN_DB_PASSWORD=smoke "$prog" "$work/c.edb" --entries 20 --runs 1 --commit
    rm -rf "$work"
  else
    "$prog" --quick
  fi
done
