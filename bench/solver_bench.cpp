// Figures for the level solver over the shipped campaign: for every numbered level the pushes of the
// solution found, whether they are the fewest, the pushes of the solution stored with the level in
// the campaign's texts, the states stored and the time; then the totals.
// Usage: solver_bench [LEVELS_DIR] [--optimal-up-to N] [--seconds S]
//   levels up to N (default 18, as the campaign tests) are searched for the fewest pushes only; the
//   others first so, then with weighted searches, each level within S seconds (default 60).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench_args.h"
#include "check/level_check.h"
#include "solver/puzzle_map.h"
#include "solver/solver.h"
#include "text/level_text.h"

using namespace vellorin::levels;

namespace {

// The pushes of the stored solutions of the campaign's texts, in campaign order.
std::vector<int> StoredPushes() {
  namespace fs = std::filesystem;
  std::vector<fs::path> texts;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(VELLORIN_CAMPAIGN_DIR, ec))
    if (e.path().extension() == ".txt") texts.push_back(e.path());
  std::sort(texts.begin(), texts.end());
  std::vector<int> pushes;
  for (const fs::path& p : texts) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    for (const TextLevel& l : ParseLevelText(s.str(), p.string()).levels)
      pushes.push_back(static_cast<int>(
          std::count_if(l.solution.begin(), l.solution.end(), [](char c) { return c >= 'A' && c <= 'Z'; })));
  }
  return pushes;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = VELLORIN_LEVELS_DIR;
  int optimal_up_to = 18;
  double seconds = 60;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--optimal-up-to") == 0 && i + 1 < argc) {
      double number = 0;
      if (!vellorin::bench::ReadNumber(argv[i], argv[i + 1], 0, 1000, number)) return 2;
      optimal_up_to = static_cast<int>(number);
      ++i;
    } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      if (!vellorin::bench::ReadNumber(argv[i], argv[i + 1], 0.001, 86400, seconds)) return 2;
      ++i;
    } else {
      dir = argv[i];
    }
  }
  const std::vector<int> numbers = NumberedLevels(dir);
  const std::vector<int> stored_pushes = StoredPushes();
  std::printf("%-6s %6s %6s %8s %7s %10s %10s %9s %12s\n", "level", "boxes", "pushes", "fewest", "kept",
              "expanded", "stored", "seconds", "states/s");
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
    options.max_seconds = seconds;
    const SolveResult r = n <= optimal_up_to ? Solve(map, options) : SolveStaged(map, options);
    const std::string kept = n >= 1 && static_cast<size_t>(n) <= stored_pushes.size()
                                 ? std::to_string(stored_pushes[static_cast<size_t>(n - 1)])
                                 : "-";
    solved += r.status == SolveStatus::kSolved;
    total_expanded += r.expanded;
    total_stored += r.stored;
    total_seconds += r.seconds;
    const double rate = r.seconds > 0 ? static_cast<double>(r.expanded) / r.seconds : 0.0;
    if (r.status == SolveStatus::kSolved) {
      std::printf("%-6d %6zu %6d %8s %7s %10lld %10lld %9.3f %12.0f\n", n, map.boxes.size(), r.pushes,
                  r.optimal ? "yes" : "no", kept.c_str(), static_cast<long long>(r.expanded),
                  static_cast<long long>(r.stored), r.seconds, rate);
    } else {
      std::printf("%-6d %6zu %6s %8s %7s %10lld %10lld %9.3f  (%s)\n", n, map.boxes.size(), "-", "-",
                  kept.c_str(), static_cast<long long>(r.expanded), static_cast<long long>(r.stored),
                  r.seconds, r.reason.c_str());
    }
  }
  std::printf("\nlevels solved: %d of %zu; states expanded %lld, stored %lld; %.2f s in all\n", solved,
              numbers.size(), static_cast<long long>(total_expanded), static_cast<long long>(total_stored),
              total_seconds);
  return solved == static_cast<int>(numbers.size()) ? 0 : 1;
}
