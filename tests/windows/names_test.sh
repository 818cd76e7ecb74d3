#!/usr/bin/env bash
# The Windows program with names from everywhere, under wine: a game folder and a script whose names
# are not in the ANSI code page reach the game whole (the wide command line), a path in a message is
# shown as it is, and the device names Windows keeps in every folder (NUL, COM1, ...) are refused as
# custom levels at once instead of reading as an empty level or waiting for a serial line.
# Usage: names_test.sh HEADLESS BUILD_GAME_DIR EMULATOR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../scripted/game_folder.sh"
headless=$1 build_game=$2 emulator=$3

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vellorin-names.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
[[ -z "${VELLORIN_KEEP_SHOT:-}" ]] || trap 'cp "$tmp/box.png" "$VELLORIN_KEEP_SHOT"; rm -rf "$tmp"' EXIT
name='Spiel Ordner äöü 日本語 ☃'
menu_make_game "$tmp/$name" "$build_game/data"
head -c 1000 "$tmp/$name/levels/Level2.vrl" >"$tmp/$name/kurz ☃.vrc"
cat >"$tmp/$name/Skript ä ☃.txt" <<SCRIPT
dialog NUL
click 328 228
ok
dialog $name/levels/com1.vrc
click 328 228
ok
dialog $name/kurz ☃.vrc
click 328 228
shot box.png message
ok
state
quit
SCRIPT

cd "$tmp"
export LC_ALL=C.UTF-8 WINEDEBUG=-all
status=0
timeout 60 "$emulator" "$headless" --dir "$tmp/$name" "$tmp/$name/Skript ä ☃.txt" >trace.txt 2>err.txt || status=$?
fail() {
  cat trace.txt err.txt >&2
  echo "FAIL: $*" >&2
  exit 1
}
((status == 0)) || fail "vellorin-headless ended with status $status"
expect=(
  'message: Cannot open file "NUL": it is not a regular file'
  "message: Cannot open file \"$name/levels/com1.vrc\": it is not a regular file"
  "message: Read past the end of \"$name/kurz ☃.vrc\""
)
mapfile -t messages < <(tr -d '\r' <trace.txt | grep '^message: ' | head -n 3)
[[ "${messages[*]}" == "${expect[*]}" ]] || fail "the messages were: ${messages[*]}"
# The game started from the folder: level 1 in play, the menu open, the message box drawn.
tr -d '\r' <trace.txt | grep -qx 'LevelNumber: 1' || fail "no level 1 in play"
[[ -s box.png ]] || fail "no picture of the message box"
echo "ok: a game folder and script named in UTF-8, device names refused, the path shown as it is"
