// The solver on small boards whose answers are known, including the moving-wall rules.
#include <gtest/gtest.h>

#include "replay.h"
#include "solver/puzzle_map.h"
#include "solver/solver.h"
#include "text/level_text.h"

namespace vellorin::levels {
namespace {

struct Solved {
  LevelGrid grid;
  SolveResult result;
};

Solved SolveText(const std::string& text, SolverOptions options = {}) {
  LevelText t = ParseLevelText(text, "fixture");
  EXPECT_TRUE(t.problems.empty()) << (t.problems.empty() ? "" : t.problems[0]);
  Solved s;
  if (t.levels.empty() || !t.levels[0].grid) return s;
  s.grid = *t.levels[0].grid;
  PuzzleMap map;
  std::string error;
  EXPECT_TRUE(BuildPuzzleMap(s.grid, StandardTileNames(), map, error)) << error;
  s.result = Solve(map, options);
  return s;
}

struct Known {
  const char* name;
  const char* text;
  int pushes;  // the fewest pushes
};

class KnownOptimum : public testing::TestWithParam<Known> {};

TEST_P(KnownOptimum, FindsTheFewestPushesAndTheMovesPlayInTheGame) {
  const Solved s = SolveText(GetParam().text);
  ASSERT_EQ(s.result.status, SolveStatus::kSolved) << s.result.reason;
  EXPECT_TRUE(s.result.optimal);
  EXPECT_EQ(s.result.pushes, GetParam().pushes) << s.result.moves;
  EXPECT_LE(s.result.lower_bound, s.result.pushes);
  EXPECT_EQ(test::ReplayInGame(s.grid, s.result.moves), "") << s.result.moves;
}

INSTANTIATE_TEST_SUITE_P(
    Boards, KnownOptimum,
    testing::Values(
        Known{"Straight", "#######\n#@$  .#\n#######\n", 3},
        // One push each way, with a walk around the box between them.
        Known{"Corner", "######\n#    #\n# $  #\n#@#. #\n######\n", 2},
        // The boxes stand in each other's way: one goes round by the upper aim.
        Known{"Matching", "#######\n#.    #\n#.$$@ #\n#     #\n#######\n", 4},
        // A moving wall in the box's way is pushed aside: one push for it, two for the box.
        Known{"WallAside", "#######\n#  .  #\n#  &  #\n# #$# #\n#  @  #\n#######\n", 3},
        // The moving wall has to cross the aim to clear the way, then a box takes the aim.
        Known{"WallOffTheAim",
              "#########\n#   .   #\n# $   $ #\n#       #\n####.####\n   #&#\n   # #\n   #@#\n   ###\n", 11},
        // More boxes than aims: one box is left where it stands.
        Known{"SpareBox", "#######\n#@$ .$#\n#  $  #\n#######\n", 2}),
    [](const testing::TestParamInfo<Known>& info) { return std::string(info.param.name); });

TEST(Solver, ReportsLevelsThatCannotBeSolved) {
  struct Case {
    const char* text;
    const char* reason;
  };
  const Case cases[] = {
      // A box in a corner can never leave it.
      {"######\n#$   #\n#  @.#\n######\n", "the box at column 9, row 10 can never reach an aim"},
      // Two boxes side by side against a wall freeze each other; no push is possible.
      {"########\n#. $$ .#\n#  @   #\n########\n", "no sequence of moves completes the level"},
      // The moving wall can only be pushed onto the aim, where it freezes; the box cannot get past.
      {"#######\n#.&@$ #\n#######\n", "no sequence of moves completes the level"},
  };
  for (const Case& c : cases) {
    const Solved s = SolveText(c.text);
    EXPECT_EQ(s.result.status, SolveStatus::kNoSolution) << c.text;
    EXPECT_EQ(s.result.reason, c.reason) << c.text;
  }
  // Level text refuses too few boxes, so the box is taken off the board afterwards.
  Solved one = SolveText("#####\n#@$.#\n#####\n");
  for (int32_t& v : one.grid.cells)
    if (v == kTileBox) v = kTileFloor;
  PuzzleMap map;
  std::string error;
  ASSERT_TRUE(BuildPuzzleMap(one.grid, StandardTileNames(), map, error)) << error;
  const SolveResult r = Solve(map);
  EXPECT_EQ(r.status, SolveStatus::kNoSolution);
  EXPECT_EQ(r.reason, "the level has fewer boxes than aims");
}

TEST(Solver, StopsAtItsLimits) {
  const char* text = "##########\n#@       #\n# $ $ $  #\n#  $ $ $ #\n# ...... #\n##########\n";
  const Solved s = SolveText(text, SolverOptions{10, 60.0, 1.0});
  EXPECT_EQ(s.result.status, SolveStatus::kLimitReached);
  EXPECT_EQ(s.result.reason, "state limit reached");
}

TEST(Solver, WeightedSearchStillSolvesAndNeverBeatsTheOptimum) {
  const char* text = "##########\n#@       #\n# $ $ $  #\n#  $ $ $ #\n# ...... #\n##########\n";
  const Solved best = SolveText(text);
  const Solved fast = SolveText(text, SolverOptions{4'000'000, 60.0, 3.0});
  ASSERT_EQ(best.result.status, SolveStatus::kSolved);
  ASSERT_EQ(fast.result.status, SolveStatus::kSolved);
  EXPECT_FALSE(fast.result.optimal);
  EXPECT_GE(fast.result.pushes, best.result.pushes);
  EXPECT_EQ(test::ReplayInGame(fast.grid, fast.result.moves), "");
}

}  // namespace
}  // namespace vellorin::levels
