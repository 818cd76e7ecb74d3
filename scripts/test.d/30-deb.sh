#!/usr/bin/env bash
# The Debian package, made by cpack from stage 10's release build (nothing is compiled again): lintian,
# the desktop entry and the AppStream data are checked, then the package is unpacked into a temporary
# root and the installed vellorin-headless plays from there, and the desktop entry starts the game for
# root and for a user (the package laid over /usr in a mount namespace). `cmake --install` into another prefix must
# work the same way.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build/release
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake --preset release >/dev/null
fi
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vellorin-deb.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# Up to date after stage 10; on its own this stage builds what the package holds.
cmake --build "$build" -j"$(nproc)" >"$tmp/build.log" 2>&1 || { cat "$tmp/build.log"; exit 1; }

echo "== cpack -G DEB"
(cd "$build" && cpack -G DEB -B "$tmp/cpack" >"$tmp/cpack.log") || { cat "$tmp/cpack.log"; exit 1; }
deb=$(echo "$tmp"/cpack/vellorin_*.deb)
[[ -f $deb ]] || { echo "FAIL: cpack wrote no vellorin_*.deb" >&2; exit 1; }
dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Depends\|Section\):/&/p'

echo "== lintian"
# Errors fail; the warnings that remain are explained in docs/install.md.
lintian --fail-on error --info "$deb"

dpkg-deb -x "$deb" "$tmp/root"
echo "== desktop-file-validate"
desktop-file-validate "$tmp"/root/usr/share/applications/*.desktop
echo "== appstreamcli validate --no-net"
appstreamcli validate --no-net --pedantic "$tmp"/root/usr/share/metainfo/*.metainfo.xml
echo "== the installed game"
bash tests/install/installed_game.sh "$tmp/root/usr" /usr
for program in games/vellorin-headless bin/vellorin-levels bin/vellorin-dxg; do
  "$tmp/root/usr/$program" --version
done

echo "== the desktop entry, started by gtk-launch for root and for a user"
bash tests/install/desktop_entry.sh "$tmp/root"

echo "== cmake --install into another prefix"
DESTDIR="$tmp/destdir" cmake --install "$build" --prefix /opt/vellorin >/dev/null
bash tests/install/installed_game.sh "$tmp/destdir/opt/vellorin" /opt/vellorin
