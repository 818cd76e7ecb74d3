// The figures of `rate` on small levels whose figures are worked out by hand, and the command's
// table and JSON.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "commands/commands.h"
#include "commands/rate.h"
#include "core/puzzle_fixture.h"
#include "text/level_text.h"

namespace vellorin::levels {
namespace {

PuzzleMap Map(const std::string& text) {
  LevelText t = ParseLevelText(text, "t.txt");
  EXPECT_TRUE(t.problems.empty()) << (t.problems.empty() ? "" : t.problems[0]);
  PuzzleMap map;
  std::string error;
  if (t.levels.empty() || !t.levels[0].grid) return map;
  EXPECT_TRUE(BuildPuzzleMap(*t.levels[0].grid, StandardTileNames(), map, error)) << error;
  return map;
}

// Two boxes, each one push from home but for the first, which needs two.
const char* kTwoBoxes = "#######\n#@$ . #\n#  $. #\n#######\n";
// The box must go up through the gate the moving wall stands in: one push moves the wall aside
// (3 pushes in all); frozen, the box goes round by the left (4).
const char* kGate = "#########\n#   .   #\n#   &   #\n### $ ###\n  # @ #\n  #####\n";
// The moving wall stands in the only way: frozen, the level cannot be solved.
const char* kLock = " #######\n #  .  #\n #  &  #\n # #$# #\n #  @  #\n #######\n";
// A moving wall off every way: frozen, nothing changes.
const char* kAside = "#######\n#@$ . #\n#   & #\n#######\n";

TEST(Rate, FiguresOfSmallLevelsMatchThoseWorkedOutByHand) {
  struct Case {
    const char* name;
    const char* text;
    int floor, bound, pushes;
    double detour;
    size_t unentered;
    std::vector<FrozenEffect> walls;
    std::vector<int> wall_pushes;
  };
  const Case cases[] = {
      {"two boxes", kTwoBoxes, 10, 3, 3, 0.0, 3, {}, {}},
      {"gate", kGate, 20, 2, 3, 1.0 / 3, 12, {FrozenEffect::kLonger}, {1}},
      {"lock", kLock, 18, 2, 3, 1.0 / 3, 8, {FrozenEffect::kUnsolvable}, {1}},
      {"aside", kAside, 10, 2, 2, 0.0, 5, {FrozenEffect::kNoChange}, {0}},
  };
  SolverOptions limits;
  limits.max_seconds = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PuzzleMap map = Map(c.text);
    const LevelRating r = RateLevel(map, "", limits);
    EXPECT_EQ(r.floor, c.floor);
    EXPECT_EQ(r.bound, c.bound);
    ASSERT_TRUE(r.solved);
    EXPECT_TRUE(r.proven);
    EXPECT_EQ(r.pushes, c.pushes);
    EXPECT_DOUBLE_EQ(r.DetourShare(), c.detour);
    EXPECT_DOUBLE_EQ(r.RunsPerBox(), 1.0);
    EXPECT_EQ(r.unentered.size(), c.unentered);
    ASSERT_EQ(r.walls.size(), c.walls.size());
    for (size_t i = 0; i < c.walls.size(); ++i) {
      EXPECT_EQ(r.walls[i].frozen, c.walls[i]);
      EXPECT_EQ(r.walls[i].pushes, c.wall_pushes[i]);
    }
  }
  // Frozen, the gate's box goes round: one push more.
  EXPECT_EQ(RateLevel(Map(kGate), "", limits).walls[0].frozen_pushes, 4);
}

TEST(Rate, ARunEndsWhenAnotherPieceIsPushed) {
  const PuzzleMap map = Map(kTwoBoxes);
  // First box, second box, first box again: three runs of two boxes.
  SolutionWalk w = WalkSolution(map, "RdRluR");
  EXPECT_TRUE(w.complete);
  EXPECT_EQ(w.pushes, 3);
  EXPECT_EQ(w.box_runs, 3);
  EXPECT_EQ(w.boxes_pushed, 2);
  // The first box all the way, then the second: two runs.
  w = WalkSolution(map, "RRldR");
  EXPECT_EQ(w.box_runs, 2);
  // A move into a wall ends the walk; so does a level left unfinished.
  EXPECT_FALSE(WalkSolution(map, "uRRldR").complete);
  EXPECT_FALSE(WalkSolution(map, "RR").complete);
  // A pushed moving wall interrupts a box's run too.
  const SolutionWalk gate = WalkSolution(Map(kGate), "luuRlddrUU");
  EXPECT_TRUE(gate.complete);
  EXPECT_EQ(gate.wall_pushes, std::vector<int>{1});
  EXPECT_EQ(gate.box_runs, 1);
}

TEST(Rate, AStoredSolutionIsTakenOnlyWhenItHasFewerPushes) {
  SolverOptions limits;
  limits.max_seconds = 10;
  // The detour below takes 5 pushes where 3 do: the solver's solution stays.
  const LevelRating r = RateLevel(Map(kTwoBoxes), "RRRLLldR", limits);
  EXPECT_FALSE(r.stored);
  EXPECT_EQ(r.pushes, 3);
}

TEST(RateCommand, RatesLevelTextAndLevelFilesAndRefusesWhatSolveRefuses) {
  vellorin::test::TempDir dir;
  const std::string text = dir.path() + "/designs.txt";
  std::ofstream(text) << "Title: Gate\n" << kGate << "\n" << kTwoBoxes << "\n"
                      << "; an aim no box can reach\n#####\n#@$ #\n# ###\n#.#\n###\n";
  LevelText parsed = ParseLevelText("Title: Lock\n" + std::string(kLock), "lock.txt");
  const std::string file = dir.path() + "/Lock.vrc";
  WriteLevelFile(*parsed.levels[0].grid, file);
  const std::string refused = dir.path() + "/Refused.txt";
  std::ofstream(refused) << "#####\n#@ .#\n#####\n";

  Arguments args;
  args.operands = {text, file, refused};
  std::ostringstream out, err;
  EXPECT_EQ(RunRate(args, out, err), 1);
  const std::string table = out.str();
  EXPECT_NE(table.find(text + ": level 1 (Gate)"), std::string::npos) << table;
  EXPECT_NE(table.find(text + ": level 1 (Gate): moving wall at column 10, row 10: pushed once; frozen: 1 push "
                              "longer (33 %)"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find(file + ": moving wall at column 11, row 10: pushed once; frozen: unsolvable"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find(text + ": level 3: no solution exists"), std::string::npos) << table;
  EXPECT_EQ(err.str(), refused + ": level 1, line 1, column 1: the level has 0 boxes for 1 aim; it can never be "
                                 "completed\n");

  args.operands = {file};
  args.flags.insert("--json");
  std::ostringstream json, none;
  EXPECT_EQ(RunRate(args, json, none), 0);
  EXPECT_NE(json.str().find("\"bound\": 2, \"solved\": true, \"pushes\": 3"), std::string::npos) << json.str();
  EXPECT_NE(json.str().find("\"moving_walls\": [{\"column\": 11, \"row\": 10, \"pushes\": 1, \"frozen\": "
                            "\"unsolvable\"}]"),
            std::string::npos)
      << json.str();
}

}  // namespace
}  // namespace vellorin::levels
