// The levels of a file as the solver takes them: one loader for `solve`, `replay`, `rate` and the
// benchmarks. A level file gives its one level, refused as `export` refuses it. A level text gives
// each of its levels as drawn: a box or the player may stand on an aim ('*', '+'), which only the
// game's level format cannot hold (so `import` and `export` keep refusing it).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "solver/level_grid.h"
#include "solver/puzzle_map.h"

namespace vellorin::levels {

struct SolverLevel {
  int index = 1;  // 1-based in its text; 1 for a level file
  std::string title;
  std::string solution;  // the text's "Solution:" lines
  // Why the solver cannot take it, one line each naming the file (and the level of a text); the
  // map is only filled when there is none.
  std::vector<std::string> problems;
  PuzzleMap map;
  // The cells as a level file holds them: a level file's, or a text level's with no box or player
  // on an aim (those are played through the game's own rules).
  std::optional<LevelGrid> grid;
};

struct SolverLevels {
  bool text = false;
  std::vector<SolverLevel> levels;
  std::vector<std::string> problems;  // the file's own (cannot be read, lines of no level)
};

// A level file: its name ends in .vrl or .vrc (any letter case), or it holds a zero byte (level
// text never does).
bool LooksLikeLevelFile(const std::string& path);

// Every level of the file at `path`, named `path` in problems.
SolverLevels LoadSolverLevels(const std::string& path);

// Every level of a level text, named `label` in problems.
SolverLevels SolverLevelsFromText(const std::string& text, const std::string& label);

// The solver's map of a level file's cells, or the problems that refuse it (each without the file
// name), as `export` and `solve` refuse them.
std::vector<std::string> SolverMapFromGrid(const LevelGrid& grid, PuzzleMap& map);

}  // namespace vellorin::levels
