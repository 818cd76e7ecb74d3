// The shipped campaign: every numbered level comes from the campaign's texts with a stored solution,
// and that solution is played through the game's own rules; the early levels are solved again with
// the fewest pushes, which the stored solutions match; the campaign check passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "check/level_check.h"
#include "../scratch_dir.h"
#include "replay.h"
#include "solver/puzzle_map.h"
#include "solver/solver.h"
#include "text/level_text.h"

namespace vellorin::levels {
namespace {
namespace fs = std::filesystem;

constexpr int kShippedLevels = 50;
constexpr int kOptimalUpTo = 18;  // levels the solver proves in the test with the fewest pushes

std::string LevelPath(int n) {
  return std::string(VELLORIN_LEVELS_DIR) + "/Level" + std::to_string(n) + ".vrl";
}

// The campaign's levels from its texts, in the order the build imports them (name order).
const std::vector<TextLevel>& Sources() {
  static const std::vector<TextLevel> levels = [] {
    std::vector<fs::path> texts;
    for (const fs::directory_entry& e : fs::directory_iterator(VELLORIN_CAMPAIGN_DIR))
      if (e.path().extension() == ".txt") texts.push_back(e.path());
    std::sort(texts.begin(), texts.end());
    std::vector<TextLevel> all;
    for (const fs::path& p : texts) {
      std::ifstream in(p, std::ios::binary);
      std::ostringstream s;
      s << in.rdbuf();
      LevelText t = ParseLevelText(s.str(), p.filename().string());
      for (const std::string& problem : t.problems) ADD_FAILURE() << problem;
      for (TextLevel& l : t.levels) all.push_back(std::move(l));
    }
    return all;
  }();
  return levels;
}

int Pushes(const std::string& moves) {
  return static_cast<int>(
      std::count_if(moves.begin(), moves.end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
}

class ShippedLevel : public testing::TestWithParam<int> {};

TEST_P(ShippedLevel, StoredSolutionCompletesTheLevelInTheGame) {
  const int n = GetParam();
  ASSERT_GE(Sources().size(), static_cast<size_t>(n));
  const TextLevel& source = Sources()[static_cast<size_t>(n - 1)];
  ASSERT_TRUE(source.grid.has_value());
  const LevelGrid grid = ReadLevelFile(LevelPath(n));
  EXPECT_EQ(grid, *source.grid) << "Level" << n << " is not \"" << source.title << "\" of the texts";
  ASSERT_FALSE(source.solution.empty())
      << "Level" << n << " (\"" << source.title << "\") has no stored solution";
  EXPECT_EQ(test::ReplayInGame(grid, source.solution), "") << "Level" << n << " (\"" << source.title << "\")";
  // The solver's deadlock checks never call a position on the way to a solution lost.
  PuzzleMap map;
  std::string error;
  ASSERT_TRUE(BuildPuzzleMap(grid, StandardTileNames(), map, error)) << error;
  const LostPosition lost = FirstLostPush(map, source.solution);
  EXPECT_EQ(lost.push, 0) << "Level" << n << ": push " << lost.push << " called lost (" << lost.check << ")";
  RecordProperty("pushes", Pushes(source.solution));
  RecordProperty("moves", static_cast<int>(source.solution.size()));
}

INSTANTIATE_TEST_SUITE_P(Campaign, ShippedLevel, testing::Range(1, kShippedLevels + 1),
                         [](const testing::TestParamInfo<int>& info) {
                           return "Level" + std::to_string(info.param);
                         });

// The solver proves the later levels in the bench (`solver_bench`), too slowly for the tests.
class EarlyLevel : public testing::TestWithParam<int> {};

TEST_P(EarlyLevel, IsSolvedWithTheFewestPushesTheStoredSolutionMatches) {
  const int n = GetParam();
  const LevelGrid grid = ReadLevelFile(LevelPath(n));
  PuzzleMap map;
  std::string error;
  ASSERT_TRUE(BuildPuzzleMap(grid, StandardTileNames(), map, error)) << error;
  SolverOptions options;
  options.max_seconds = 100;
  const SolveResult r = Solve(map, options);
  ASSERT_EQ(r.status, SolveStatus::kSolved) << "Level" << n << ": " << r.reason;
  EXPECT_TRUE(r.optimal);
  EXPECT_EQ(test::ReplayInGame(grid, r.moves), "") << "Level" << n << ": " << r.moves;
  EXPECT_EQ(r.pushes, Pushes(Sources()[static_cast<size_t>(n - 1)].solution)) << "Level" << n;
}

INSTANTIATE_TEST_SUITE_P(Campaign, EarlyLevel, testing::Range(1, kOptimalUpTo + 1),
                         [](const testing::TestParamInfo<int>& info) {
                           return "Level" + std::to_string(info.param);
                         });

TEST(Campaign, HasFiftyLevelsWithoutGapsFromItsTexts) {
  const std::vector<int> numbers = NumberedLevels(VELLORIN_LEVELS_DIR);
  ASSERT_EQ(numbers.size(), static_cast<size_t>(kShippedLevels));
  EXPECT_EQ(numbers.front(), 1);
  EXPECT_EQ(numbers.back(), kShippedLevels);
  EXPECT_EQ(Sources().size(), static_cast<size_t>(kShippedLevels));
}

// Depth comes from how the boxes interact, not from their number: past the rooms, 4 to 16.
TEST(Campaign, LaterLevelsHoldFourToSixteenBoxes) {
  for (int n = kOptimalUpTo + 1; n <= kShippedLevels; ++n) {
    const LevelGrid grid = ReadLevelFile(LevelPath(n));
    const auto boxes = std::count(grid.cells.begin(), grid.cells.end(), kTileBox);
    EXPECT_GE(boxes, 4) << "Level" << n;
    EXPECT_LE(boxes, 16) << "Level" << n;
  }
}

TEST(Campaign, CheckFindsNoProblemBesidesSolvability) {
  // The solving is covered level by level above; here every other rule of the check runs.
  int checked = 0;
  const std::vector<std::string> problems =
      CheckCampaign(VELLORIN_LEVELS_DIR, SolverOptions{}, &checked, false);
  EXPECT_EQ(checked, kShippedLevels);
  for (const std::string& p : problems) ADD_FAILURE() << p;
}

TEST(Campaign, CheckReportsGapsAndBrokenLevels) {
  const fs::path dir = ::test::MakeScratchDir("vellorin-check-");
  fs::copy_file(LevelPath(1), dir / "Level1.vrl");
  LevelGrid two = ReadLevelFile(LevelPath(2));
  for (int32_t& v : two.cells)
    if (v == kTileBox) v = kTileFloor;  // no boxes left for the aims
  WriteLevelFile(two, (dir / "Level2.vrl").string());
  fs::copy_file(LevelPath(3), dir / "Level4.vrl");  // 3 is missing
  int checked = 0;
  const std::vector<std::string> problems = CheckCampaign(dir.string(), SolverOptions{}, &checked);
  fs::remove_all(dir);
  EXPECT_EQ(checked, 2);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].rfind("Level2.vrl: the level has 0 boxes for ", 0), 0u) << problems[0];
  EXPECT_EQ(
      problems[1],
      "Level4.vrl: lies beyond the first missing number (Level3.vrl), so the campaign never reaches it");
}

}  // namespace
}  // namespace vellorin::levels
