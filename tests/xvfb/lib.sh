# Helpers for tests that drive real windows under Xvfb. Source this file from a bash script; it
# installs an EXIT trap that stops every process started here and removes the scratch folder.
#
#   xvfb_start                      start Xvfb (1024x768, 24 bits) on a free display, export DISPLAY
#   xvfb_run_bg NAME CMD...         start CMD in the background; its output goes to $XVFB_TMP/NAME.out
#   xvfb_find_window PID [NAME]     print the id of the visible window of PID (optionally by name;
#                                   PID "" looks at every program's windows)
#   xvfb_sized_window PID W H       print the id of PID's visible window of that client size, or nothing
#   xvfb_wait_sized_window PID W H  the same, waiting for it (10 s)
#   xvfb_focus WID                  give WID the keyboard focus (no window manager needed)
#   xvfb_keys WID KEY...            focus WID, then type the keys (xdotool names: Left, Escape, shift+Tab)
#   xvfb_type KEY...                type the keys into whichever window has the focus
#   xvfb_wait_line FILE REGEX [S] [FROM]
#                                   wait until a line of FILE (from line FROM on) matches REGEX
#                                   (S seconds, default 10)
#   xvfb_shot_window WID OUT.png    screenshot of the root cropped to the window's geometry
#   xvfb_same_png A.png B.png       succeed when both pictures are equal pixel for pixel
#   xvfb_wait_picture WID WANT.png NAME [S]
#                                   wait until the window shows exactly WANT.png (S seconds, default
#                                   10); the last screenshot stays as $XVFB_TMP/NAME.png
#   xvfb_fail MESSAGE               print the message (and the programs' stderr) and exit non-zero
set -euo pipefail

XVFB_TMP=$(mktemp -d "${TMPDIR:-/tmp}/vellorin-xvfb.XXXXXX")
_xvfb_pids=()

_xvfb_cleanup() {
  local i pid
  # Newest first, each given a moment to end on TERM: the programs go before their X server.
  for ((i = ${#_xvfb_pids[@]} - 1; i >= 0; i--)); do
    pid=${_xvfb_pids[i]}
    kill "$pid" 2>/dev/null || true
    for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  if [[ "${XVFB_KEEP:-0}" == 1 ]]; then
    echo "scratch files kept in $XVFB_TMP" >&2
  else
    rm -rf "$XVFB_TMP"
  fi
}
trap _xvfb_cleanup EXIT
trap 'exit 130' INT TERM

# Prints the message and the end of what the programs started here wrote on stderr, then exits.
xvfb_fail() {
  local err
  for err in "$XVFB_TMP"/*.err; do
    [[ -s "$err" ]] || continue
    echo "--- end of $(basename "$err"):" >&2
    tail -n 15 "$err" >&2
  done
  echo "FAIL: $*" >&2
  exit 1
}

# Xvfb chooses a free display number itself and writes it once it accepts connections, so tests
# running side by side never share a server (picking a number here could race with another test).
# -noreset: by default the server resets when its last client leaves, and the probe below is such a
# client; a program connecting during that reset is refused ("Cannot open the display").
xvfb_start() {
  local number_file=$XVFB_TMP/display
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$number_file" >"$XVFB_TMP/xvfb.log" 2>&1 &
  local pid=$!
  _xvfb_pids+=("$pid")
  for _ in $(seq 1 200); do
    # The number ends with a newline once written; a first client connecting proves the server up.
    if [[ $(wc -l <"$number_file") -ge 1 ]] &&
      DISPLAY=":$(tr -dc 0-9 <"$number_file")" xdotool getdisplaygeometry >/dev/null 2>&1; then
      export DISPLAY=":$(tr -dc 0-9 <"$number_file")"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  cat "$XVFB_TMP/xvfb.log" >&2
  xvfb_fail "could not start Xvfb"
}

xvfb_run_bg() {
  local name=$1
  shift
  "$@" >"$XVFB_TMP/$name.out" 2>"$XVFB_TMP/$name.err" &
  _xvfb_pids+=("$!")
  XVFB_LAST_PID=$!
}

xvfb_find_window() {
  local pid=$1 name=${2:-} wid
  local args=(search --onlyvisible)
  [[ -n "$pid" ]] && args+=(--pid "$pid")
  [[ -n "$name" ]] && args+=(--name "^$name\$")
  for _ in $(seq 1 200); do
    wid=$(xdotool "${args[@]}" 2>/dev/null | head -n 1 || true)
    if [[ -n "$wid" ]]; then
      echo "$wid"
      return 0
    fi
    [[ -z "$pid" ]] || kill -0 "$pid" 2>/dev/null || xvfb_fail "process $pid ended before showing a window"
    sleep 0.05
  done
  xvfb_fail "no visible window${pid:+ of process $pid}${name:+ named $name}"
}

xvfb_sized_window() {
  local pid=$1 width=$2 height=$3 wid WIDTH HEIGHT X Y SCREEN WINDOW
  for wid in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true); do
    # A window can close between the search and the question (wine's passing windows do): then
    # xdotool answers nothing and the window is skipped.
    WIDTH= HEIGHT=
    eval "$(xdotool getwindowgeometry --shell "$wid" 2>/dev/null)" || continue
    if [[ "$WIDTH $HEIGHT" == "$width $height" ]]; then
      echo "$wid"
      return 0
    fi
  done
}

xvfb_wait_sized_window() {
  local pid=$1 width=$2 height=$3 wid
  for _ in $(seq 1 200); do
    wid=$(xvfb_sized_window "$pid" "$width" "$height")
    if [[ -n "$wid" ]]; then
      echo "$wid"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || xvfb_fail "process $pid ended before showing a ${width}x$height window"
    sleep 0.05
  done
  xvfb_fail "no visible ${width}x$height window of process $pid"
}

xvfb_focus() {
  xdotool windowfocus --sync "$1"
}

xvfb_keys() {
  local wid=$1
  shift
  xvfb_focus "$wid"
  xdotool key --delay 30 "$@"
}

xvfb_type() {
  xdotool key --delay 30 "$@"
}

xvfb_wait_line() {
  local file=$1 regex=$2 seconds=${3:-10} from=${4:-1}
  local end=$((SECONDS + seconds))
  while ((SECONDS <= end)); do
    tail -n +"$from" "$file" 2>/dev/null | grep -Eq -- "$regex" && return 0
    sleep 0.05
  done
  echo "--- $file:" >&2
  cat "$file" >&2 || true
  xvfb_fail "no line matching '$regex' within ${seconds}s"
}

xvfb_shot_window() {
  local wid=$1 out=$2
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  import -window root "$XVFB_TMP/root.png"
  # A window partly off the screen keeps only its visible part.
  convert "$XVFB_TMP/root.png" -crop "$(printf '%dx%d%+d%+d' "$WIDTH" "$HEIGHT" "$X" "$Y")" +repage "$out"
}

xvfb_same_png() {
  local diff
  # compare prints the count of differing pixels on stderr and fails when there are any.
  diff=$(compare -metric AE "$1" "$2" null: 2>&1) || true
  if [[ "$diff" != 0 ]]; then
    echo "pictures differ: $1 $2 ($diff pixels)" >&2
    return 1
  fi
}

xvfb_wait_picture() {
  local wid=$1 want=$2 name=$3 seconds=${4:-10}
  local end=$((SECONDS + seconds))
  while ((SECONDS <= end)); do
    xvfb_shot_window "$wid" "$XVFB_TMP/$name.png"
    xvfb_same_png "$want" "$XVFB_TMP/$name.png" 2>/dev/null && return 0
    sleep 0.1
  done
  xvfb_same_png "$want" "$XVFB_TMP/$name.png" || true
  xvfb_fail "the window does not show $want (last screenshot: $XVFB_TMP/$name.png)"
}
