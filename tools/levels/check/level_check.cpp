#include "check/level_check.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <set>

#include "solver/puzzle_map.h"

namespace vellorin::levels {
namespace fs = std::filesystem;

std::vector<std::string> CheckLevel(const LevelGrid& grid, const SolverOptions& limits,
                                    SolveResult* solution) {
  std::vector<std::string> problems;
  int players = 0, boxes = 0, aims = 0;
  for (int32_t v : grid.cells) {
    players += v == kTilePlayer;
    boxes += v == kTileBox;
    aims += v == kTileAim;
  }
  if (players != 1)
    problems.push_back("the level has " + std::to_string(players) + " players; it needs exactly one");
  if (boxes < aims)
    problems.push_back("the level has " + std::to_string(boxes) + " boxes for " + std::to_string(aims) +
                       " aims");

  PuzzleMap map;
  std::string error;
  if (!BuildPuzzleMap(grid, StandardTileNames(), map, error)) {
    problems.push_back(error);
    return problems;
  }
  if (map.player >= 0) {
    // Every cell the player could ever enter: open ground, wherever the pieces stand.
    std::vector<bool> seen(kMapCells, false);
    std::vector<int> queue{map.player};
    seen[static_cast<size_t>(map.player)] = true;
    bool edge = false;
    for (size_t head = 0; head < queue.size(); ++head) {
      const int c = queue[head];
      const int x = MapX(c), y = MapY(c);
      if (x == 1 || y == 1 || x == kSide || y == kSide) edge = true;
      for (int off : kDirOffset) {
        const int n = c + off;
        if (seen[static_cast<size_t>(n)] || !map.open[static_cast<size_t>(n)]) continue;
        seen[static_cast<size_t>(n)] = true;
        queue.push_back(n);
      }
    }
    if (edge) problems.push_back("the player can reach the board's edge: the walls do not close the level");
  }
  if (players == 1 && boxes >= aims) {
    // A weight above 1 asks for any solution, fast; otherwise the fewest pushes are tried first.
    SolveResult r = limits.weight > 1 ? Solve(map, limits) : SolveStaged(map, limits, 200'000);
    if (r.status == SolveStatus::kNoSolution) problems.push_back("the level cannot be solved: " + r.reason);
    if (r.status == SolveStatus::kLimitReached)
      problems.push_back("no solution was found within the solver's limits (" + r.reason + ")");
    if (solution) *solution = r;
  }
  return problems;
}

std::vector<int> NumberedLevels(const std::string& dir) {
  std::vector<int> numbers;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
    if (!e.is_regular_file(ec)) continue;
    std::string name = e.path().filename().string();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name.size() < 10 || name.rfind("level", 0) != 0 || name.substr(name.size() - 4) != ".vrl") continue;
    const std::string digits = name.substr(5, name.size() - 9);
    if (digits.empty() || digits.size() > 6 || digits[0] == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
      continue;
    numbers.push_back(std::stoi(digits));
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

std::vector<std::string> CheckCampaign(const std::string& dir, const SolverOptions& limits, int* checked) {
  std::vector<std::string> problems;
  const std::vector<int> numbers = NumberedLevels(dir);
  const std::set<int> present(numbers.begin(), numbers.end());
  int n = 1;
  for (; present.count(n); ++n) {
    const std::string name = "Level" + std::to_string(n) + ".vrl";
    LevelGrid grid;
    try {
      grid = ReadLevelFile((fs::path(dir) / name).string());
    } catch (const std::exception& e) {
      problems.push_back(name + ": " + e.what());
      continue;
    }
    for (const std::string& p : CheckLevel(grid, limits)) problems.push_back(name + ": " + p);
  }
  if (checked) *checked = n - 1;
  if (n == 1) problems.push_back("Level1.vrl: missing: the campaign starts with it");
  for (int k : numbers)
    if (k > n)
      problems.push_back("Level" + std::to_string(k) + ".vrl: lies beyond the first missing number (Level" +
                         std::to_string(n) + ".vrl), so the campaign never reaches it");
  return problems;
}

}  // namespace vellorin::levels
