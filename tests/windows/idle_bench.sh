#!/usr/bin/env bash
# Figures, not a test: the processor share of vellorin.exe idling under wine64 on Xvfb (the game
# window after the menu closed, nothing pressed), for the program and for the wineserver.
# Usage: idle_bench.sh GAME_FOLDER [WINE] [SECONDS]
source "$(dirname "$0")/../xvfb/lib.sh"
game=$(cd "$1" && pwd) wine=${2:-/usr/lib/wine/wine64} seconds=${3:-10}
export WINEDEBUG=-all
# Wine's desktop belongs to the server of the prefix: one started without this display (a test run
# before) would leave the game without a screen. This test runs alone and starts its own.
xvfb_start
wineserver=$(dirname "$wine")/wineserver
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true
ticks=$(getconf CLK_TCK)
# utime + stime of a process, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }

cd "$XVFB_TMP"
xvfb_run_bg game "$wine" "$game/vellorin.exe"
pid=$XVFB_LAST_PID
menu=
for _ in $(seq 1 300); do
  menu=$(xvfb_sized_window "$pid" 640 480)
  [[ -n "$menu" ]] && break
  for box in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true); do
    WIDTH=
    eval "$(xdotool getwindowgeometry --shell "$box" 2>/dev/null)" || continue
    if [[ -n "$WIDTH" && "$WIDTH" != 640 && "$WIDTH" != 680 ]]; then xvfb_keys "$box" Return 2>/dev/null || true; fi
  done
  sleep 0.1
done
[[ -n "$menu" ]] || xvfb_fail "no menu window"
xvfb_keys "$menu" Escape
sleep 2
server=$(pgrep -n -x wineserver || pgrep -n -x wineserver64 || true)
echo "vellorin.exe has used $(cpu_ticks "$pid") clock ticks since its start (pid $pid, $(tr "\\0" " " </proc/$pid/cmdline 2>/dev/null | cut -c1-60))"
g0=$(cpu_ticks "$pid") s0=$( [[ -n "$server" ]] && cpu_ticks "$server" || echo 0)
sleep "$seconds"
g1=$(cpu_ticks "$pid") s1=$( [[ -n "$server" ]] && cpu_ticks "$server" || echo 0)
awk -v g=$((g1 - g0)) -v s=$((s1 - s0)) -v t="$ticks" -v n="$seconds" 'BEGIN {
  printf "wine64 idle (%d s, game window, menu closed): vellorin.exe %.2f %% of a core, wineserver %.2f %%\n",
    n, 100 * g / t / n, 100 * s / t / n }'
