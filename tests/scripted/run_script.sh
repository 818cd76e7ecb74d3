#!/usr/bin/env bash
# Plays one script with vellorin-headless in a fresh game folder and compares what it printed with
# SCRIPT.expected, and each shot $OUT/NAME.png with golden/NAME.png beside the scripts, pixel for pixel.
# Usage: run_script.sh full|brief HEADLESS BUILD_GAME_DIR PNG_SAME SCRIPT.txt
#
#   full   the whole trace: flips and both layers of every `state`
#   brief  without the `flip` lines, and of the layers only the board's row 3, where the test levels
#          have their player, box and aim (for scripts about the menu, not about drawing)
#
# The game folder comes from game_folder.sh: levels 1-5, 13 and 49 whose row 3 is completed by three
# Rights, and a Level7.vrl cut short. The script may name $GAME (that folder), $OTHER (a folder
# elsewhere with Level12.vrl and custom.vrc) and $OUT (a scratch folder for shots). "#setup COMMAND"
# lines run first in bash, with those names set and the folder helpers loaded.
# With VELLORIN_UPDATE_GOLDEN=1 the trace and the pictures are written there instead. VELLORIN_EMULATOR
# (wine, for a Windows build) runs both programs. Text is drawn by each system's own rasteriser, so
# VELLORIN_GOLDEN_VARIANT=NAME (windows) takes the golden pictures from golden/NAME/ instead.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/game_folder.sh"
mode=$1 headless=$2 build_game=$3 png_same=$4 script=$5
expected=${script%.txt}.expected
golden=$(dirname "$script")/golden${VELLORIN_GOLDEN_VARIANT:+/$VELLORIN_GOLDEN_VARIANT}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vellorin-script.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
menu_make_game "$tmp/game" "$build_game/data"
menu_make_other "$tmp/other"
mkdir "$tmp/out"
while IFS= read -r command; do
  (GAME=$tmp/game OTHER=$tmp/other OUT=$tmp/out && eval "$command")
done < <(sed -n 's/^#setup //p' "$script")
sed -e "s|\$GAME|$tmp/game|g" -e "s|\$OTHER|$tmp/other|g" -e "s|\$OUT|$tmp/out|g" "$script" >"$tmp/script.txt"

status=0
run=(${VELLORIN_EMULATOR:+"$VELLORIN_EMULATOR"})
timeout 60 "${run[@]}" "$headless" --dir "$tmp/game" "$tmp/script.txt" >"$tmp/raw.txt" 2>"$tmp/err.txt" || status=$?
if ((status != 0)); then
  cat "$tmp/raw.txt" "$tmp/err.txt" >&2
  echo "FAIL: vellorin-headless ended with status $status" >&2
  exit 1
fi

if [[ "$mode" == brief ]]; then
  awk '
    /^Board:$/ { board = 1; row = 0; next }
    /^Ground:$/ { ground = 1; row = 0; next }
    board { if (++row == 3) print "Board row 3: " $0; if (row == 20) board = 0; next }
    ground { if (++row == 20) ground = 0; next }
    /^flip$/ { next }
    { print }
  ' "$tmp/raw.txt" >"$tmp/filtered.txt"
else
  cp "$tmp/raw.txt" "$tmp/filtered.txt"
fi
sed -e "s|$tmp/game|\$GAME|g" -e "s|$tmp/other|\$OTHER|g" -e "s|$tmp/out|\$OUT|g" "$tmp/filtered.txt" >"$tmp/trace.txt"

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
  "${run[@]}" "$png_same" "$golden/$name" "$shot" || { echo "FAIL: $name differs from its golden picture" >&2; exit 1; }
done
