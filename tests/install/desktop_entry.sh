#!/usr/bin/env bash
# The installed desktop entry starts the game for root and for a normal user, the way a desktop
# starts it (gtk-launch uses GLib's launcher, which hides an entry whose command it cannot find), each
# with the PATH Debian gives them; and the programs are commands on both PATHs. The unpacked package
# is laid over /usr in a mount namespace of this test's own, so nothing is installed on the machine.
# Usage: desktop_entry.sh ROOT    (ROOT as made by `dpkg-deb -x PACKAGE ROOT`); needs root, gtk-launch,
# Xvfb and xdotool. Skipped (with a note) where no mount namespace can be made.
set -euo pipefail
root=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
entry=io.github.vellorin.Vellorin

if [[ ${_VELLORIN_OVERLAID:-} != 1 ]]; then
  if [[ $(id -u) != 0 ]] || ! unshare --mount true 2>/dev/null; then
    echo "SKIP: the desktop entry test needs root and a mount namespace"
    exit 0
  fi
  exec unshare --mount env _VELLORIN_OVERLAID=1 bash "$0" "$@"
fi
mount --make-rprivate /
mount -t overlay overlay -o "lowerdir=$root/usr:/usr" /usr

source "$here/../xvfb/lib.sh"
xvfb_start

# Debian's PATHs (/etc/login.defs): root's has no /usr/games.
root_path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
user_path=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games
user=nobody

as() {  # as USER PATH COMMAND... : runs COMMAND with a clean login-like environment
  local who=$1 path=$2 home
  shift 2
  home=$(getent passwd "$who" | cut -d: -f6)
  local env=(env -i "PATH=$path" "HOME=$home" "USER=$who" "DISPLAY=$DISPLAY" SDL_AUDIODRIVER=dummy
    "XDG_DATA_DIRS=/usr/local/share:/usr/share")
  if [[ $who == root ]]; then
    "${env[@]}" "$@"
  else
    setpriv --reuid="$who" --regid="$(id -g "$who")" --clear-groups "${env[@]}" "$@"
  fi
}

for who in root "$user"; do
  path=$root_path
  [[ $who == root ]] || path=$user_path
  for program in vellorin vellorin-headless vellorin-levels vellorin-dxg; do
    found=$(as "$who" "$path" bash -c "command -v $program") ||
      xvfb_fail "$program is not a command for $who (PATH $path)"
    [[ $found == /usr/bin/$program ]] || xvfb_fail "$program for $who is $found, not /usr/bin/$program"
  done
  as "$who" "$path" vellorin-levels --version >/dev/null || xvfb_fail "vellorin-levels does not run for $who"

  # The entry starts the game: a window of the installed program appears.
  as "$who" "$path" gtk-launch "$entry" >"$XVFB_TMP/launch-$who.out" 2>&1 ||
    { cat "$XVFB_TMP/launch-$who.out" >&2; xvfb_fail "gtk-launch $entry failed for $who"; }
  pid=
  for _ in $(seq 1 200); do
    for wid in $(xdotool search --onlyvisible --name . 2>/dev/null || true); do
      candidate=$(xdotool getwindowpid "$wid" 2>/dev/null || true)
      if [[ -n $candidate && $(readlink "/proc/$candidate/exe" 2>/dev/null) == /usr/lib/games/vellorin/vellorin ]]; then
        pid=$candidate
        break 2
      fi
    done
    sleep 0.05
  done
  [[ -n $pid ]] || xvfb_fail "the desktop entry showed no game window for $who"
  owner=$(stat -c %U "/proc/$pid")
  [[ $owner == "$who" ]] || xvfb_fail "the game started by $who runs as $owner"
  kill "$pid"
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  echo "desktop entry: the game starts for $who, and all four programs are on the PATH"
done
