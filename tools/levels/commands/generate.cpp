/*
 * Turns the layouts in one text file into candidate levels and prints them as level text. The text
 * is parsed first and the options are read next; then each layout with a grid goes to one of two
 * generators. A parse problem or a layout that yields nothing sets status 1 without stopping the
 * rest.
 */
#include <cstdint>

#include "check/level_check.h"
#include "commands/commands.h"
#include "solver/reverse_play.h"
#include "text/level_text.h"

namespace vellorin::levels {

int RunGenerate(const Arguments& args, std::ostream& out, std::ostream& err) {
  if (args.operands.size() != 1) {
    err << "usage: vellorin-levels generate LAYOUT.txt [--seed S] [--tries N] [--pulls P] [--keep K]\n";
    return 2;
  }
  std::string text, error;
  if (!ReadLevelText(args.operands[0], text, error)) {
    err << args.operands[0] << ": " << error << "\n";
    return 1;
  }
  const LevelText parsed = ParseLevelText(text, args.operands[0], /*layouts=*/true);
  for (const std::string& p : parsed.problems) err << p << "\n";
  GenerateOptions options;
  options.seed = static_cast<uint32_t>(args.Int("--seed", 1, 0, UINT32_MAX));
  options.tries = static_cast<int>(args.Int("--tries", options.tries, 0, INT32_MAX));
  options.pulls = static_cast<int>(args.Int("--pulls", options.pulls, 0, INT32_MAX));
  options.solver.max_states = args.Int("--states", options.solver.max_states, 0);
  options.solver.weight = args.Real("--weight", options.solver.weight, 1, kMaxWeight);
  // Read before the loop, so a malformed number raises before any candidate is printed.
  const int keep = static_cast<int>(args.Int("--keep", 3, 0, INT32_MAX));
  int status = parsed.problems.empty() ? 0 : 1;
  for (const TextLevel& layout : parsed.levels) {
    if (!layout.grid) continue;
    // Only the --random generator receives the whole option set; the other takes just a state
    // limit and the keep count. Its limit is read separately because without --states it falls
    // back to 2,000,000 rather than to the solver options' own default.
    const std::vector<Candidate> found =
        args.Has("--random") ? GenerateFromLayout(*layout.grid, options, keep)
                             : FarthestFromLayout(*layout.grid, args.Int("--states", 2'000'000, 0), keep);
    if (found.empty()) {
      err << args.operands[0] << ": level " << layout.index << ": no candidate came out\n";
      status = 1;
    }
    for (const Candidate& c : found) {
      std::string board, error;
      LevelToText(c.grid, layout.title, board, error);
      // The breadth-first search counts pushes only; a candidate's moves are known when a solver ran.
      out << "; " << Counted(c.pushes, "push", "pushes") << (c.optimal ? " (fewest)" : "") << ", ";
      if (c.moves > 0) out << Counted(c.moves, "move", "moves") << ", ";
      out << Counted(c.states, "state", "states") << "\n" << board << "\n";
    }
  }
  return status;
}

}  // namespace vellorin::levels
