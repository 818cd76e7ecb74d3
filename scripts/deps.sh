#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing need; skips what is installed.
# Usage: scripts/deps.sh play|web|test|package|windows
#   play: scripts/packages/build.txt and run.txt
#   web:  those and web.txt (the browser build, scripts/web)
#   test: every list in scripts/packages/ (each test stage brings its own list)
#   package: build.txt, run.txt and deb.txt (making the Debian package; the build draws the menu
#            picture and the screenshots with the fonts run.txt brings)
#   windows: build.txt, run.txt and windows.txt (making the Windows zips, scripts/windows-zips)
set -euo pipefail
cd "$(dirname "$0")/.."

lists=(scripts/packages/build.txt scripts/packages/run.txt)
if [[ "${1:-play}" == web ]]; then lists+=(scripts/packages/web.txt); fi
if [[ "${1:-play}" == test ]]; then lists=(scripts/packages/*.txt); fi
if [[ "${1:-play}" == package ]]; then lists+=(scripts/packages/deb.txt); fi
if [[ "${1:-play}" == windows ]]; then lists+=(scripts/packages/windows.txt); fi

pkgs=()
for list in "${lists[@]}"; do
  while read -r line; do
    line=${line%%#*}
    for p in $line; do pkgs+=("$p"); done
  done <"$list"
done

missing=()
for p in "${pkgs[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "${p%%:*}" 2>/dev/null || true)
  [[ "$status" == installed ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

line="apt-get install -y ${missing[*]}"
if [[ $(id -u) -ne 0 ]]; then
  echo "Vellorin needs these Debian packages, and installing them needs root:" >&2
  echo "  $line" >&2
  echo "Run that line as root (or run this command as root), then try again." >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=600 update -q
apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
