#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and checks what a user gets: the files of the
# tree, a desktop entry and AppStream metadata that validate, and a program that starts from the
# prefix, makes its per-user folder on the first start and reuses it on the second.
# Usage: install_tree_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'pkill -TERM -f "$work/prefix/bin/quillrun" 2>/dev/null || true; rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" > "$work/install.log"

for f in bin/quillrun bin/quillrun-sql bin/quillrun-edb bin/quillrun-catalogue \
         share/quillrun/quillrun.edb share/quillrun/quillrun.ini \
         share/applications/example.quillrun.Quillrun.desktop \
         share/metainfo/example.quillrun.Quillrun.metainfo.xml \
         share/icons/hicolor/48x48/apps/quillrun.png share/icons/hicolor/256x256/apps/quillrun.png \
         share/man/man1/quillrun-sql.1 share/man/man1/quillrun-edb.1 \
         share/man/man1/quillrun-catalogue.1 share/man/man6/quillrun.6; do
  [ -f "$prefix/$f" ] || fail "missing $f"
done
[ -x "$prefix/bin/quillrun" ] || fail "quillrun is not executable"
desktop-file-validate "$prefix/share/applications/example.quillrun.Quillrun.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$prefix/share/metainfo/example.quillrun.Quillrun.metainfo.xml" || fail "AppStream"
for m in "$prefix"/share/man/man*/*; do
  warnings=$(man -l --warnings -E UTF-8 "$m" 2>&1 > /dev/null)
  [ -z "$warnings" ] || fail "manual page $m: $warnings"
done

home=$work/home
mkdir -p "$home"
folder=$home/.local/share/quillrun
# Starts the installed program offscreen, waits until its main window has come up (the search
# history is loaded after the tables), then asks it to end the ordinary way.
run_once() {
  env -u XDG_DATA_HOME -u QUILLRUN_PROGRAM_DIR -u QUILLRUN_DB_PASSWORD HOME="$home" \
    QT_QPA_PLATFORM=offscreen "$prefix/bin/quillrun" > "$work/run.log" 2>&1 &
  local pid=$! i
  for i in $(seq 1 100); do
    [ -f "$folder/quillrun.ini" ] && break
    kill -0 "$pid" 2>/dev/null || { cat "$work/run.log" >&2; fail "the program ended early"; }
    sleep 0.2
  done
  sleep 3
  kill -TERM "$pid"
  wait "$pid" || fail "the program did not end cleanly ($?)"
}

run_once
[ -d "$folder" ] && [ ! -L "$folder" ] || fail "no per-user folder"
[ "$(stat -c %a "$folder")" = 700 ] || fail "per-user folder mode $(stat -c %a "$folder")"
[ "$(stat -c %a "$folder/quillrun.ini")" = 600 ] || fail "settings mode"
[ -f "$folder/cheatlog.txt" ] || fail "no history log in the per-user folder"
[ ! -e "$prefix/bin/cheatlog.txt" ] || fail "the program wrote into its own folder"
cmp -s "$folder/quillrun.ini" "$prefix/share/quillrun/quillrun.ini" && fail "the settings were not re-keyed"
"$prefix/bin/quillrun-catalogue" --check "$folder/quillrun.edb" --ini "$folder/quillrun.ini" > "$work/check.log" \
  || { cat "$work/check.log" >&2; fail "the user's catalogue does not check"; }
grep -q "invalid password" <("$prefix/bin/quillrun-catalogue" --check "$folder/quillrun.edb" \
  --ini "$prefix/share/quillrun/quillrun.ini" 2>&1) || fail "the shipped password still opens the user's catalogue"

settings=$(sha256sum < "$folder/quillrun.ini")
inode=$(stat -c %i "$folder/quillrun.edb")
run_once
[ "$(sha256sum < "$folder/quillrun.ini")" = "$settings" ] || fail "the second start rewrote the settings"
[ "$(stat -c %i "$folder/quillrun.edb")" = "$inode" ] || fail "the second start replaced the catalogue"
echo "install tree: all checks passed"
