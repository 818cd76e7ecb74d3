#!/usr/bin/env bash
# The game in a real window under Xvfb shows the same pictures as the scripted game: the board after
# some moves and Enter, the level screen after the vanish animation (timers in the real loop), and
# the next level after a key. Then the session's end (TERM) closes the game cleanly.
# Usage: board_test.sh PATH/TO/vellorin PATH/TO/vellorin-headless BUILD_GAME_DIR
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../scripted/game_folder.sh"
game_exe=$1 headless=$2 build_game=$3
export SDL_AUDIODRIVER=dummy

# A game folder of its own, the executable in it: level N has the player at cell 3 of row 3, a box
# at 5 and an aim at 7, so Right Right pushes the box once and two more Rights finish the level.
game=$XVFB_TMP/game
menu_make_game_with_exe "$game" "$build_game/data" "$game_exe"

cat >"$XVFB_TMP/script.txt" <<SCRIPT
key Escape
key Right
key Right
key Left
key Return
shot $XVFB_TMP/want-board.png
key Right
key Right
wait 3000
shot $XVFB_TMP/want-level-screen.png
key Space
shot $XVFB_TMP/want-level2.png
quit
SCRIPT
"$headless" --dir "$game" "$XVFB_TMP/script.txt" >"$XVFB_TMP/headless.out" 2>&1 ||
  { cat "$XVFB_TMP/headless.out" >&2; xvfb_fail "the scripted game failed"; }
for p in want-board want-level-screen want-level2; do
  [[ -f "$XVFB_TMP/$p.png" ]] || { cat "$XVFB_TMP/headless.out" >&2; xvfb_fail "no scripted picture $p"; }
done
xvfb_same_png "$XVFB_TMP/want-board.png" "$XVFB_TMP/want-level-screen.png" 2>/dev/null &&
  xvfb_fail "the scripted level screen looks like the board: the level did not end"

xvfb_start
xvfb_run_bg game "$game/vellorin"
pid=$XVFB_LAST_PID
menu=$(xvfb_wait_sized_window "$pid" 640 480)
main=$(xvfb_wait_sized_window "$pid" 680 492)

# Escape closes the menu; the keys then reach the game window by themselves (the toolkit gives it
# the focus back), so they are typed without focusing it here.
xvfb_keys "$menu" Escape
for _ in $(seq 1 100); do
  [[ -z "$(xvfb_sized_window "$pid" 640 480)" ]] && break
  sleep 0.05
done
[[ -z "$(xvfb_sized_window "$pid" 640 480)" ]] || xvfb_fail "Escape did not close the menu"
xvfb_type Right Right Left Return
xvfb_wait_picture "$main" "$XVFB_TMP/want-board.png" got-board

xvfb_type Right Right
xvfb_wait_picture "$main" "$XVFB_TMP/want-level-screen.png" got-level-screen 15
xvfb_type space
xvfb_wait_picture "$main" "$XVFB_TMP/want-level2.png" got-level2

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
((status == 0)) || { cat "$XVFB_TMP/game.err" >&2; xvfb_fail "the game ended with status $status on TERM"; }
echo "game under Xvfb: the same pictures as the scripted game"
