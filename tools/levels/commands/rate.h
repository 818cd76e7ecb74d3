// `vellorin-levels rate`: the figures a level author looks at to judge a design. How much the level
// asks beyond carrying every box home on its shortest way (detour share), how often a box has to be
// left and taken up again (runs per box), how compact it is (floor per box, cells no solution
// enters) and whether each moving wall matters (what freezing it does to the best solution).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "solver/puzzle_map.h"
#include "solver/solver.h"

namespace vellorin::levels {

// What freezing one moving wall (turning it into plain wall) does to the level.
enum class FrozenEffect {
  kUnsolvable,   // no solution exists any more
  kNoSolution,   // none found within the limits
  kLonger,       // the best solution found needs more pushes
  kNoChange,     // the same pushes
  kShorter,      // fewer pushes: the level's own best was not the fewest
};

struct MovingWallRating {
  int cell = 0;     // map cell (MapX, MapY give the board's column and row, 1 to 20)
  int pushes = 0;   // pushes of this wall in the best solution
  FrozenEffect frozen = FrozenEffect::kNoChange;
  int frozen_pushes = 0;  // pushes of the best solution with the wall frozen (when one was found)
  bool frozen_proven = false;
};

struct LevelRating {
  int boxes = 0;
  int aims = 0;
  int floor = 0;  // cells the player or a piece can ever stand on
  int bound = -1;  // cheapest matching of aims to boxes by push distance over the walls; -1: none
  bool solved = false;
  bool proven = false;  // no solution has fewer pushes
  bool stored = false;  // the best solution is the one stored with the level (the solver found none shorter)
  std::string moves;
  int pushes = 0;
  int box_runs = 0;     // separate pushing sessions of boxes (a run ends when another piece is pushed)
  int boxes_pushed = 0;
  int64_t searched = 0;  // positions the solver expanded for the level itself
  std::vector<int> unentered;  // floor cells neither the player nor any piece enters, map cells
  std::vector<MovingWallRating> walls;
  std::string reason;  // why there is no solution
  bool limit_reached = false;  // no solution found, but the limits stopped the search

  double FloorPerBox() const { return boxes ? static_cast<double>(floor) / boxes : 0; }
  // (pushes - bound) / pushes; 0 without a solution.
  double DetourShare() const { return solved && pushes > 0 ? static_cast<double>(pushes - bound) / pushes : 0; }
  double RunsPerBox() const { return boxes_pushed ? static_cast<double>(box_runs) / boxes_pushed : 0; }
};

// The pushes of `moves` played on `map` by the puzzle's rules; false when a move cannot be played or
// the level is not complete at the end.
struct SolutionWalk {
  bool complete = false;
  int pushes = 0;
  int box_runs = 0;
  int boxes_pushed = 0;
  std::vector<int> wall_pushes;        // per map.moving_walls entry
  std::vector<bool> entered;           // per map cell: the player or a piece stood there
};
SolutionWalk WalkSolution(const PuzzleMap& map, const std::string& moves);

// The assignment bound alone; -1 when some aim can be reached by no box.
int AssignmentBound(const PuzzleMap& map);

// Rates one level: solves it within `limits` (SolveStaged), takes `stored` instead when it completes
// the level with fewer pushes, and solves again with each moving wall frozen.
LevelRating RateLevel(const PuzzleMap& map, const std::string& stored, const SolverOptions& limits);

}  // namespace vellorin::levels
