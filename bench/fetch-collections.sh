#!/bin/sh
# Usage: fetch-collections.sh DEST [PROGRAM ARGS...]
# Fetches Debian's cavepacker-data (public box-pushing collections as .sok/.sol files) into DEST
# without installing it, then runs PROGRAM with the levels' folder and ARGS (or prints the folder).
# The levels stay in the build tree: nothing of them is ever committed.
set -eu
dest=$1
shift
maps=$dest/x/usr/share/games/cavepacker/maps
if [ ! -d "$maps" ]; then
  mkdir -p "$dest"
  (
    cd "$dest"
    rm -f cavepacker-data_*.deb
    apt-get download cavepacker-data >&2 || { apt-get update >&2 && apt-get download cavepacker-data >&2; }
    dpkg-deb -x cavepacker-data_*.deb x
  )
fi
if [ $# -eq 0 ]; then
  echo "$maps"
else
  program=$1
  shift
  exec "$program" "$maps" "$@"
fi
