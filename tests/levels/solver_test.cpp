// The solver on small boards whose answers are known, including the moving-wall rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <set>

#include "replay.h"
#include "solver/assignment.h"
#include "solver/hotspots.h"
#include "solver/packing_order.h"
#include "solver/pair_deadlocks.h"
#include "solver/push_distances.h"
#include "solver/puzzle_map.h"
#include "solver/search.h"
#include "solver/solver.h"
#include "solver/transposition_table.h"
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

PuzzleMap MapOfText(const std::string& text) {
  PuzzleMap map;
  LevelText t = ParseLevelText(text, "fixture");
  if (t.levels.empty() || !t.levels[0].grid) {
    ADD_FAILURE() << "the fixture does not read";
    return map;
  }
  std::string error;
  EXPECT_TRUE(BuildPuzzleMap(*t.levels[0].grid, StandardTileNames(), map, error)) << error;
  return map;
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

// The searches that settle for a solution (greedy by packing order, and the feature search with and
// without the player's regions, counting safe fills out of order, storing advised moves as macros,
// with the hotspot advisor, building one child a turn, with and without macros, moving one piece
// the whole way a move, and keeping the packing order only between near aims): never shorter
// than the optimum, never claimed as the fewest, and the moves (tunnel runs and advised macros
// included) play in the game.
TEST_P(KnownOptimum, SearchesWithoutTheClaimSolveAndPlayInTheGame) {
  struct Mode {
    bool packing, features, regions, safe_fills, macros;
    int hotspots;
    bool moves = false;
    bool journeys = false;
    int near_order = 0;
  };
  for (const Mode mode :
       {Mode{true, false, false, false, false, 0}, Mode{false, true, false, false, false, 0},
        Mode{false, true, true, false, false, 0}, Mode{false, true, true, true, false, 0},
        Mode{false, true, true, false, true, 0}, Mode{false, true, true, false, false, 1},
        Mode{false, true, true, false, false, 2}, Mode{false, true, true, false, false, 0, true},
        Mode{false, true, true, false, true, 0, true}, Mode{false, true, true, false, false, 0, false, true},
        Mode{false, true, true, false, false, 0, false, false, 1}}) {
    SolverOptions options;
    options.packing = mode.packing;
    options.features = mode.features;
    options.regions = mode.regions;
    options.safe_fills = mode.safe_fills;
    options.advice_macros = mode.macros;
    options.hotspots = mode.hotspots;
    options.move_selection = mode.moves;
    options.journeys = mode.journeys;
    options.near_order = mode.near_order;
    const Solved s = SolveText(GetParam().text, options);
    ASSERT_EQ(s.result.status, SolveStatus::kSolved)
        << s.result.reason << (mode.moves ? ", one move a turn" : "") << (mode.journeys ? ", journeys" : "");
    EXPECT_FALSE(s.result.optimal);
    EXPECT_GE(s.result.pushes, GetParam().pushes);
    EXPECT_EQ(test::ReplayInGame(s.grid, s.result.moves), "") << s.result.moves;
  }
}

// The portfolio, in two lanes or three, lets the proof of the fewest pushes finish even when another
// lane has a solution first, so its answers are those of one lane.
TEST_P(KnownOptimum, ThePortfolioKeepsTheProof) {
  const PuzzleMap map = MapOfText(GetParam().text);
  for (int threads : {2, 3}) {
    SolverOptions options;
    options.threads = threads;
    const SolveResult r = SolveStaged(map, options);
    ASSERT_EQ(r.status, SolveStatus::kSolved) << r.reason << ", " << threads << " lanes";
    EXPECT_TRUE(r.optimal) << threads;
    EXPECT_EQ(r.stage, "proof");
    EXPECT_EQ(r.pushes, GetParam().pushes) << r.moves;
    EXPECT_EQ(test::ReplayInGame(*ParseLevelText(GetParam().text, "fixture").levels[0].grid, r.moves), "")
        << r.moves;
  }
}

// With the proof held to one stored position, a later search of the schedule solves the level, and
// the result names it (with its lane when there are two) and when it began.
TEST_P(KnownOptimum, TheScheduleNamesTheSearchThatSolved) {
  const PuzzleMap map = MapOfText(GetParam().text);
  for (int threads : {1, 2}) {
    SolverOptions options;
    options.threads = threads;
    const SolveResult r = SolveStaged(map, options, 1);
    ASSERT_EQ(r.status, SolveStatus::kSolved) << r.reason << ", " << threads << " lanes";
    EXPECT_NE(r.stage, "proof");
    const bool laned = r.stage.rfind("first lane: ", 0) == 0 || r.stage.rfind("second lane: ", 0) == 0;
    EXPECT_EQ(laned, threads == 2) << r.stage;
    EXPECT_GT(r.stage.size(), laned ? std::string("second lane: ").size() : 0) << r.stage;
    EXPECT_GE(r.stage_start, 0.0);
    EXPECT_LE(r.stage_start, r.seconds);
  }
}

// The backward search pulls boxes from the solved position back to the start, ranked by its bound
// or by features (its advised pulls stored position by position or as macros); its pulls reversed
// play in the game. Levels with moving walls or more boxes than aims are left to the others.
TEST_P(KnownOptimum, TheBackwardSearchSolvesWhereItApplies) {
  const PuzzleMap map = MapOfText(GetParam().text);
  SolverOptions options;
  options.backward = true;
  for (double weight : {1.0, 3.0, 0.0, -1.0}) {  // 0: the feature search in reverse; -1: with macros
    options.weight = std::max(weight, 1.0);
    options.features = weight <= 0.0;
    options.advice_macros = weight < 0.0;
    const SolveResult r = Solve(map, options);
    if (!map.moving_walls.empty() || map.boxes.size() != map.aims.size()) {
      EXPECT_EQ(r.status, SolveStatus::kLimitReached);
      EXPECT_NE(r.reason.find("does not apply"), std::string::npos) << r.reason;
      continue;
    }
    ASSERT_EQ(r.status, SolveStatus::kSolved) << r.reason;
    EXPECT_FALSE(r.optimal);
    EXPECT_GE(r.pushes, GetParam().pushes) << r.moves;
    EXPECT_LE(r.lower_bound, GetParam().pushes);
    EXPECT_EQ(test::ReplayInGame(*ParseLevelText(GetParam().text, "fixture").levels[0].grid, r.moves), "")
        << r.moves;
  }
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
        // A box in a tunnel can only go on: the feature search pushes it out of the tunnel in one
        // move, then once more onto the aim.
        Known{"Tunnel", " ###\n #@#\n #$#\n # #\n## ##\n#   #\n# . #\n#####\n", 4},
        // The aim ends a dead-end passage: played backwards, the first pull leaves the aim's cell
        // cut off from the player, and the advised push path crosses the passage's mouth.
        Known{"DeadEnd", "######\n#    #\n# $@ #\n## ###\n #.#\n ###\n", 2},
        // More boxes than aims: one box is left where it stands.
        Known{"SpareBox", "#######\n#@$ .$#\n#  $  #\n#######\n", 2},
        // A shelf of aims entered from both ends (two doors): each pair of boxes fills its half
        // from its own end, the inner aim first.
        Known{"TwoDoors", "##########\n#  ....  #\n#  ####  #\n# $$  $$ #\n#    @   #\n##########\n", 16}),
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

// A box frozen on an aim is a wall for the others. Here the upper box can only be pushed into the
// corner aim, where it freezes, and the lower box could only be pushed down from that corner.
// Journeys are a feature search, asked for alone or with the features. Since only the shortest way
// to each cell is kept, running out of positions proves nothing.
TEST(Solver, JourneysAreAFeatureSearchThatProvesNothing) {
  for (bool features : {false, true}) {
    SolverOptions options;
    options.journeys = true;
    options.features = options.regions = features;
    const Solved s = SolveText("#######\n#.  $ #\n# # # #\n#  $ .#\n#  @  #\n#######\n", options);
    ASSERT_EQ(s.result.status, SolveStatus::kSolved) << s.result.reason;
    EXPECT_FALSE(s.result.optimal);
    EXPECT_EQ(test::ReplayInGame(s.grid, s.result.moves), "") << s.result.moves;
    const Solved lost = SolveText("########\n#. $$ .#\n#  @   #\n########\n", options);
    EXPECT_EQ(lost.result.status, SolveStatus::kLimitReached) << features;
    EXPECT_EQ(lost.result.reason, "the feature search ran out of positions");
  }
}

TEST(Solver, BoxesFrozenOnAimsBlockTheOthersDistances) {
  const PuzzleMap map = MapOfText("######\n#. $@#\n#$####\n#.####\n######\n");
  ASSERT_EQ(map.aims.size(), 2u);
  const int corner = map.aims[0], upper = map.boxes[0], lower = map.boxes[1];  // in cell order
  const PushDistances plain(map);
  EXPECT_EQ(plain.To(1, lower), 1);
  const PushDistances fixed(map, {static_cast<uint16_t>(corner)});
  EXPECT_EQ(fixed.To(1, lower), kFar);
  EXPECT_EQ(fixed.To(0, corner), 0);    // the corner is held by its own box
  EXPECT_EQ(fixed.To(0, upper), kFar);  // and by no other
  const SolveResult r = Solve(map);
  EXPECT_EQ(r.status, SolveStatus::kNoSolution) << r.reason;
}

TEST(Solver, StopsAtItsLimits) {
  const char* text = "##########\n#@       #\n# $ $ $  #\n#  $ $ $ #\n# ...... #\n##########\n";
  const Solved s = SolveText(text, SolverOptions{10, 60.0, 1.0});
  EXPECT_EQ(s.result.status, SolveStatus::kLimitReached);
  EXPECT_EQ(s.result.reason, "state limit reached");
}

// An order to stop, given from outside, ends a single search, the staged searches and the lanes
// of the portfolio, two or three (here it is given before they start).
TEST(Solver, StopsWhenTold) {
  const PuzzleMap map = MapOfText("##########\n#@       #\n# $ $ $  #\n#  $ $ $ #\n# ...... #\n##########\n");
  const std::atomic<bool> stop{true};
  SolverOptions options;
  options.stop = &stop;
  for (int threads : {1, 2, 3}) {
    options.threads = threads;
    for (const SolveResult& r : {Solve(map, options), SolveStaged(map, options)}) {
      EXPECT_EQ(r.status, SolveStatus::kLimitReached) << threads;
      EXPECT_EQ(r.reason, "stopped") << threads;
    }
  }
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

// The deadlock checks along a line of play. Pushing the left box up to the top row closes off the
// aim between the two boxes there: each can only slide along the wall onto that one aim, so the
// position is lost, though neither box is frozen. A solution never trips a check.
TEST(Solver, CorralDeadlockIsFoundAndSolutionsPass) {
  const char* text =
      "########\n"
      "#  .$  #\n"
      "#  #   #\n"
      "# $    #\n"
      "#  @ . #\n"
      "########\n";
  const PuzzleMap map = MapOfText(text);
  ASSERT_FALSE(map.aims.empty());
  const LostPosition lost = FirstLostPush(map, "luU");
  EXPECT_EQ(lost.push, 2);
  EXPECT_EQ(lost.check, "corral");
  EXPECT_EQ(FirstLostPush(map, "lu").push, 0);  // one push up: the box can still come down
  const SolveResult r = Solve(map);
  ASSERT_EQ(r.status, SolveStatus::kSolved) << r.reason;
  EXPECT_EQ(FirstLostPush(map, r.moves).push, 0) << r.moves;
  // The right box pushed along the top row into the corner: a dead square, at the second push.
  const LostPosition corner = FirstLostPush(map, "lluuurrRR");
  EXPECT_EQ(corner.push, 2);
  EXPECT_EQ(corner.check, "dead square");
}

// Whether boxes on `a` and `b`, the player on `player`, can both be brought onto `targets` by
// pushes (or by pulls): a plain breadth-first search over the player's steps, for the tests.
bool TwoBoxesReach(const PuzzleMap& map, int a, int b, int player, const std::vector<MapCell>& targets,
                   bool pulls) {
  auto key = [](int x, int y, int p) {
    return (static_cast<int64_t>(std::min(x, y)) * kMapCells + std::max(x, y)) * kMapCells + p;
  };
  auto on = [&](int c) { return std::find(targets.begin(), targets.end(), c) != targets.end(); };
  std::set<int64_t> seen{key(a, b, player)};
  std::vector<std::array<int, 3>> queue{{a, b, player}};
  for (size_t head = 0; head < queue.size(); ++head) {
    const auto [x, y, p] = queue[head];
    if (on(x) && on(y)) return true;
    for (int off : kDirOffset) {
      const int step = p + off;
      if (!map.open[static_cast<size_t>(step)]) continue;
      int nx = x, ny = y;
      const bool into_box = step == x || step == y;
      if (into_box && pulls) continue;
      if (into_box) {  // a push
        const int to = step + off;
        if (!map.open[static_cast<size_t>(to)] || to == x || to == y) continue;
        (step == x ? nx : ny) = to;
      } else if (pulls && (p - off == x || p - off == y)) {  // a step may pull the box behind
        std::array<int, 3> pulled{p - off == x ? p : x, p - off == y ? p : y, step};
        if (seen.insert(key(pulled[0], pulled[1], step)).second) queue.push_back(pulled);
      }
      if (seen.insert(key(nx, ny, step)).second) queue.push_back({nx, ny, step});
    }
  }
  return false;
}

// The two-box tables against searches of each case, on a board with two aims: for every pair of
// cells the boxes may stand on and every place of the player, the table calls the position lost
// exactly when it is. The forward table is checked against the solver (without the table) and a
// plain search of the player's steps; the backward search's table, whose boxes are pulled back
// onto two start cells, against the plain search by pulls. The pocket at the bottom left holds the
// player in where a box stands in its mouth, so some pairs are lost for one area and not another.
TEST(Solver, TwoBoxTablesAgreeWithASearchOfEachCase) {
  const PuzzleMap level = MapOfText(
      "#######\n"
      "#.  # #\n"
      "#  $ $#\n"
      "##  . #\n"
      " #@####\n"
      " ###\n");
  ASSERT_EQ(level.aims.size(), 2u);
  std::vector<int> cells;
  for (int c = 0; c < kMapCells; ++c)
    if (level.open[static_cast<size_t>(c)]) cells.push_back(c);
  SolverOptions plain;
  plain.pair_deadlocks = false;
  for (const bool pulls : {false, true}) {
    const std::vector<MapCell>& targets = pulls ? level.boxes : level.aims;
    const PairDeadlocks table(level, targets, pulls);
    int lost = 0, depends = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
      for (size_t j = i + 1; j < cells.size(); ++j) {
        int lost_here = 0, places = 0;
        for (int player : cells) {
          if (player == cells[i] || player == cells[j]) continue;
          const bool reaches = TwoBoxesReach(level, cells[i], cells[j], player, targets, pulls);
          EXPECT_EQ(table.Lost(cells[i], cells[j], player), !reaches)
              << (pulls ? "pulls" : "pushes") << ": boxes " << cells[i] << " and " << cells[j] << ", player "
              << player;
          EXPECT_EQ(table.Lost(cells[j], cells[i], player), !reaches);
          if (!pulls) {
            PuzzleMap map = level;
            map.boxes = {static_cast<MapCell>(cells[i]), static_cast<MapCell>(cells[j])};
            map.player = player;
            const SolveResult r = Solve(map, plain);
            EXPECT_EQ(r.status, reaches ? SolveStatus::kSolved : SolveStatus::kNoSolution) << r.reason;
          }
          lost_here += !reaches;
          ++places;
        }
        lost += lost_here == places;
        depends += lost_here > 0 && lost_here < places;
      }
    }
    EXPECT_EQ(table.LostPairs(), lost);
    EXPECT_GT(lost, 0);
    EXPECT_GT(depends, 0);
  }
  EXPECT_EQ(PairDeadlocks(level).LostPairs(), PairDeadlocks(level, level.aims, false).LostPairs());
}

// Pushing the box in the gap up first shuts the player out of the right-hand side, where the other
// box must go down onto its aim and from where the first must then be pushed left along the top
// row: no box is frozen, each still reaches an aim, and the side closed off opens again as the other
// box moves (so the corral check lets it pass), but the two together are lost. The fewest pushes
// are the same with the table and without it, and the solution trips no check.
TEST(Solver, TwoBoxDeadlockIsFoundAndSolutionsPass) {
  const PuzzleMap map = MapOfText(
      "########\n"
      "#.     #\n"
      "# ##$# #\n"
      "#  @ $ #\n"
      "##### .#\n"
      "    ####\n");
  const LostPosition lost = FirstLostPush(map, "ru");
  EXPECT_EQ(lost.push, 1);
  EXPECT_EQ(lost.check, "two boxes");
  SolverOptions plain;
  plain.pair_deadlocks = false;
  const SolveResult with = Solve(map), without = Solve(map, plain);
  ASSERT_EQ(with.status, SolveStatus::kSolved) << with.reason;
  ASSERT_EQ(without.status, SolveStatus::kSolved) << without.reason;
  EXPECT_EQ(with.pushes, 6);
  EXPECT_EQ(without.pushes, 6);
  EXPECT_EQ(FirstLostPush(map, with.moves).push, 0) << with.moves;
}

// A group of aims has as many doors as open cells beside it that the player reaches with the aims
// as walls (boxes taken away): a pocket has one, a shelf open at both ends two.
TEST(Solver, PackingOrderCountsTheDoorsOfEachGroup) {
  const struct {
    const char* text;
    int doors;
  } cases[] = {
      {"######\n"
       "#..  #\n"
       "###$ #\n"
       "  #@$#\n"
       "  ####\n",
       1},
      {"#######\n"
       "# ... #\n"
       "# ### #\n"
       "#$$$ @#\n"
       "#     #\n"
       "#######\n",
       2},
  };
  for (const auto& c : cases) {
    const PackingOrder order = ComputePackingOrder(MapOfText(c.text));
    ASSERT_EQ(order.groups, 1) << c.text;
    EXPECT_EQ(order.doors, std::vector<int>{c.doors}) << c.text;
  }
}

// A goal room whose aims must be filled from the back: pushing the first box onto the nearest aim
// would wall the others in. The packing order says so, and every search solves it (the backward
// search empties the room from the front instead).
TEST(Solver, GoalRoomIsPackedFromTheBack) {
  const char* text =
      "##########\n"
      "#...     #\n"
      "#...$ $  #\n"
      "####  $  #\n"
      "   # $$  #\n"
      "   #  $ @#\n"
      "   #     #\n"
      "   #######\n";
  const PuzzleMap map = MapOfText(text);
  ASSERT_FALSE(map.aims.empty());
  const PackingOrder order = ComputePackingOrder(map);
  ASSERT_EQ(order.rank.size(), 6u);
  EXPECT_EQ(order.groups, 1);
  // The aims are in row order: the back column (x of the first aim) is filled before the front one.
  auto rank_at = [&](int dx, int dy) {
    for (size_t a = 0; a < map.aims.size(); ++a)
      if (map.aims[a] == map.aims[0] + dx + dy * kMapSide) return order.rank[a];
    return -1;
  };
  for (int dy : {0, 1}) {
    EXPECT_LT(rank_at(0, dy), rank_at(1, dy));
    EXPECT_LT(rank_at(1, dy), rank_at(2, dy));
  }
  for (int mode : {0, 1, 2, 3}) {  // weighted A*, greedy by packing order, backward, backward features
    SolverOptions options;
    options.packing = mode == 1;
    options.backward = mode >= 2;
    options.features = mode == 3;
    options.weight = mode == 1 ? 1.0 : 2.0;
    const Solved s = SolveText(text, options);
    ASSERT_EQ(s.result.status, SolveStatus::kSolved) << s.result.reason;
    EXPECT_EQ(test::ReplayInGame(s.grid, s.result.moves), "") << s.result.moves;
  }
  std::vector<char> filled(6, 0);
  EXPECT_EQ(PackedAims(order, filled), 0);
  filled[2] = 1;  // the front aim of the top row alone is out of order
  EXPECT_EQ(PackedAims(order, filled), 0);
  filled = {1, 0, 0, 1, 0, 0};  // the back column
  EXPECT_EQ(PackedAims(order, filled), 2);
}

// A box stands on a hotspot when another box's way to the aims leads through its cell. In the
// corridor the right-hand box holds up the left one, not the other way round; on the aim it holds
// up nothing that counts. A box that only narrows another's choice of aims is in its way too.
TEST(Solver, HotspotsAreBoxesInAnotherBoxsWay) {
  const PuzzleMap corridor = MapOfText("#########\n#@ $ $ .#\n#########\n");
  ASSERT_EQ(corridor.boxes.size(), 2u);  // the left box, then the right one
  const HotspotTable table(corridor);
  EXPECT_TRUE(table.Blocks(corridor.boxes[1], corridor.boxes[0]));
  EXPECT_FALSE(table.Blocks(corridor.boxes[0], corridor.boxes[1]));
  EXPECT_EQ(table.Count(corridor.boxes.data(), 2), 1);
  const std::vector<uint16_t> packed = {corridor.boxes[0], corridor.aims[0]};
  EXPECT_EQ(table.Count(packed.data(), 2), 0);

  // With an aim at each end, each box keeps one aim when the other stands in the way, yet each is
  // in the other's way.
  const PuzzleMap ends = MapOfText("#########\n#.@$ $ .#\n#########\n");
  const HotspotTable ends_table(ends);
  EXPECT_TRUE(ends_table.Blocks(ends.boxes[0], ends.boxes[1]));
  EXPECT_TRUE(ends_table.Blocks(ends.boxes[1], ends.boxes[0]));
  EXPECT_EQ(ends_table.Count(ends.boxes.data(), 2), 2);
}

// Played backwards the start cells are filled like aims: the box that a push takes out of the
// crowd most easily leaves first going forwards, so its cell is the last one the backward search
// fills. Here the right-hand box gets out (down, then right) in three pushes, the left one needs four.
TEST(Solver, StartOrderBringsTheFirstBoxOutBackLast) {
  const char* text =
      "#########\n"
      "#       #\n"
      "#@  $$ .#\n"
      "#      .#\n"
      "#########\n";
  const PuzzleMap map = MapOfText(text);
  ASSERT_EQ(map.boxes.size(), 2u);  // in row order: the left box, then the right one
  const PackingOrder order = ComputeStartOrder(map);
  EXPECT_EQ(order.groups, 1);
  EXPECT_LT(order.rank[0], order.rank[1]);
  SolverOptions options;
  options.backward = true;
  options.features = true;
  const Solved s = SolveText(text, options);
  ASSERT_EQ(s.result.status, SolveStatus::kSolved) << s.result.reason;
  EXPECT_EQ(test::ReplayInGame(s.grid, s.result.moves), "") << s.result.moves;
}

// An aim whose box could be pulled off only into a pocket no box can reach from where the boxes
// start: the box for it must come through the aim below, so that aim is filled later, not first.
TEST(Solver, PackingOrderLeadsBackToWhereTheBoxesStart) {
  const char* text =
      "#######\n"
      "#  @  #\n"
      "# # # #\n"
      "# #.# #\n"
      "#  .  #\n"
      "#  $  #\n"
      "#  $  #\n"
      "#     #\n"
      "#######\n";
  const PuzzleMap map = MapOfText(text);
  ASSERT_EQ(map.aims.size(), 2u);  // in row order: the pocket's aim, then the one below it
  const PackingOrder order = ComputePackingOrder(map);
  EXPECT_LT(order.rank[0], order.rank[1]);
  SolverOptions options;
  options.features = true;
  const Solved s = SolveText(text, options);
  ASSERT_EQ(s.result.status, SolveStatus::kSolved) << s.result.reason;
  EXPECT_EQ(test::ReplayInGame(s.grid, s.result.moves), "") << s.result.moves;
}

// The best total of rows x cols `cost` (rows <= cols) by trying every permutation of the columns:
// every injection of the rows shows up as the first `rows` entries of one.
int32_t BestByPermutations(const std::vector<int32_t>& cost, int rows, int cols) {
  std::vector<int> p(static_cast<size_t>(cols));
  for (int j = 0; j < cols; ++j) p[static_cast<size_t>(j)] = j;
  int64_t best = -1;
  do {
    int64_t sum = 0;
    bool ok = true;
    for (int i = 0; i < rows; ++i) {
      const int32_t c = cost[static_cast<size_t>(i * cols + p[static_cast<size_t>(i)])];
      ok = ok && c < kUnreachableCost;
      sum += c;
    }
    if (ok && (best < 0 || sum < best)) best = sum;
  } while (std::next_permutation(p.begin(), p.end()));
  return best < 0 ? kNoAssignment : static_cast<int32_t>(best);
}

// Small pseudo-random numbers below `n`, the same on every run.
struct Lcg {
  uint32_t seed;
  uint32_t operator()(uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  }
};

// The matching bound repaired after one box moved equals the matching computed afresh, and both
// equal the best of every permutation (unreachable pairs included).
TEST(Assignment, RepairMatchesAFreshOptimum) {
  Lcg next{12345};
  auto cost_value = [&] { return next(6) == 0 ? kUnreachableCost : static_cast<int32_t>(next(12)); };
  AssignmentScratch scratch;
  for (int round = 0; round < 3000; ++round) {
    const int n = 1 + static_cast<int>(next(6));
    std::vector<int32_t> cost(static_cast<size_t>(n * n));
    for (int32_t& c : cost) c = cost_value();
    const int32_t fresh = MinAssignment(cost, n, n, scratch);
    ASSERT_EQ(fresh, BestByPermutations(cost, n, n)) << "round " << round;
    if (fresh >= kNoAssignment) continue;
    const int col = static_cast<int>(next(static_cast<uint32_t>(n)));
    for (int i = 0; i < n; ++i) cost[static_cast<size_t>(i * n + col)] = cost_value();
    ASSERT_EQ(ReassignColumn(cost, n, col, scratch), BestByPermutations(cost, n, n)) << "round " << round;
  }
}

// With more columns than rows (more boxes than aims) the optimum leaves columns free, and an
// augmenting path may end at any of them.
TEST(Assignment, SpareColumnsMatchTheBestInjection) {
  Lcg next{777};
  AssignmentScratch scratch;
  for (int round = 0; round < 2000; ++round) {
    const int rows = 1 + static_cast<int>(next(4)), cols = rows + 1 + static_cast<int>(next(3));
    std::vector<int32_t> cost(static_cast<size_t>(rows * cols));
    for (int32_t& c : cost) c = next(6) == 0 ? kUnreachableCost : static_cast<int32_t>(next(8));
    ASSERT_EQ(MinAssignment(cost, rows, cols, scratch), BestByPermutations(cost, rows, cols))
        << "round " << round;
  }
}

// The areas after a move, worked out from the parent's, against a fresh count: every box moved one
// cell every way, the player behind it (as after a push) or beyond it (as after a pull).
TEST(Regions, TheCountAfterAMoveMatchesAFreshCount) {
  const char* boards[] = {
      "#######\n"
      "#  #  #\n"
      "# $ $ #\n"
      "#$ @ $#\n"
      "## $ ##\n"
      "#.$ $.#\n"
      "#.....#\n"
      "#######\n",
      "########\n"
      "#   #  #\n"
      "# $$ $ #\n"
      "## # # #\n"
      "#  $@$ #\n"
      "# # $ ##\n"
      "#.. ...#\n"
      "########\n",
  };
  using solver::kBoxPiece;
  using solver::kClosed;
  using solver::kEmpty;
  for (const char* board : boards) {
    const PuzzleMap map = MapOfText(board);
    std::array<uint8_t, kMapCells> occ{};
    std::vector<int> open_cells;
    for (int c = 0; c < kMapCells; ++c) {
      occ[static_cast<size_t>(c)] = map.open[static_cast<size_t>(c)] ? kEmpty : kClosed;
      if (map.open[static_cast<size_t>(c)]) open_cells.push_back(c);
    }
    for (MapCell b : map.boxes) occ[b] = kBoxPiece;
    std::vector<uint32_t> reach(kMapCells, 0);
    std::vector<int> queue(kMapCells);
    uint32_t stamp = 1;
    solver::FloodArea(occ.data(), map.player, reach.data(), stamp, queue.data());
    solver::RegionCount count, fresh;
    const int parent = count.Parent(occ, open_cells, reach, stamp);
    EXPECT_EQ(parent, fresh(occ, open_cells, reach, stamp));
    int moves = 0;
    for (MapCell from : map.boxes) {
      for (int off : kDirOffset) {
        const int to = from + off;
        if (occ[static_cast<size_t>(to)] != kEmpty) continue;
        occ[from] = kEmpty;
        occ[static_cast<size_t>(to)] = kBoxPiece;
        for (const int player : {static_cast<int>(from), to + off}) {
          if (occ[static_cast<size_t>(player)] != kEmpty) continue;
          solver::FloodArea(occ.data(), player, reach.data(), ++stamp, queue.data());
          EXPECT_EQ(count.Child(occ, from, to, reach, stamp), fresh(occ, open_cells, reach, stamp))
              << "box " << from << " to " << to << ", player " << player;
          ++moves;
        }
        occ[static_cast<size_t>(to)] = kEmpty;
        occ[from] = kBoxPiece;
      }
    }
    EXPECT_GT(moves, 10);
  }
}

// Stored positions are found again after the index has grown many times, positions that differ only
// in the player's cell or in which piece is a box are told apart, and a move's key is the key of the
// moved position.
TEST(TranspositionTable, FindsEveryPositionAndTellsThemApart) {
  solver::TranspositionTable table(4, 2);  // the player, two boxes, a moving wall
  std::vector<std::array<uint16_t, 4>> stored;
  for (uint16_t a = 20; a < 300; ++a)
    for (uint16_t b = a + 1; b < a + 181; ++b)
      for (uint16_t player : {uint16_t{5}, uint16_t{6}})
        stored.push_back({player, a, b, static_cast<uint16_t>(b + 1)});
  stored.push_back({5, 40, 60, 50});  // the same cells, a box and the wall trading places
  stored.push_back({5, 50, 60, 40});
  solver::TranspositionTable::Place place;
  for (size_t i = 0; i < stored.size(); ++i) {
    ASSERT_LT(table.Find(stored[i].data(), place), 0) << i;
    EXPECT_EQ(table.Add(stored[i].data(), solver::Node{}, place), static_cast<int32_t>(i));
  }
  ASSERT_GT(stored.size(), size_t{70000});  // past two doublings of the first index
  for (size_t i = 0; i < stored.size(); ++i)
    EXPECT_EQ(table.Find(stored[i].data(), place), static_cast<int32_t>(i));
  const std::array<uint16_t, 4> missing{7, 30, 31, 32};  // no position has the player there
  EXPECT_LT(table.Find(missing.data(), place), 0);
  std::array<uint16_t, 4> moved = stored[0];
  const uint64_t key =
      solver::TranspositionTable::Moved(table.PiecesKey(moved.data()), moved[3], moved[3] + 22, true);
  moved[3] = static_cast<uint16_t>(moved[3] + 22);
  EXPECT_EQ(key, table.PiecesKey(moved.data()));
}

}  // namespace
}  // namespace vellorin::levels
