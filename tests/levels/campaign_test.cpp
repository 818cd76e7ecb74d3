// The shipped campaign: every numbered level is solved and the solution is played through the game's
// own rules; the campaign check passes; the early levels are solved with the fewest pushes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "check/level_check.h"
#include "replay.h"
#include "solver/puzzle_map.h"
#include "solver/solver.h"

namespace vellorin::levels {
namespace {

constexpr int kShippedLevels = 30;
constexpr int kOptimalUpTo = 18;  // levels solved with the fewest pushes

std::string LevelPath(int n) {
  return std::string(VELLORIN_LEVELS_DIR) + "/Level" + std::to_string(n) + ".vrl";
}

class ShippedLevel : public testing::TestWithParam<int> {};

TEST_P(ShippedLevel, SolutionCompletesTheLevelInTheGame) {
  const int n = GetParam();
  const LevelGrid grid = ReadLevelFile(LevelPath(n));
  PuzzleMap map;
  std::string error;
  ASSERT_TRUE(BuildPuzzleMap(grid, StandardTileNames(), map, error)) << error;
  SolverOptions options;
  options.max_seconds = 100;
  // The early levels must be solved exactly; the later ones only need a solution.
  options.weight = n <= kOptimalUpTo ? 1.0 : 2.0;
  const SolveResult r = Solve(map, options);
  ASSERT_EQ(r.status, SolveStatus::kSolved) << "Level" << n << ": " << r.reason;
  EXPECT_EQ(r.optimal, n <= kOptimalUpTo);
  EXPECT_EQ(test::ReplayInGame(grid, r.moves), "") << "Level" << n << ": " << r.moves;
  RecordProperty("pushes", r.pushes);
  RecordProperty("states", static_cast<int>(r.stored));
}

INSTANTIATE_TEST_SUITE_P(Campaign, ShippedLevel, testing::Range(1, kShippedLevels + 1),
                         [](const testing::TestParamInfo<int>& info) {
                           return "Level" + std::to_string(info.param);
                         });

TEST(Campaign, HasThirtyLevelsWithoutGaps) {
  const std::vector<int> numbers = NumberedLevels(VELLORIN_LEVELS_DIR);
  ASSERT_EQ(numbers.size(), static_cast<size_t>(kShippedLevels));
  EXPECT_EQ(numbers.front(), 1);
  EXPECT_EQ(numbers.back(), kShippedLevels);
}

TEST(Campaign, CheckFindsNoProblemBesidesSolvability) {
  // The solving is covered level by level above; here every other rule of the check runs.
  SolverOptions quick;
  quick.weight = 3.0;
  int checked = 0;
  const std::vector<std::string> problems = CheckCampaign(VELLORIN_LEVELS_DIR, quick, &checked);
  EXPECT_EQ(checked, kShippedLevels);
  for (const std::string& p : problems) ADD_FAILURE() << p;
}

TEST(Campaign, CheckReportsGapsAndBrokenLevels) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("vellorin-check-" + std::to_string(::getpid()));
  fs::create_directories(dir);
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
