// The solver's view of a level: which cells can be entered, where the aims are, and where the
// pushable pieces and the player start. The board is padded by one blocked cell on every side so
// that looking one or two cells ahead never leaves the array (a border cell is never pushed, so the
// cell beyond it is never looked at; the game treats cells off the board the same way).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/image_names.h"
#include "solver/level_grid.h"

namespace vellorin::levels {

constexpr int kMapSide = kSide + 2;
constexpr int kMapCells = kMapSide * kMapSide;
using MapCell = uint16_t;

// Offsets for the game's four directions, in TDirection order: left, right, up, down.
constexpr std::array<int, 4> kDirOffset = {-1, +1, -kMapSide, +kMapSide};
constexpr std::array<char, 4> kStepLetter = {'l', 'r', 'u', 'd'};
constexpr std::array<char, 4> kPushLetter = {'L', 'R', 'U', 'D'};

inline int MapIndex(int x, int y) {
  return y * kMapSide + x;
}  // x, y from 1 to 20
inline int MapX(int cell) {
  return cell % kMapSide;
}
inline int MapY(int cell) {
  return cell / kMapSide;
}

struct PuzzleMap {
  // open: the Ground kind is Floor or Aim, so the player may stand there and a pushed piece may
  // enter once nothing stands on it. Walls, black cells, extra player marks and the padding are not.
  std::array<bool, kMapCells> open{};
  // Cells whose raw Ground value is 3: each must end holding a raw 2 (a counting box).
  std::array<bool, kMapCells> aim{};
  std::vector<MapCell> aims;
  std::vector<MapCell> boxes;         // counting boxes (raw 2), sorted
  std::vector<MapCell> moving_walls;  // every other pushable piece (moving walls), sorted
  int player = -1;                    // the first player mark in row order; -1 when none
};

// The standard tile names by index: Floor, Wall, Box, Aim, MoveWall, Black.
const plat::IImageNames& StandardTileNames();

// Builds the solver's map from raw cells, classifying tile indices by `names` as the game does.
// Returns false with a reason for boards the solver cannot model (a pushable tile whose own index
// stays behind as Ground: a box image at an index other than 2 or 4).
bool BuildPuzzleMap(const LevelGrid& grid, const plat::IImageNames& names, PuzzleMap& map,
                    std::string& error);

}  // namespace vellorin::levels
