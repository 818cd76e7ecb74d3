#include <algorithm>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <thread>

#include "check/level_check.h"
#include "commands/commands.h"
#include "play/game_replay.h"
#include "solver/puzzle_map.h"
#include "text/level_text.h"
#include "text/solver_levels.h"

namespace vellorin::levels {

SolverOptions LimitsFrom(const Arguments& args) {
  SolverOptions o;
  o.max_states = args.Int("--states", o.max_states, 0);
  o.max_seconds = args.Real("--seconds", o.max_seconds, 0);
  o.weight = args.Real("--weight", o.weight, 1, kMaxWeight);
  o.threads = static_cast<int>(std::clamp<long long>(args.Int("--threads", 1), 1, 3));
  return o;
}

namespace {

// The level of FILE that --level N names (the first by default), with every problem that refuses it
// written to `err`; null when it cannot be solved or played.
const SolverLevel* PickLevel(const SolverLevels& file, const Arguments& args, const std::string& path,
                             std::ostream& err) {
  for (const std::string& p : file.problems) err << p << "\n";
  const long long n = args.Int("--level", 1);
  if (file.levels.empty()) {
    if (file.problems.empty()) err << path << ": holds no level\n";
    return nullptr;
  }
  if (n < 1 || n > static_cast<long long>(file.levels.size())) {
    err << path << ": there is no level " << n << "; the file holds "
        << Counted(static_cast<long long>(file.levels.size()), "level", "levels") << "\n";
    return nullptr;
  }
  const SolverLevel& level = file.levels[static_cast<size_t>(n - 1)];
  for (const std::string& p : level.problems) err << p << "\n";
  return level.problems.empty() ? &level : nullptr;
}

}  // namespace

int RunSolve(const Arguments& args, std::ostream& out, std::ostream& err) {
  if (args.operands.size() != 1) {
    err << "usage: vellorin-levels solve FILE [--level N] [--states N] [--seconds S] [--threads N] [--weight W | --optimal]\n";
    return 2;
  }
  const std::string& path = args.operands[0];
  std::string name = std::filesystem::path(path).filename().string();
  // A level file is refused as export refuses it, in the same words; a text level is taken as drawn.
  const SolverLevels file = LoadSolverLevels(path);
  const SolverLevel* level = PickLevel(file, args, path, err);
  if (!level) return 1;
  if (file.levels.size() > 1) name += ": level " + std::to_string(level->index);
  const PuzzleMap& map = level->map;
  SolverOptions limits = LimitsFrom(args);
  // Two lanes where the machine has two cores. A third lane shares the same states three ways, which
  // at the default --states leaves each lane too few, so it is asked for with --threads 3.
  if (!args.Has("--threads")) limits.threads = std::thread::hardware_concurrency() >= 2 ? 2 : 1;
  // A given weight or --optimal runs that one search; otherwise A* first, then weighted searches.
  const SolveResult r =
      (args.Has("--weight") || args.Has("--optimal")) ? Solve(map, limits) : SolveStaged(map, limits);
  std::ostringstream figures;
  figures << std::fixed << std::setprecision(2) << "states expanded " << r.expanded << ", stored " << r.stored
          << ", " << r.seconds << " s";
  if (r.status != SolveStatus::kSolved) {
    err << path << ": no solution "
        << (r.status == SolveStatus::kLimitReached ? "found within the limits" : "exists") << ": " << r.reason
        << " (" << figures.str() << ")\n";
    return r.status == SolveStatus::kLimitReached ? 3 : 1;
  }
  out << name << ": " << Counted(static_cast<long long>(r.moves.size()), "move", "moves") << ", "
      << Counted(r.pushes, "push", "pushes")
      << (r.optimal ? " (fewest pushes)" : " (at least " + std::to_string(r.lower_bound) + " pushes needed)")
      << "\n"
      << r.moves << "\n"
      << figures.str() << "\n";
  return 0;
}

int RunReplay(const Arguments& args, std::ostream& out, std::ostream& err) {
  if (args.operands.size() != 2) {
    err << "usage: vellorin-levels replay LEVEL MOVES [--level N]   (MOVES \"-\" reads them from standard input)\n";
    return 2;
  }
  const std::string& path = args.operands[0];
  std::string moves = args.operands[1];
  if (moves == "-") {
    // Read in pieces and stop at a bound, so an endless pipe cannot take all memory.
    moves.clear();
    char piece[1 << 16];
    while (std::cin.read(piece, sizeof piece) || std::cin.gcount() > 0) {
      moves.append(piece, static_cast<size_t>(std::cin.gcount()));
      if (moves.size() > kMaxReplayMoveBytes) {
        err << "standard input: more than " << kMaxReplayMoveBytes << " bytes of moves\n";
        return 1;
      }
    }
  }
  ReplayResult r;
  if (LooksLikeLevelFile(path)) {
    // A level file is played through the game's own loader and rules.
    LevelGrid grid;
    std::string error;
    if (!ReadLevel(path, grid, error)) {
      err << path << ": " << error << "\n";
      return 1;
    }
    try {
      r = ReplayMoves(path, moves);
    } catch (const std::exception& e) {
      err << e.what() << "\n";  // the platform's message names the file
      return 1;
    }
  } else {
    // A level text, as drawn (boxes and the player may stand on aims), by the same rules.
    const SolverLevels file = LoadSolverLevels(path);
    const SolverLevel* level = PickLevel(file, args, path, err);
    if (!level) return 1;
    r = ReplayOnMap(level->map, moves);
  }
  if (!r.problem.empty()) err << path << ": " << r.problem << "\n";
  if (r.case_mismatches > 0)
    err << path << ": note: " << r.case_mismatches << (r.case_mismatches == 1 ? " move's" : " moves'")
        << " letter case does not match what it does (the first is move " << r.first_mismatch
        << "); capitals are pushes\n";
  out << path << ": " << (r.complete ? "complete" : "not complete") << " after "
      << Counted(r.moves, "move", "moves") << ", " << Counted(r.pushes, "push", "pushes");
  if (!r.complete) out << " (" << r.filled << " of " << r.aims << " aims hold a box)";
  out << "\n";
  return r.complete && r.problem.empty() ? 0 : 1;
}

int RunCheck(const Arguments& args, std::ostream& out, std::ostream& err) {
  if (args.operands.size() != 1) {
    err << "usage: vellorin-levels check DIR [--states N] [--seconds S] [--weight W] [--no-solve]\n";
    return 2;
  }
  SolverOptions limits = LimitsFrom(args);
  if (!args.Has("--seconds")) limits.max_seconds = 60;
  // Solvability is the question, not the fewest pushes: the staged searches (a short A*, then the
  // feature searches) solve the crowded levels where weighted A* alone runs out of states.
  int checked = 0;
  const std::vector<std::string> problems =
      CheckCampaign(args.operands[0], limits, &checked, !args.Has("--no-solve"));
  for (const std::string& p : problems) err << p << "\n";
  out << checked << " numbered levels checked, " << problems.size() << " problems\n";
  return problems.empty() ? 0 : 1;
}

}  // namespace vellorin::levels
