#!/usr/bin/env bash
# Rebuilds the small seed corpus of the container fuzz target with quillrun-edb.
#   usage: scripts/make-fuzz-seeds.sh PATH/TO/quillrun-edb
set -euo pipefail
edb=${1:?usage: $0 PATH/TO/quillrun-edb}
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/fuzz/corpus/container_fuzz"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
compact=(--page-size 544 --extent 2)

printf '' | QUILLRUN_DB_PASSWORD= "$edb" "${compact[@]}" put "$work/empty_file.edb" empty
printf 'hello world' | QUILLRUN_DB_PASSWORD= "$edb" "${compact[@]}" put "$work/plain.edb" 'docs\a.txt'
printf 'second file\n' | QUILLRUN_DB_PASSWORD= "$edb" put "$work/plain.edb" b.dat
printf 'gone' | QUILLRUN_DB_PASSWORD= "$edb" put "$work/plain.edb" c.idx
QUILLRUN_DB_PASSWORD= "$edb" rm "$work/plain.edb" c.idx
# The fuzz target opens every input with the password "fuzz".
printf 'secret text' | QUILLRUN_DB_PASSWORD=fuzz "$edb" "${compact[@]}" put "$work/encrypted.edb" s.txt
printf 'behind foreign bytes' | QUILLRUN_DB_PASSWORD= "$edb" "${compact[@]}" put "$work/inner.edb" x
{ printf 'FOREIGN-PREFIX-%.0s' 1 2 3 4; cat "$work/inner.edb"; } > "$work/prefixed.edb"
rm "$work/inner.edb"

# Stored without the .edb extension, which the tree ignores.
mkdir -p "$out"
rm -f "$out"/*
for f in "$work"/*.edb; do
  cp "$f" "$out/$(basename "$f" .edb)"
done
ls -l "$out"
