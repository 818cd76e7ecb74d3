// The campaign check: the numbered levels of a folder, each playable and solvable, without gaps.
#pragma once

#include <string>
#include <vector>

#include "solver/level_grid.h"
#include "solver/solver.h"

namespace vellorin::levels {

// Problems of one level, each a sentence without the file name: exactly one player, at least as many
// boxes as aims, the player kept off the board's edge (a flood over every cell the player could ever
// enter, boxes and moving walls included), and a solution within the solver's limits.
std::vector<std::string> CheckLevel(const LevelGrid& grid, const SolverOptions& limits,
                                    SolveResult* solution = nullptr);

// Every numbered level from Level1.vrl up to the first missing number, plus any LevelK.vrl beyond
// that gap (the campaign would never reach it). One line per problem, each starting with the file
// name; `checked` receives the number of levels looked at.
std::vector<std::string> CheckCampaign(const std::string& dir, const SolverOptions& limits,
                                       int* checked = nullptr);

// The numbers N of the files LevelN.vrl in `dir` (letter case of the name ignored), sorted.
std::vector<int> NumberedLevels(const std::string& dir);

}  // namespace vellorin::levels
