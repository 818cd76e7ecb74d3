#include <filesystem>
#include <iomanip>
#include <sstream>

#include "check/level_check.h"
#include "commands/commands.h"
#include "solver/puzzle_map.h"

namespace vellorin::levels {

SolverOptions LimitsFrom(const Arguments& args) {
  SolverOptions o;
  o.max_states = args.Int("--states", o.max_states);
  o.max_seconds = args.Real("--seconds", o.max_seconds);
  o.weight = args.Real("--weight", o.weight);
  return o;
}

int RunSolve(const Arguments& args, std::ostream& out, std::ostream& err) {
  if (args.operands.size() != 1) {
    err << "usage: vellorin-levels solve FILE [--states N] [--seconds S] [--weight W | --optimal]\n";
    return 2;
  }
  const std::string& path = args.operands[0];
  const std::string name = std::filesystem::path(path).filename().string();
  LevelGrid grid;
  try {
    grid = ReadLevelFile(path);
  } catch (const std::exception& e) {
    err << path << ": " << e.what() << "\n";
    return 1;
  }
  PuzzleMap map;
  std::string error;
  if (!BuildPuzzleMap(grid, StandardTileNames(), map, error)) {
    err << name << ": " << error << "\n";
    return 1;
  }
  const SolverOptions limits = LimitsFrom(args);
  // A given weight or --optimal runs that one search; otherwise A* first, then weighted searches.
  const SolveResult r =
      (args.Has("--weight") || args.Has("--optimal")) ? Solve(map, limits) : SolveStaged(map, limits);
  std::ostringstream figures;
  figures << std::fixed << std::setprecision(2) << "states expanded " << r.expanded << ", stored " << r.stored
          << ", " << r.seconds << " s";
  if (r.status != SolveStatus::kSolved) {
    err << name << ": no solution "
        << (r.status == SolveStatus::kLimitReached ? "found within the limits" : "exists") << ": " << r.reason
        << " (" << figures.str() << ")\n";
    return r.status == SolveStatus::kLimitReached ? 3 : 1;
  }
  out << name << ": " << r.moves.size() << " moves, " << r.pushes << " pushes"
      << (r.optimal ? " (fewest pushes)" : " (at least " + std::to_string(r.lower_bound) + " pushes needed)")
      << "\n"
      << r.moves << "\n"
      << figures.str() << "\n";
  return 0;
}

int RunCheck(const Arguments& args, std::ostream& out, std::ostream& err) {
  if (args.operands.size() != 1) {
    err << "usage: vellorin-levels check DIR [--states N] [--seconds S] [--weight W]\n";
    return 2;
  }
  SolverOptions limits = LimitsFrom(args);
  if (!args.Has("--seconds")) limits.max_seconds = 60;
  if (!args.Has("--weight")) limits.weight = 2.0;  // solvability is the question, not the fewest pushes
  int checked = 0;
  const std::vector<std::string> problems = CheckCampaign(args.operands[0], limits, &checked);
  for (const std::string& p : problems) err << p << "\n";
  out << checked << " numbered levels checked, " << problems.size() << " problems\n";
  return problems.empty() ? 0 : 1;
}

}  // namespace vellorin::levels
