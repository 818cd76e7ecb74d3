# A small game folder for scripted and real-window menu tests. Source from bash.
#
#   menu_write_level PATH [M]  a 1600-byte level: one walled row (cells 3 to 7 of row 3) holding the
#                              player, a floor cell, a box, a floor cell and an aim, so three Rights
#                              complete it; M wall cells at the left of row 10 tell levels apart on
#                              the screen
#   menu_make_game DIR DATA    DIR/data (a copy of DATA) and DIR/levels with Level1-5.vrl, Level13.vrl
#                              and Level49.vrl (the number of the character "1"), plus Level7.vrl cut
#                              short (it exists but cannot be read)
#   menu_make_other DIR        a folder elsewhere: Level12.vrl and custom.vrc

# The 400 cells, row by row from the top, each a 32-bit little-endian tile index:
# 5 black outside, 1 wall, 0 floor, -1 the player, 2 box, 3 aim.
menu_write_level() {
  local path=$1 mark=${2:-0} x y v bytes=""
  for ((y = 1; y <= 20; y++)); do
    for ((x = 1; x <= 20; x++)); do
      v=5
      if ((x >= 2 && x <= 8 && y >= 2 && y <= 4)); then
        v=1
        if ((x > 2 && x < 8 && y == 3)); then v=0; fi
        if ((y == 3 && x == 3)); then v=-1; fi
        if ((y == 3 && x == 5)); then v=2; fi
        if ((y == 3 && x == 7)); then v=3; fi
      fi
      if ((y == 10 && x <= mark)); then v=1; fi
      if ((v < 0)); then bytes+='\xff\xff\xff\xff'; else bytes+="\\x0$v\\x00\\x00\\x00"; fi
    done
  done
  printf '%b' "$bytes" >"$path"
}

menu_make_game() {
  local dir=$1 data=$2 n
  [[ -f "$data/Tiles1.dxg" && -f "$data/Menu.png" ]] ||
    { echo "the game's data ($data) is not built: build the game-data target first" >&2; return 1; }
  mkdir -p "$dir/levels" "$dir/data"
  cp -r "$data/." "$dir/data/"
  for n in 1 2 3 4 5 13 49; do menu_write_level "$dir/levels/Level$n.vrl" "$n"; done
  head -c 100 "$dir/levels/Level1.vrl" >"$dir/levels/Level7.vrl"
}

menu_make_other() {
  local dir=$1
  mkdir -p "$dir"
  menu_write_level "$dir/Level12.vrl" 12
  menu_write_level "$dir/custom.vrc"
}

# The test game folder with a copy of the real executable in it (the game finds its files beside
# itself). Usage: menu_make_game_with_exe DIR DATA EXE
menu_make_game_with_exe() {
  menu_make_game "$1" "$2"
  cp "$3" "$1/vellorin"
}
