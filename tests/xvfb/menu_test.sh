#!/usr/bin/env bash
# The menu in the real game under Xvfb: it appears centred at start over the centred game window,
# looks exactly like the scripted game's menu, a code typed with the keyboard and a click on Jump To
# Level start that level, Escape in the game window brings the menu back, and Quit ends the program.
# Usage: menu_test.sh PATH/TO/vellorin PATH/TO/vellorin-headless BUILD_GAME_DIR
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../scripted/game_folder.sh"
game_exe=$1 headless=$2 build_game=$3
export SDL_AUDIODRIVER=dummy

# A game folder of its own, with the executable in it (the game finds its files beside itself).
game=$XVFB_TMP/game
menu_make_game_with_exe "$game" "$build_game/data" "$game_exe"

# The pictures the scripted game presents for the same steps.
cat >"$XVFB_TMP/script.txt" <<EOF
shot $XVFB_TMP/want-menu.png menu
type DAVLRNX
shot $XVFB_TMP/want-typed.png menu
click 328 256
wait 100
shot $XVFB_TMP/want-level3.png
quit
EOF
"$headless" --dir "$game" "$XVFB_TMP/script.txt" >"$XVFB_TMP/headless.out" 2>&1 ||
  { cat "$XVFB_TMP/headless.out" >&2; xvfb_fail "the scripted game failed"; }
for p in want-menu want-typed want-level3; do
  [[ -f "$XVFB_TMP/$p.png" ]] || { cat "$XVFB_TMP/headless.out" >&2; xvfb_fail "no scripted picture $p"; }
done

# Waits until the window shows exactly the picture (it may take a few frames to get there).
wait_picture() {
  local wid=$1 want=$2 name=$3
  for _ in $(seq 1 50); do
    xvfb_shot_window "$wid" "$XVFB_TMP/$name.png"
    xvfb_same_png "$want" "$XVFB_TMP/$name.png" 2>/dev/null && return 0
    sleep 0.1
  done
  xvfb_same_png "$want" "$XVFB_TMP/$name.png" || true
  xvfb_fail "the window does not show the scripted game's picture ($name)"
}

geometry_of() {
  local WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X,$Y ${WIDTH}x$HEIGHT"
}

xvfb_start
xvfb_run_bg game "$game/vellorin"
pid=$XVFB_LAST_PID

# --- At start: the menu centred on the 1024x768 screen, over the centred game window.
menu=$(xvfb_wait_sized_window "$pid" 640 480)
main=$(xvfb_wait_sized_window "$pid" 680 492)
[[ "$(geometry_of "$menu")" == "192,144 640x480" ]] || xvfb_fail "menu at $(geometry_of "$menu")"
[[ "$(geometry_of "$main")" == "172,138 680x492" ]] || xvfb_fail "game window at $(geometry_of "$main")"
wait_picture "$menu" "$XVFB_TMP/want-menu.png" got-menu

# --- The box has the focus: a code typed at once goes into it; Jump To Level starts level 3.
xvfb_keys "$menu" shift+d shift+a shift+v shift+l shift+r shift+n shift+x
wait_picture "$menu" "$XVFB_TMP/want-typed.png" got-typed
xdotool mousemove --window "$menu" 328 256 click 1
for _ in $(seq 1 100); do
  [[ -z "$(xvfb_sized_window "$pid" 640 480)" ]] && break
  sleep 0.05
done
[[ -z "$(xvfb_sized_window "$pid" 640 480)" ]] || xvfb_fail "the menu stayed open after Jump To Level"
wait_picture "$main" "$XVFB_TMP/want-level3.png" got-level3

# --- Escape in the game window opens the menu again, centred, with the code still in the box.
xvfb_keys "$main" Escape
menu=$(xvfb_wait_sized_window "$pid" 640 480)
[[ "$(geometry_of "$menu")" == "192,144 640x480" ]] || xvfb_fail "reopened menu at $(geometry_of "$menu")"
wait_picture "$menu" "$XVFB_TMP/want-typed.png" got-reopened

# --- Quit ends the program.
xdotool mousemove --window "$menu" 328 316 click 1
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$pid" 2>/dev/null && xvfb_fail "the game still runs after Quit"
status=0
wait "$pid" || status=$?
((status == 0)) || { cat "$XVFB_TMP/game.err" >&2; xvfb_fail "the game ended with status $status after Quit"; }
echo "menu under Xvfb: OK"
