// The public entry points and the schedule: plain A* first for the proof of the fewest pushes, then
// the searches that make no claim, each with a share of the time, one after another or as a
// two-lane portfolio on two threads (which search wins is level-dependent, so solvers such as
// Sokolution and Festival run several; the portfolio is the parallel form of algorithm portfolios).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "solver/search.h"
#include "solver/solver.h"

namespace vellorin::levels {
namespace {

// The searches that make no claim. Each solves levels the others miss, and some of them do it fast,
// so the short tries come first: weighted A*, the feature search with the player's regions as a
// second feature where a box frozen on an aim out of order costs extra, the same with each advised
// move stored as one macro (the positions it passes through stay open to the search, and half as
// many positions are stored: 15, 30 and 32 solved in 1 to 13 s where the plain search needs 47 s
// or more); then the regions search, which solves the most levels but often needs long, gets most
// of the time. The macro search and the regions search build one child a turn of a cell (move
// selection): alone, one thread, 60 s a level, that solves 67 classic levels where the regions
// search building every child solves 65 (16, 46, 47 and 52 more, 48 and 74 fewer), and 66 with
// macros where the macro search solves 62 (19, 21, 24, 52 and 81 more, 48 fewer). The search by
// journeys (each move one box's whole way) comes next, then the feature search by packing alone
// and the greedy search by packing order share what is left, and weighted A* has the rest. With two
// lanes the backward searches, which empty crowded goal rooms from the outside in, run in the first
// lane too (they apply only to levels without moving walls and with as many boxes as aims, and end
// at once elsewhere); one lane leaves them out, since their time would come out of the plain
// regions search's.
struct Stage {
  const char* name;  // for the benches: which stage solved a level
  double share;      // of the time left when the stage starts
  bool features = false, regions = false, macros = false, packing = false, backward = false;
  int frozen_out_of_order = 0;  // the extra weight of a box frozen on an aim out of order
  double weight = 2.0;          // of the weighted searches
  int hotspots = 0;             // the hotspot advisor's form (0: none)
  bool moves = false;           // one child built a turn of a cell (move selection)
  bool journeys = false;        // each move one piece's whole way
  int near_order = 0;           // the packing order kept only between near aims (0: whole)
};
// The same search with another share of the time.
constexpr Stage WithShare(Stage stage, double share) {
  stage.share = share;
  return stage;
}
constexpr Stage kWeighted{.name = "weighted A*", .share = 0.03};
constexpr Stage kOutOfOrder{.name = "out-of-order weight",
                            .share = 0.06,
                            .features = true,
                            .regions = true,
                            .frozen_out_of_order = 1};
constexpr Stage kMacros{.name = "macros by moves",
                        .share = 0.2,
                        .features = true,
                        .regions = true,
                        .macros = true,
                        .moves = true};
constexpr Stage kRegions{
    .name = "regions by moves", .share = 0.8, .features = true, .regions = true, .moves = true};
// The search by journeys alone, one thread, 30 s a level, solves 60 classic levels, most within a
// second, and among them 31 (3.2 s), which no other search solves in two minutes.
constexpr Stage kJourneys{
    .name = "journeys", .share = 0.6, .features = true, .regions = true, .journeys = true};
constexpr Stage kPackedFeatures{.name = "packing feature", .share = 0.5, .features = true};
constexpr Stage kGreedyPacking{.name = "greedy packing", .share = 0.5, .packing = true};
constexpr Stage kWeightedRest{.name = "weighted A*, the rest", .share = 1.0};
constexpr Stage kOneLane[] = {kWeighted, kOutOfOrder,     kMacros,        kRegions,
                              kJourneys, kPackedFeatures, kGreedyPacking, kWeightedRest};
// The backward searches: ranked by g + 10 x bound, by the features in reverse with each advised pull
// stored as a macro, by g + 3 x bound, by g + 20 x bound, and by the features in reverse position by
// position. Each solves crowded classic levels the others do not, most of them within a few seconds
// (one level at a time, both lanes running, with the two-box tables): g + 10 x bound 13 in 1.6 s and
// 14 in 0.3 s, the feature search in reverse with macros 44 in 0.8 s, g + 3 x bound 87 in 3.7 s,
// g + 20 x bound 41 in 7.9 s. So the first three come right after the short forward tries with just
// the time those levels need (2.5, 1.6 and 5 s of a minute), and the two longer ones after the macro
// search.
constexpr Stage kBackwardQuick{
    .name = "backward, weight 10", .share = 0.045, .backward = true, .weight = 10.0};
constexpr Stage kBackwardFeatureMacros{.name = "backward features with macros",
                                       .share = 0.03,
                                       .features = true,
                                       .regions = true,
                                       .macros = true,
                                       .backward = true};
constexpr Stage kBackwardCareful{.name = "backward, weight 3", .share = 0.1, .backward = true, .weight = 3.0};
constexpr Stage kBackward{.name = "backward, weight 20", .share = 0.45, .backward = true, .weight = 20.0};
constexpr Stage kBackwardFeatures{
    .name = "backward features", .share = 0.6, .features = true, .regions = true, .backward = true};
// The regions search with the hotspot advisor: short, ahead of the plain one in the second lane.
// Its free pushes open crowded starts (classic 40 in about 5 s, which no other search solves in a
// minute) but lead it astray elsewhere (24 and 76, which the plain search solves in 20 to 35 s).
constexpr Stage kHotspots{
    .name = "hotspots", .share = 0.12, .features = true, .regions = true, .hotspots = 1};
// With three threads or more the regions search with the hotspot advisor in its free form (its
// push is progress even where it raises the bound) has a lane of its own, and the second lane is
// the proof and the regions search building every child alone (as measured for three lanes):
// alone, one thread, 55 s a level, the free form solves classic 40 in 18 s and 52 in 50 s (4.7
// million positions), which no other search solves in a minute, but loses 21, 23 and 24.
constexpr Stage kFreeHotspots{
    .name = "free hotspots", .share = 1.0, .features = true, .regions = true, .hotspots = 2};
constexpr Stage kRegionsRest{.name = "regions", .share = 1.0, .features = true, .regions = true};
// After the hotspot stage the second lane runs the regions search building every child, not by
// moves: with the two-box deadlock table it solves 69 classic levels alone (one thread, 60 s a
// level) where by moves it solves 67, among them 28 (8.2 million positions, 36 to 39 s), 42 and 74.
// The levels only the search by moves solved there (46 and 52) fall to the first lane's macro
// stage, which searches by moves.
// In goal rooms with exactly two doors the second lane keeps the packing order only between aims at
// most two cells apart, so that a room entered from two sides fills from both: alone, one thread,
// the regions search so solves classic 89 in 35 s (never in two minutes with the whole order) and
// 76 in 0.4 s (7.4). Rooms with one door (28) or with many (16 has four, Microban II 130 and 131
// have 14 to 26 open cells around their halls) keep the whole order: there the near order cost 16
// nine seconds and lost 130 and 131.
constexpr Stage kRegionsNear{
    .name = "regions", .share = 1.0, .features = true, .regions = true, .near_order = 2};
constexpr Stage kSecondLane[] = {kHotspots, kRegionsNear};
constexpr Stage kSecondOfThree[] = {kRegionsRest};
// With two threads the plain regions search has a lane of its own; the others keep their order, the
// short backward searches coming after the short forward tries. The macro search has more there
// (30 needs 13 to 17 s of it, 52 about 8), since the plain one has a lane; the search by journeys
// follows g + 20 x bound with about 10 s (31 needs 3).
constexpr Stage kMacrosFirstLane = WithShare(kMacros, 0.38);
constexpr Stage kJourneysFirstLane = WithShare(kJourneys, 0.65);
constexpr Stage kFirstLane[] = {kWeighted,         kOutOfOrder,      kBackwardQuick, kBackwardFeatureMacros,
                                kBackwardCareful,  kMacrosFirstLane, kBackward,      kJourneysFirstLane,
                                kBackwardFeatures, kPackedFeatures,  kGreedyPacking, kWeightedRest};

SolverOptions StageOptions(const SolverOptions& options, const Stage& stage) {
  SolverOptions next = options;
  next.features = stage.features;
  next.regions = stage.regions;
  next.advice_macros = stage.macros;
  next.frozen_out_of_order = stage.frozen_out_of_order;
  next.packing = stage.packing;
  next.backward = stage.backward;
  next.weight = stage.weight;
  next.hotspots = stage.hotspots;
  next.move_selection = stage.moves;
  next.journeys = stage.journeys;
  next.near_order = stage.near_order;
  return next;
}

// The proof of the fewest pushes: `share` of the time and `optimal_states`. One lane gives it a
// sixth. Two lanes give it a twelfth, at the head of the second lane (whose plain regions search
// solves its levels by half time): at 60 s that is 5 s, more than the 3.3 s in which it proved 148
// of the 152 Microban I levels at 20 s a level.
SolverOptions ProofOptions(const SolverOptions& options, int64_t optimal_states, double share) {
  SolverOptions first = options;
  first.weight = 1.0;
  first.packing = false;
  first.features = false;
  first.max_states = std::min(options.max_states, optimal_states);
  first.max_seconds = options.max_seconds * share;
  return first;
}

// Runs `stages` in turn after `r` (the proof's result; with two lanes, a result still open) until one
// solves the level or the time is spent; `spent` and `expanded` carry the totals. The lane began
// `lane_start` seconds into the solve; `lane` names it in the result ("" with one lane).
template <size_t N>
SolveResult RunStages(const PuzzleMap& map, const SolverOptions& options, const Stage (&stages)[N],
                      SolveResult r, double& spent, int64_t& expanded, const std::string& lane = "",
                      double lane_start = 0) {
  for (const Stage& stage : stages) {
    if (r.status != SolveStatus::kLimitReached || spent >= options.max_seconds) break;
    if (options.stop && options.stop->load()) break;
    SolverOptions next = StageOptions(options, stage);
    next.max_seconds = (options.max_seconds - spent) * stage.share;
    SolveResult w = Solve(map, next);
    w.stage = lane.empty() ? stage.name : lane + ": " + stage.name;
    w.stage_start = lane_start + spent;
    spent += w.seconds;
    expanded += w.expanded;
    w.lower_bound = r.lower_bound;
    r = w;
  }
  return r;
}

SolveResult SolveOneLane(const PuzzleMap& map, const SolverOptions& options, int64_t optimal_states) {
  SolveResult r = Solve(map, ProofOptions(options, optimal_states, 1.0 / 6));
  r.stage = "proof";
  double spent = r.seconds;
  int64_t expanded = r.expanded;
  r = RunStages(map, options, kOneLane, r, spent, expanded);
  r.seconds = spent;
  r.expanded = expanded;
  return r;
}

// Two lanes or three. The second runs the proof of the fewest pushes, then (with two lanes) the
// regions search with the hotspot advisor briefly, and the plain regions search with the time left;
// the first runs the other stages from the start (the plain regions search solves its levels by
// 30 s, save those it cannot reach in a minute at all, while the backward stages at the end of the
// first lane are the ones short of time); a third runs the regions search with the free hotspot
// advisor throughout. Nothing of a search's tables is shared (each keeps its own positions, bounds
// and deadlock caches, so no lock is ever taken inside a search); what is shared is the best
// solution and the order to stop. A solution found while the proof runs waits for it, since the
// proof may yet find one with the fewest pushes.
SolveResult SolveInLanes(const PuzzleMap& map, const SolverOptions& options, int64_t optimal_states) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const bool three = options.threads >= 3;
  std::atomic<bool> stop{options.stop && options.stop->load()};
  std::mutex mutex;
  bool proving = true;
  bool solved_elsewhere = false;  // by a lane other than the proof's, while it ran
  SolveResult proof, second_result, third_result;
  second_result.status = third_result.status = SolveStatus::kLimitReached;

  SolverOptions first = options;
  first.stop = &stop;
  // Memory: two lanes share the states one search may store, the second three fifths, the first the
  // rest. Three lanes keep the first lane's two fifths; the second lane's plain regions search solves
  // its levels within 3.5 million positions and gets 11/40 (4.2 million of the bench's 15.3), the
  // third the rest (5 million: classic 52 needs 4.7).
  SolverOptions second = first, third = first;
  if (three) {
    second.max_states = options.max_states * 11 / 40;
    third.max_states = options.max_states * 13 / 40;
  } else {
    second.max_states = options.max_states * 3 / 5;
    third.max_states = 0;
  }
  first.max_states = options.max_states - second.max_states - third.max_states;
  // A lane other than the proof's that solves the level stops the others, unless the proof runs.
  auto solved = [&](const SolveResult& r) {
    if (r.status == SolveStatus::kLimitReached) return;
    std::lock_guard<std::mutex> lock(mutex);
    solved_elsewhere = true;
    if (!proving) stop = true;
  };

  std::thread lane([&] {
    SolverOptions proving_options = first;
    proving_options.max_states = second.max_states;
    SolveResult p = Solve(map, ProofOptions(proving_options, optimal_states, 1.0 / 12));
    p.stage = "proof";
    {
      std::lock_guard<std::mutex> lock(mutex);
      proof = p;
      proving = false;
      // Solved with the fewest pushes, proved unsolvable, or another lane has a solution already.
      if (p.status != SolveStatus::kLimitReached || solved_elsewhere) stop = true;
      if (stop) return;
    }
    SolverOptions rest = second;
    rest.max_seconds = std::max(0.0, options.max_seconds - p.seconds);
    SolveResult open;
    open.status = SolveStatus::kLimitReached;
    double spent = 0;
    int64_t expanded = 0;
    SolveResult r =
        three ? RunStages(map, rest, kSecondOfThree, open, spent, expanded, "second lane", p.seconds)
              : RunStages(map, rest, kSecondLane, open, spent, expanded, "second lane", p.seconds);
    r.expanded = expanded;
    {
      std::lock_guard<std::mutex> lock(mutex);
      second_result = r;
    }
    if (r.status == SolveStatus::kSolved) stop = true;
  });
  std::thread third_lane;
  if (three) {
    third_lane = std::thread([&] {
      SolveResult r = Solve(map, StageOptions(third, kFreeHotspots));
      r.stage = std::string("third lane: ") + kFreeHotspots.name;
      if (r.status != SolveStatus::kSolved) r.status = SolveStatus::kLimitReached;  // proves nothing
      {
        std::lock_guard<std::mutex> lock(mutex);
        third_result = r;
      }
      solved(r);
    });
  }
  // The caller's own order to stop reaches the lanes through ours.
  std::atomic<bool> finished{false};
  std::thread watcher;
  if (options.stop) {
    watcher = std::thread([&] {
      while (!finished.load()) {
        if (options.stop->load()) stop = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }

  SolveResult open;  // nothing found yet: the first stage starts
  open.status = SolveStatus::kLimitReached;
  double spent = 0;
  int64_t expanded = 0;
  SolveResult r = RunStages(map, first, kFirstLane, open, spent, expanded,
                            "first lane");  // stops between stages on `stop`
  solved(r);
  lane.join();
  if (third_lane.joinable()) third_lane.join();
  finished = true;
  if (watcher.joinable()) watcher.join();
  expanded += proof.expanded + second_result.expanded + third_result.expanded;
  // The proof's answer stands when it has one, or when the first lane ran no stage at all.
  if (proof.status != SolveStatus::kLimitReached || spent == 0) r = proof;
  for (const SolveResult* other : {&second_result, &third_result})
    if (r.status == SolveStatus::kLimitReached && other->status == SolveStatus::kSolved) r = *other;
  r.expanded = expanded;
  r.lower_bound = proof.lower_bound;
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return r;
}

}  // namespace

LostPosition FirstLostPush(const PuzzleMap& map, const std::string& moves) {
  return solver::Search(map, SolverOptions{}).Walk(moves);
}

SolveResult Solve(const PuzzleMap& map, const SolverOptions& options) {
  if (options.backward) return solver::SolveBackward(map, options);
  return solver::Search(map, options).Run();
}

SolveResult SolveStaged(const PuzzleMap& map, const SolverOptions& options, int64_t optimal_states) {
  return options.threads >= 2 ? SolveInLanes(map, options, optimal_states)
                              : SolveOneLane(map, options, optimal_states);
}

}  // namespace vellorin::levels
