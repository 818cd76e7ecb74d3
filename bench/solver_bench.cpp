// Figures for the level solver over the shipped campaign: for every numbered level the pushes of the
// solution found, whether they are the fewest, the states stored and the time; then the totals.
// Usage: solver_bench [LEVELS_DIR] [--optimal-up-to N]   (default N 18, as the campaign tests)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "check/level_check.h"
#include "solver/puzzle_map.h"
#include "solver/solver.h"

using namespace vellorin::levels;

int main(int argc, char** argv) {
  std::string dir = VELLORIN_LEVELS_DIR;
  int optimal_up_to = 18;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--optimal-up-to") == 0 && i + 1 < argc) {
      optimal_up_to = std::atoi(argv[++i]);
    } else {
      dir = argv[i];
    }
  }
  const std::vector<int> numbers = NumberedLevels(dir);
  std::printf("%-6s %6s %6s %8s %10s %10s %9s %12s\n", "level", "boxes", "pushes", "fewest", "expanded",
              "stored", "seconds", "states/s");
  int solved = 0;
  int64_t total_expanded = 0, total_stored = 0;
  double total_seconds = 0;
  for (int n : numbers) {
    const LevelGrid grid = ReadLevelFile(dir + "/Level" + std::to_string(n) + ".vrl");
    PuzzleMap map;
    std::string error;
    if (!BuildPuzzleMap(grid, StandardTileNames(), map, error)) {
      std::printf("Level%d: %s\n", n, error.c_str());
      continue;
    }
    SolverOptions options;
    options.weight = n <= optimal_up_to ? 1.0 : 2.0;
    const SolveResult r = Solve(map, options);
    solved += r.status == SolveStatus::kSolved;
    total_expanded += r.expanded;
    total_stored += r.stored;
    total_seconds += r.seconds;
    const double rate = r.seconds > 0 ? static_cast<double>(r.expanded) / r.seconds : 0.0;
    if (r.status == SolveStatus::kSolved) {
      std::printf("%-6d %6zu %6d %8s %10lld %10lld %9.3f %12.0f\n", n, map.boxes.size(), r.pushes,
                  r.optimal ? "yes" : "no", static_cast<long long>(r.expanded),
                  static_cast<long long>(r.stored), r.seconds, rate);
    } else {
      std::printf("%-6d %6zu %6s %8s %10lld %10lld %9.3f  (%s)\n", n, map.boxes.size(), "-", "-",
                  static_cast<long long>(r.expanded), static_cast<long long>(r.stored), r.seconds,
                  r.reason.c_str());
    }
  }
  std::printf("\nlevels solved: %d of %zu; states expanded %lld, stored %lld; %.2f s in all\n", solved,
              numbers.size(), static_cast<long long>(total_expanded), static_cast<long long>(total_stored),
              total_seconds);
  return solved == static_cast<int>(numbers.size()) ? 0 : 1;
}
