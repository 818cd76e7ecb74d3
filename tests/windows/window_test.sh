#!/usr/bin/env bash
# vellorin.exe in a real window under wine64 on Xvfb: the menu shows, a click on New Game starts
# level 1, arrow keys play it to its level screen, and Quit ends the program with status 0. The
# in-play window equals the scripted game's picture of the same keys pixel for pixel; the level
# screen's text (drawn by GDI here) stands where the scripted game's does, by its bounding box.
# Usage: window_test.sh GAME_FOLDER (vellorin.exe, levels/, data/) HEADLESS [WINE]
source "$(dirname "$0")/../xvfb/lib.sh"
game=$(cd "$1" && pwd) headless=$2 wine=${3:-/usr/lib/wine/wine64}
export WINEDEBUG=-all
# Wine's desktop belongs to the server of the prefix: one started without this display (a test run
# before) would leave the game without a screen. This test runs alone and starts its own.
xvfb_start
wineserver=$(dirname "$wine")/wineserver
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true
[[ -f "$game/vellorin.exe" ]] || xvfb_fail "no vellorin.exe in $game"

cat >"$XVFB_TMP/script.txt" <<SCRIPT
click 328 196
key Right
shot $XVFB_TMP/want-board.png
key Right
wait 3000
shot $XVFB_TMP/want-level-screen.png
quit
SCRIPT
run=()
[[ "$headless" == *.exe ]] && run=("$wine")
"${run[@]}" "$headless" --dir "$game" "$XVFB_TMP/script.txt" >"$XVFB_TMP/headless.out" 2>&1 ||
  { cat "$XVFB_TMP/headless.out" >&2; xvfb_fail "the scripted game failed"; }
for p in want-board want-level-screen; do
  [[ -f "$XVFB_TMP/$p.png" ]] || { cat "$XVFB_TMP/headless.out" >&2; xvfb_fail "no scripted picture $p"; }
done

# The bounding box (WxH+X+Y) of what is not black.
ink_box() { convert "$1" -trim -format '%wx%h%X%Y' info:; }

cd "$XVFB_TMP"  # the game finds its folder from its own path, not from here
xvfb_run_bg game "$wine" "$game/vellorin.exe"
pid=$XVFB_LAST_PID

# A machine without a MIDI output says so once in a message box; OK goes on.
menu=
for _ in $(seq 1 300); do
  menu=$(xvfb_sized_window "$pid" 640 480)
  [[ -n "$menu" ]] && break
  for box in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true); do
    WIDTH=
    eval "$(xdotool getwindowgeometry --shell "$box" 2>/dev/null)" || continue
    if [[ -n "$WIDTH" && "$WIDTH" != 640 && "$WIDTH" != 680 ]]; then xvfb_keys "$box" Return 2>/dev/null || true; fi
  done
  kill -0 "$pid" 2>/dev/null || xvfb_fail "the game ended before showing its menu"
  sleep 0.1
done
[[ -n "$menu" ]] || xvfb_fail "no menu window"
main=$(xvfb_wait_sized_window "$pid" 680 492)
xvfb_shot_window "$menu" "$XVFB_TMP/got-menu.png"
[[ "$(ink_box "$XVFB_TMP/got-menu.png")" != 0x0+* ]] || xvfb_fail "the menu window is black"

xdotool mousemove --window "$menu" 328 196 click 1
for _ in $(seq 1 100); do
  [[ -z "$(xvfb_sized_window "$pid" 640 480)" ]] && break
  sleep 0.05
done
[[ -z "$(xvfb_sized_window "$pid" 640 480)" ]] || xvfb_fail "New Game did not close the menu"
xvfb_keys "$main" Right
xvfb_wait_picture "$main" "$XVFB_TMP/want-board.png" got-board

xvfb_type Right
want_box=$(ink_box "$XVFB_TMP/want-level-screen.png")
[[ "$want_box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || xvfb_fail "no text on the scripted level screen"
ww=${BASH_REMATCH[1]} wh=${BASH_REMATCH[2]} wx=${BASH_REMATCH[3]} wy=${BASH_REMATCH[4]}
got_box=
for _ in $(seq 1 150); do
  xvfb_shot_window "$main" "$XVFB_TMP/got-level-screen.png"
  got_box=$(ink_box "$XVFB_TMP/got-level-screen.png")
  # The vanish animation ends on the level screen: black with the text's lines only.
  [[ "$got_box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] && ((BASH_REMATCH[2] <= wh + 10)) && break
  sleep 0.1
done
[[ "$got_box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || xvfb_fail "no level screen (text box $got_box)"
gw=${BASH_REMATCH[1]} gh=${BASH_REMATCH[2]} gx=${BASH_REMATCH[3]} gy=${BASH_REMATCH[4]}
within() { local d=$(($1 - $2)); ((d < 0)) && d=$((-d)); ((d <= $3)); }
within "$gx" "$wx" 3 && within "$gy" "$wy" 3 && within "$gw" "$ww" 12 && within "$gh" "$wh" 6 ||
  xvfb_fail "the level screen's text is at $got_box, the scripted game's at $want_box"

# Any key starts level 2; Escape then opens the menu, whose Quit ends the program.
xvfb_type space
xvfb_type Escape
menu=$(xvfb_wait_sized_window "$pid" 640 480)
xdotool mousemove --window "$menu" 328 315 click 1
status=0
for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && xvfb_fail "Quit did not end the program"
wait "$pid" || status=$?
((status == 0)) || xvfb_fail "the game ended with status $status"
echo "vellorin.exe under wine: menu, level 1 to its level screen (text at $got_box), Quit with status 0"
