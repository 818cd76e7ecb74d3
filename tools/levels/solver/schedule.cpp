// The public entry points and the staged schedule: plain A* first for the proof of the fewest pushes,
// then the searches that make no claim, each with a share of the time (a sequential "portfolio" of
// the kind Sokolution and Festival run: which search wins is level-dependent).
#include <algorithm>
#include <string>

#include "solver/search.h"
#include "solver/solver.h"

namespace vellorin::levels {

LostPosition FirstLostPush(const PuzzleMap& map, const std::string& moves) {
  return solver::Search(map, SolverOptions{}).Walk(moves);
}

SolveResult Solve(const PuzzleMap& map, const SolverOptions& options) {
  return solver::Search(map, options).Run();
}

SolveResult SolveStaged(const PuzzleMap& map, const SolverOptions& options, int64_t optimal_states) {
  // The proof of the fewest pushes gets a sixth of the time (and `optimal_states`).
  SolverOptions first = options;
  first.weight = 1.0;
  first.packing = false;
  first.max_states = std::min(options.max_states, optimal_states);
  first.max_seconds = options.max_seconds / 6;
  SolveResult r = Solve(map, first);
  double spent = r.seconds;
  int64_t expanded = r.expanded;
  // Then the searches that make no claim, each with a share of what is left. Each solves levels
  // the others miss, and some of them do it fast, so the short tries come first: weighted A*, the
  // feature search with the player's regions as a second feature where a box frozen on an aim out
  // of order costs extra, the same expanding what advised moves pass through; then the plain regions
  // search, which solves the most levels but often needs long, gets most of the time. The feature
  // search by packing alone and the greedy search by packing order share what is left, and
  // weighted A* has the rest.
  struct Stage {
    bool features, regions, revisit, packing;
    int frozen_out_of_order;
    double share;
  };
  static constexpr Stage kStages[] = {{false, false, false, false, 0, 0.03},
                                      {true, true, false, false, 1, 0.06},
                                      {true, true, true, false, 0, 0.2},
                                      {true, true, false, false, 0, 0.85},
                                      {true, false, false, false, 0, 0.5},
                                      {false, false, false, true, 0, 0.5},
                                      {false, false, false, false, 0, 1.0}};
  for (const Stage& stage : kStages) {
    if (r.status != SolveStatus::kLimitReached || spent >= options.max_seconds) break;
    SolverOptions next = options;
    next.features = stage.features;
    next.regions = stage.regions;
    next.revisit = stage.revisit;
    next.frozen_out_of_order = stage.frozen_out_of_order;
    next.packing = stage.packing;
    next.weight = 2.0;
    next.max_seconds = (options.max_seconds - spent) * stage.share;
    SolveResult w = Solve(map, next);
    spent += w.seconds;
    expanded += w.expanded;
    w.lower_bound = r.lower_bound;
    r = w;
  }
  r.seconds = spent;
  r.expanded = expanded;
  return r;
}

}  // namespace vellorin::levels
