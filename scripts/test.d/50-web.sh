#!/usr/bin/env bash
# The browser: the web build's site, and the game in headless Chromium against the scripted game.
# Reuses build/release of stage 10 (the game folder's data and vellorin-headless).
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset release >/dev/null
cmake --build build/release --target game-data vellorin-headless -j"$(nproc)"
echo "== web: configure and build"
cmake --preset web >/dev/null
cmake --build --preset web -j"$(nproc)"
echo "== web: the game in headless Chromium"
/usr/bin/python3 tests/web/browser_test.py build/web/site build/release/game/vellorin-headless build/release/game
echo "== web: the game on a phone, by touch, and offline"
/usr/bin/python3 tests/web/touch_test.py build/web/site build/release/game/vellorin-headless build/release/game
