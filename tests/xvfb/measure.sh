#!/usr/bin/env bash
# Prints the SDL2 backend's figures (present time, idle processor use) under a fresh Xvfb.
# Usage: measure.sh PATH/TO/sdl_bench
source "$(dirname "$0")/lib.sh"
xvfb_start
"$1"
