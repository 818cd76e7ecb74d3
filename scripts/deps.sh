#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing need; skips what is installed.
# Usage: scripts/deps.sh play|test
set -euo pipefail

build_pkgs=(build-essential cmake pkg-config libgtest-dev libgmock-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libfontconfig-dev libfluidsynth-dev)
run_pkgs=(fontconfig fonts-liberation2 fonts-urw-base35 timgm6mb-soundfont zenity)
test_pkgs=(xvfb xdotool imagemagick libbenchmark-dev)

pkgs=("${build_pkgs[@]}" "${run_pkgs[@]}")
if [[ "${1:-play}" == test ]]; then pkgs+=("${test_pkgs[@]}"); fi

missing=()
for p in "${pkgs[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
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
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
