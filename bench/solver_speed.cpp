// Positions per second of the solver's searches on fixed levels: each search runs to a fixed number
// of stored positions (the same work on every run, whatever the machine's load), and the figure is
// positions expanded per second of process CPU time. The levels are the campaign's last ones and,
// given the public collections' folder (see fetch-collections.sh), classic levels whose searches
// run long (2, 24, 74). Run it before and after a change to the search's inner loop. The search by
// moves (one child built a turn) counts its turns: positions opened and children built. The last
// line sums A* and the regions search, as it always has.
//
// Usage: solver_speed [MAPS_DIR] [--states N] [--repeat R]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "solver/solver.h"
#include "text/solver_levels.h"

using namespace vellorin::levels;
namespace fs = std::filesystem;

namespace {

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Named {
  std::string name;
  PuzzleMap map;
};

}  // namespace

int main(int argc, char** argv) {
  std::string maps;
  int64_t states = 200'000;
  int repeat = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--states") == 0 && i + 1 < argc) {
      states = std::atoll(argv[++i]);
    } else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else {
      maps = argv[i];
    }
  }
  std::vector<Named> levels;
  // The campaign's last five levels: its text files in order, counted through.
  std::vector<fs::path> campaign_files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(VELLORIN_CAMPAIGN_DIR, ec))
    if (e.path().extension() == ".txt") campaign_files.push_back(e.path());
  std::sort(campaign_files.begin(), campaign_files.end());
  std::vector<Named> campaign;
  for (const fs::path& file : campaign_files) {
    const SolverLevels text = SolverLevelsFromText(ReadAll(file), file.filename().string());
    for (const SolverLevel& l : text.levels) {
      campaign.push_back({"campaign " + std::to_string(campaign.size() + 1), l.map});
      if (!l.problems.empty()) campaign.back().name.clear();
    }
  }
  for (size_t i = campaign.size() > 5 ? campaign.size() - 5 : 0; i < campaign.size(); ++i)
    if (!campaign[i].name.empty()) levels.push_back(campaign[i]);
  if (levels.empty()) std::fprintf(stderr, "solver_speed: no campaign levels in %s\n", VELLORIN_CAMPAIGN_DIR);
  if (!maps.empty()) {
    for (int n : {2, 24, 74}) {
      char name[32];
      std::snprintf(name, sizeof name, "xsokoban%04d.sok", n);
      const SolverLevels s = SolverLevelsFromText(ReadAll(fs::path(maps) / name), name);
      if (!s.levels.empty() && s.levels[0].problems.empty()) levels.push_back({"classic " + std::to_string(n), s.levels[0].map});
    }
  }
  struct Search {
    const char* name;
    SolverOptions options;
  };
  SolverOptions astar, regions;
  regions.features = regions.regions = true;
  regions.weight = 2;
  SolverOptions moves = regions;
  moves.move_selection = true;
  const Search searches[] = {{"A*", astar}, {"regions", regions}, {"moves", moves}};
  std::printf("%-14s %-8s %10s %10s %12s\n", "level", "search", "expanded", "cpu s", "expanded/s");
  double total_expanded = 0, total_cpu = 0;
  for (const Search& s : searches) {
    double se = 0, sc = 0;
    for (const Named& l : levels) {
      SolverOptions o = s.options;
      o.max_states = states;
      o.max_seconds = 1e9;
      double best = 1e30;
      int64_t expanded = 0;
      for (int k = 0; k < repeat; ++k) {
        const double t0 = CpuSeconds();
        const SolveResult r = Solve(l.map, o);
        best = std::min(best, CpuSeconds() - t0);
        expanded = r.expanded;
      }
      std::printf("%-14s %-8s %10lld %10.2f %12.0f\n", l.name.c_str(), s.name, static_cast<long long>(expanded), best,
                  static_cast<double>(expanded) / best);
      std::fflush(stdout);
      se += static_cast<double>(expanded);
      sc += best;
    }
    std::printf("%-14s %-8s %10.0f %10.2f %12.0f\n", "all", s.name, se, sc, se / sc);
    if (s.options.move_selection) continue;
    total_expanded += se;
    total_cpu += sc;
  }
  std::printf("%-14s %-8s %10.0f %10.2f %12.0f\n", "all", "both", total_expanded, total_cpu, total_expanded / total_cpu);
  return 0;
}
