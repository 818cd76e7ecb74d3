#!/usr/bin/env bash
# Plays the installed game from an unpacked package or an install prefix: vellorin-headless started
# through its link in games/ must find levels/ and data/ through the links beside the real program.
# Usage: installed_game.sh PREFIX [INSTALLED]   (e.g. ROOT/usr /usr for `dpkg-deb -x PACKAGE ROOT`;
#        INSTALLED is the prefix the files were made for, PREFIX by default)
# Also checks that a damaged installation (an image set missing) names the file by its installed path.
set -euo pipefail
prefix=$(cd "$1" && pwd)
headless=$prefix/games/vellorin-headless
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vellorin-installed.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

[[ -L $headless ]] || fail "$headless is not a link"
# The game's programs in games/, and every program in bin/ (on root's PATH as well).
for program in games/vellorin games/vellorin-headless bin/vellorin bin/vellorin-headless bin/vellorin-levels \
  bin/vellorin-dxg; do
  [[ -L $prefix/$program && -x $prefix/$program ]] || fail "$prefix/$program is not a link to a program"
done
"$prefix/bin/vellorin-levels" --help >/dev/null || fail "the installed vellorin-levels does not start"
# The desktop entry starts the game by its absolute path under this prefix, not through the PATH.
entry=$prefix/share/applications/io.github.vellorin.Vellorin.desktop
grep -qx "Exec=${2:-$prefix}/games/vellorin" "$entry" ||
  { grep '^Exec=' "$entry" >&2; fail "the desktop entry does not name the installed game"; }

# The menu, New Game, and one push of level 1's box to the right.
cat >"$tmp/play.txt" <<'SCRIPT'
state
click 328 196
key Right
state
shot play.png
SCRIPT
(cd "$tmp" && timeout 60 "$headless" play.txt) >"$tmp/trace.txt" 2>"$tmp/err.txt" ||
  { cat "$tmp/trace.txt" "$tmp/err.txt" >&2; fail "the installed vellorin-headless failed"; }
grep -q '^message:' "$tmp/trace.txt" && { cat "$tmp/trace.txt" >&2; fail "a file of the installation was not found"; }
grep -q '^modal: menu$' "$tmp/trace.txt" || fail "the menu did not open"
[[ $(grep -c '^LevelNumber: 1$' "$tmp/trace.txt") == 2 ]] || fail "level 1 was not played"
# The board before and after the push differ.
awk -v dir="$tmp" '/^Board:/ { n++; for (i = 0; i < 20; i++) { getline; print > (dir "/board" n ".txt") } }' \
  "$tmp/trace.txt"
[[ -s $tmp/board2.txt ]] || fail "no board in the trace"
cmp -s "$tmp/board1.txt" "$tmp/board2.txt" && fail "the push did not move anything"
[[ -s $tmp/play.png ]] || fail "no picture of the board"

# A damaged installation: the same message as in the game folder, naming the installed file.
cp -a "$prefix/." "$tmp/damaged"
rm "$tmp/damaged/share/games/vellorin/data/Player.dxg"
printf 'quit\n' | timeout 60 "$tmp/damaged/games/vellorin-headless" >"$tmp/damaged.txt" 2>&1 || true
grep -q "^message: .*$tmp/damaged/lib/games/vellorin/data/Player.dxg" "$tmp/damaged.txt" ||
  { cat "$tmp/damaged.txt" >&2; fail "the missing Player.dxg was not reported by its path"; }
echo "installed game at $prefix: menu, level 1 and a push work; a missing file is named"
