#!/usr/bin/env bash
# The SDL2 backend in a real window under Xvfb: the screenshot equals the presented picture, keys
# typed with xdotool arrive with their virtual-key codes, a covered window gets its picture back,
# the focus returns to the window it is given to, wake-ups and deadlines end the wait, and a missing
# display is reported instead of crashing.
# Usage: backend_test.sh PATH/TO/window_probe
source "$(dirname "$0")/lib.sh"
probe=$1
export SDL_AUDIODRIVER=dummy
export GSETTINGS_BACKEND=memory  # the chooser's settings: no session bus here to store them
# The open dialog below is zenity's: no session bus, so no portal, whatever the machine runs (the
# portal has its own test against a fake one, tests/sdl/portal_chooser_test.cpp).
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/vellorin-no-bus

# --- Without a display: a message for the player and a non-zero exit.
if env -u DISPLAY -u WAYLAND_DISPLAY "$probe" >"$XVFB_TMP/nodisplay.out" 2>"$XVFB_TMP/nodisplay.err"; then
  xvfb_fail "the probe ran without a display"
fi
grep -q "^Cannot open the display: .*Vellorin needs a graphical session (X11 or Wayland); set DISPLAY, or run vellorin-headless for scripted play\.$" \
  "$XVFB_TMP/nodisplay.err" || { cat "$XVFB_TMP/nodisplay.err" >&2; xvfb_fail "no display: unexpected message"; }

xvfb_start
out=$XVFB_TMP/probe.out
xvfb_run_bg probe "$probe" --picture "$XVFB_TMP/picture.png" --dialog-dir "$XVFB_TMP/levels"
probe_pid=$XVFB_LAST_PID
xvfb_wait_line "$out" '^ready 352 264$' 60
wid=$(xvfb_find_window "$probe_pid" "Vellorin probe")
xvfb_wait_line "$out" '^focus-gained main$'

# --- Pixels: the window shows the picture exactly, at the centre of the 1024x768 screen.
eval "$(xdotool getwindowgeometry --shell "$wid")"
[[ "$X,$Y,$WIDTH,$HEIGHT" == "352,264,320,240" ]] || xvfb_fail "window at $X,$Y size ${WIDTH}x$HEIGHT"
xvfb_shot_window "$wid" "$XVFB_TMP/shot.png"
xvfb_same_png "$XVFB_TMP/picture.png" "$XVFB_TMP/shot.png" || xvfb_fail "screenshot differs from the picture"

# --- Keys: virtual-key codes and shift state (1 shift, 2 alt, 4 ctrl); text in Windows-1252.
xvfb_keys "$wid" Return space Left Up Right Down a z 0 9 F1 F12 Tab BackSpace Delete Insert Home End Prior Next \
  semicolon bracketleft KP_Add KP_Enter shift+Left ctrl+Tab alt+Down eacute Greek_alpha shift+b F5
xvfb_wait_line "$out" '^key main 116 '
grep -E '^(key|text) ' "$out" >"$XVFB_TMP/keys.txt"
cat >"$XVFB_TMP/keys.expected" <<'KEYS'
key main 13 shift=0 repeat=0
key main 32 shift=0 repeat=0
text main  
key main 37 shift=0 repeat=0
key main 38 shift=0 repeat=0
key main 39 shift=0 repeat=0
key main 40 shift=0 repeat=0
key main 65 shift=0 repeat=0
text main a
key main 90 shift=0 repeat=0
text main z
key main 48 shift=0 repeat=0
text main 0
key main 57 shift=0 repeat=0
text main 9
key main 112 shift=0 repeat=0
key main 123 shift=0 repeat=0
key main 9 shift=0 repeat=0
key main 8 shift=0 repeat=0
key main 46 shift=0 repeat=0
key main 45 shift=0 repeat=0
key main 36 shift=0 repeat=0
key main 35 shift=0 repeat=0
key main 33 shift=0 repeat=0
key main 34 shift=0 repeat=0
key main 186 shift=0 repeat=0
text main ;
key main 219 shift=0 repeat=0
text main [
key main 107 shift=0 repeat=0
text main +
key main 13 shift=0 repeat=0
key main 16 shift=1 repeat=0
key main 37 shift=1 repeat=0
key main 17 shift=4 repeat=0
key main 9 shift=4 repeat=0
key main 18 shift=2 repeat=0
key main 40 shift=2 repeat=0
text main \xE9
key main 16 shift=1 repeat=0
key main 66 shift=1 repeat=0
text main B
key main 116 shift=0 repeat=0
KEYS
diff -u "$XVFB_TMP/keys.expected" "$XVFB_TMP/keys.txt" >&2 || xvfb_fail "keys arrived differently"

# --- A held key repeats (first repeat after about 660 ms under Xvfb).
xdotool keydown Right
sleep 1
xdotool keyup Right
xvfb_wait_line "$out" '^key main 39 shift=0 repeat=1$'

# --- A covered window gets its picture back when uncovered, and the focus goes where it is given.
xvfb_keys "$wid" F2
xvfb_wait_line "$out" '^focus-gained other$'
xvfb_shot_window "$wid" "$XVFB_TMP/covered.png"
if xvfb_same_png "$XVFB_TMP/picture.png" "$XVFB_TMP/covered.png" 2>/dev/null; then
  xvfb_fail "the cover window did not cover the probe"
fi
xvfb_type F3  # reaches the cover, which has the focus; the probe hides it and focuses its own window
xvfb_wait_line "$out" '^key other 114 '
xvfb_wait_line "$out" '^exposed main$'
xvfb_wait_line "$out" '^focus-gained main$' 10 "$(grep -n '^key other 114 ' "$out" | cut -d: -f1)"
lines=$(wc -l <"$out")
xvfb_type Left  # no explicit focus: it must reach the probe's window
xvfb_wait_line "$out" '^key main 37 shift=0 repeat=0$' 10 "$((lines + 1))"
xvfb_shot_window "$wid" "$XVFB_TMP/uncovered.png"
xvfb_same_png "$XVFB_TMP/picture.png" "$XVFB_TMP/uncovered.png" || xvfb_fail "stale pixels after uncovering"

# --- Mouse: client pixels, button 1 is the left one.
xdotool mousemove --window "$wid" 10 20 click 1
xvfb_wait_line "$out" '^mouse-up main 10 20 button=1$'
grep -q '^mouse-down main 10 20 button=1$' "$out" || xvfb_fail "no mouse-down"

# --- The wait: a wake from another thread ends it; a deadline ends it on time, not before.
xvfb_keys "$wid" F4
xvfb_wait_line "$out" '^woken [0-9]+$'
ms=$(grep -E '^woken [0-9]+$' "$out" | tail -n 1 | cut -d' ' -f2)
((ms >= 45 && ms < 1000)) || xvfb_fail "woken after $ms ms (the wake comes after 50 ms)"
xvfb_keys "$wid" F6
xvfb_wait_line "$out" '^deadline [0-9]+ none$'
ms=$(grep -E '^deadline ' "$out" | tail -n 1 | cut -d' ' -f2)
((ms >= 199 && ms < 1000)) || xvfb_fail "the 200 ms deadline returned after $ms ms"

# --- The MIDI device is the real synthesizer (its own error text for a missing file).
xvfb_keys "$wid" F7
xvfb_wait_line "$out" '^midi: '
grep -q '^midi: no MIDI device$' "$out" && xvfb_fail "the MIDI device is the stand-in"

# --- The clipboard keeps Windows-1252 text through its UTF-8 form.
xvfb_keys "$wid" F8
xvfb_wait_line "$out" '^clipboard Levelcode: \\xE9$'

# --- The file chooser where no portal answers: a real zenity window; a typed name need not exist
# (the game reports that itself when it loads the file). Skipped where zenity is not installed.
if command -v zenity >/dev/null; then
  mkdir -p "$XVFB_TMP/levels"
  xvfb_keys "$wid" F9
  chooser=$(xvfb_find_window "" Open)
  sleep 1  # the chooser takes keys only once it has drawn itself
  xvfb_focus "$chooser"
  xvfb_type ctrl+l
  sleep 0.5  # the location field opens
  xdotool type --delay 10 "$XVFB_TMP/levels/new level.vrc"
  sleep 0.5
  xvfb_type Return
  xvfb_wait_line "$out" "^dialog $XVFB_TMP/levels/new level\.vrc\$" 20
  xvfb_keys "$wid" F9
  chooser=$(xvfb_find_window "" Open)
  sleep 1
  xvfb_keys "$chooser" Escape
  xvfb_wait_line "$out" '^dialog cancel$' 20
fi

# --- Escape ends the probe normally; the session's end arrives as a quit event.
xvfb_keys "$wid" Escape
status=0
wait "$probe_pid" || status=$?
((status == 0)) || { tail -n 20 "$XVFB_TMP/probe.err" >&2; xvfb_fail "the probe ended with status $status"; }

xvfb_run_bg probe2 "$probe"
xvfb_wait_line "$XVFB_TMP/probe2.out" '^focus-gained main$'
kill -TERM "$XVFB_LAST_PID"
xvfb_wait_line "$XVFB_TMP/probe2.out" '^quit none$'
wait "$XVFB_LAST_PID" || xvfb_fail "the probe failed on a quit"
echo "backend under Xvfb: all checks passed"
