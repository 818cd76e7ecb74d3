#!/usr/bin/env bash
# Plays one game script with vellorin-headless in a fresh game folder and compares all it printed
# (flips and whole layers included) with SCRIPT.expected, and each shot $OUT/NAME.png with
# golden/NAME.png, pixel for pixel.
# Usage: run_script.sh HEADLESS BUILD_GAME_DIR PNG_SAME SCRIPT.txt
#
# The game folder is the menu tests' one (tests/menu/game_folder.sh): levels 1-5, 13 and 49 whose
# row 3 is completed by three Rights, and a Level7.vrl cut short. "#setup COMMAND" lines run first in
# bash with $GAME, $OTHER and $OUT set and the folder helpers loaded. VELLORIN_UPDATE_GOLDEN=1 writes
# the expected trace and the pictures instead of comparing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../menu/game_folder.sh"
headless=$1 build_game=$2 png_same=$3 script=$4
expected=${script%.txt}.expected
golden=$(dirname "$script")/golden

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vellorin-game.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
menu_make_game "$tmp/game" "$build_game/data"
menu_make_other "$tmp/other"
mkdir "$tmp/out"
while IFS= read -r command; do
  (GAME=$tmp/game OTHER=$tmp/other OUT=$tmp/out && eval "$command")
done < <(sed -n 's/^#setup //p' "$script")
sed -e "s|\$GAME|$tmp/game|g" -e "s|\$OTHER|$tmp/other|g" -e "s|\$OUT|$tmp/out|g" "$script" >"$tmp/script.txt"

status=0
timeout 60 "$headless" --dir "$tmp/game" "$tmp/script.txt" >"$tmp/raw.txt" 2>"$tmp/err.txt" || status=$?
if ((status != 0)); then
  cat "$tmp/raw.txt" "$tmp/err.txt" >&2
  echo "FAIL: vellorin-headless ended with status $status" >&2
  exit 1
fi
sed -e "s|$tmp/game|\$GAME|g" -e "s|$tmp/other|\$OTHER|g" -e "s|$tmp/out|\$OUT|g" "$tmp/raw.txt" >"$tmp/trace.txt"

if [[ "${VELLORIN_UPDATE_GOLDEN:-0}" == 1 ]]; then
  cp "$tmp/trace.txt" "$expected"
  for shot in "$tmp"/out/*.png; do
    [[ -e "$shot" ]] || continue
    mkdir -p "$golden"
    cp "$shot" "$golden/"
  done
  echo "written: $expected"
  exit 0
fi

diff -u "$expected" "$tmp/trace.txt" >&2 || { echo "FAIL: the trace differs from $expected" >&2; exit 1; }
for shot in "$tmp"/out/*.png; do
  [[ -e "$shot" ]] || continue
  name=$(basename "$shot")
  [[ -f "$golden/$name" ]] || { echo "FAIL: no golden picture $golden/$name" >&2; exit 1; }
  "$png_same" "$golden/$name" "$shot" || { echo "FAIL: $name differs from its golden picture" >&2; exit 1; }
done
