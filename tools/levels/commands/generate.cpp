#include <fstream>
#include <sstream>

#include "commands/commands.h"
#include "solver/reverse_play.h"
#include "text/level_text.h"

namespace vellorin::levels {

int RunGenerate(const Arguments& args, std::ostream& out, std::ostream& err) {
  if (args.operands.size() != 1) {
    err << "usage: vellorin-levels generate LAYOUT.txt [--seed S] [--tries N] [--pulls P] [--keep K]\n";
    return 2;
  }
  std::ifstream in(args.operands[0], std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) {
    err << args.operands[0] << ": cannot be read\n";
    return 1;
  }
  const LevelText parsed = ParseLevelText(text.str(), args.operands[0], /*layouts=*/true);
  for (const std::string& p : parsed.problems) err << p << "\n";
  GenerateOptions options;
  options.seed = static_cast<uint32_t>(args.Int("--seed", 1));
  options.tries = static_cast<int>(args.Int("--tries", options.tries));
  options.pulls = static_cast<int>(args.Int("--pulls", options.pulls));
  options.solver.max_states = args.Int("--states", options.solver.max_states);
  options.solver.weight = args.Real("--weight", options.solver.weight);
  const int keep = static_cast<int>(args.Int("--keep", 3));
  int status = parsed.problems.empty() ? 0 : 1;
  for (const TextLevel& layout : parsed.levels) {
    if (!layout.grid) continue;
    const std::vector<Candidate> found =
        args.Has("--random") ? GenerateFromLayout(*layout.grid, options, keep)
                             : FarthestFromLayout(*layout.grid, args.Int("--states", 2'000'000), keep);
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
