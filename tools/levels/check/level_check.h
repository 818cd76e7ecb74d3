// The campaign check: the numbered levels of a folder, each playable and solvable, without gaps.
#pragma once

#include <string>
#include <vector>

#include "solver/level_grid.h"
#include "solver/solver.h"

namespace vellorin::levels {

// Problems of one level, each a sentence without the file name: those of GridProblems (tile values,
// exactly one player, at least as many boxes as aims, walls that close the level) and, when there are
// none, a solution within the solver's limits.
// `solve` false checks the rules only.
std::vector<std::string> CheckLevel(const LevelGrid& grid, const SolverOptions& limits,
                                    SolveResult* solution = nullptr, bool solve = true);

// Every numbered level from Level1.vrl up to the first missing number, plus any LevelK.vrl beyond
// that gap (the campaign would never reach it). One line per problem, each starting with the file
// name; `checked` receives the number of levels looked at.
std::vector<std::string> CheckCampaign(const std::string& dir, const SolverOptions& limits,
                                       int* checked = nullptr, bool solve = true);

// Reads the first 1600 bytes of a level file (the game reads no more). False with a reason that does
// not name the file ("cannot be opened: no such file", "holds 12 bytes; ...") when it cannot.
// Like the game, it reads only a regular file, opened without blocking ("cannot be opened: it is not
// a regular file" for a FIFO or a device).
bool ReadLevel(const std::string& path, LevelGrid& grid, std::string& error);
// The whole of a level text, with the same checks as ReadLevel; false with a reason that does not
// name the file when it cannot be opened or is longer than kMaxLevelTextBytes.
bool ReadLevelText(const std::string& path, std::string& text, std::string& error);

// The numbers N of the files LevelN.vrl in `dir` (letter case of the name ignored), sorted.
std::vector<int> NumberedLevels(const std::string& dir);

}  // namespace vellorin::levels
