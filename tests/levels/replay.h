// Plays a solution through the game's own rules: a TPuzzle with the standard tile names.
#pragma once

#include <string>

#include "solver/level_grid.h"

namespace vellorin::levels::test {

// Loads `grid` into a puzzle and plays `moves` (lurd steps, LURD pushes) with MovePlayer. Returns ""
// when every move did what its letter says and the level-complete timer was enabled by the last
// move and not before; otherwise what went wrong.
std::string ReplayInGame(const LevelGrid& grid, const std::string& moves);

}  // namespace vellorin::levels::test
