// A push-optimal solver for the game's rules: the player walks over Floor and Aim cells and pushes one
// box or moving wall at a time onto a Floor or Aim cell; the level is complete when every aim holds
// a counting box. Moving walls are part of the state (pushing one costs a push) but never count.
//
// The search is A* over pushes: a state is the boxes, the moving walls and the player's normalized
// position (the smallest cell the player can reach); the lower bound is a minimum-cost matching of
// aims to boxes by push distance plus one push for every moving wall standing on an aim. It is
// consistent, so with weight 1 the first solution found has the fewest pushes. Deadlocks pruned:
// boxes that can reach no aim (through the matching) and frozen pieces (a box frozen off an aim, a
// moving wall frozen on one). PI-corral pruning expands only the pushes of one corral's barrier when
// such a corral exists (it keeps the fewest pushes). The matching is repaired per push, not
// recomputed. A push that closes off an area is checked by a small search of that area alone
// (corral deadlocks). For crowded levels, searches without the fewest-push claim rank states by the
// aims packed in the level's packing order (see packing_order.h) instead of by cost.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "solver/puzzle_map.h"

namespace vellorin::levels {

struct SolverOptions {
  int64_t max_states = 4'000'000;  // stored states before giving up
  double max_seconds = 120.0;
  // 1: A*, fewest pushes. Above 1 the bound is scaled (weighted A*): much faster on large levels,
  // the solution is at most `weight` times longer than the best.
  double weight = 1.0;
  // Greedy search in feature space: states with more aims packed in the level's packing order come
  // first, then the lower bound decides. Fast on crowded levels with goal rooms; no fewest-push
  // claim (the weight is then ignored).
  bool packing = false;
  // Feature-space search: states are grouped by what they have achieved (aims packed in the
  // level's packing order) and the groups take turns, each offering its state with the fewest pushes
  // that achieved nothing (pushing the same piece on counts as one move), then the lowest bound.
  // Boxes pushed into a tunnel travel through it in one move. No fewest-push claim.
  bool features = false;
  // Feature search: the number of areas the pieces cut the player's space into is a second feature.
  bool regions = false;
  // Feature search: aims filled out of the packing order count as packed while the filled aims
  // leave every empty aim within reach of the boxes still to come.
  bool safe_fills = false;
  // Feature search with the hotspot advisor: at each position the push that leaves the fewest boxes
  // standing in other boxes' way is progress, as one that packs an aim or joins two of the player's
  // areas is: with 1 unless it raises the lower bound, with 2 always.
  int hotspots = 0;
  // Feature search: the positions an advised move passed through are expanded too, once the search
  // reaches them by other pushes. Slower on most levels, but it finds what the advice skipped over.
  bool revisit = false;
  // Feature search (forward or in reverse): an advised move is stored as one macro move, its pushes
  // or pulls kept beside the position it reaches, instead of storing every position it passes
  // through. Those stay open to the search (as `revisit` reopens them), and the stored positions on
  // crowded levels are about halved.
  bool advice_macros = false;
  // Feature search: extra weight for a push that leaves a box frozen on an aim out of the packing
  // order, where it will likely stand in the way of the rest.
  int frozen_out_of_order = 0;
  // Feature search: each turn of a cell builds one child, not all the children of one position (the
  // move-level selection of FESS). An opened position offers its pushes as moves in its own cell,
  // ranked by the weight they would take the child to; the cell's best move is the only child made.
  bool move_selection = false;
  // Feature search: every move takes one box the whole way to a cell it can reach with everything
  // else standing still (a box move), its pushes stored as one macro; no single pushes, and every
  // child is built (move selection does not apply). No fewest-push claim, and running out of
  // positions proves nothing.
  bool journeys = false;
  // Feature search: in a group of aims with exactly two doors (open cells beside it that the player
  // reaches with the aims as walls), the packing order holds only between aims at most
  // `near_order` cells apart (row or column), so a room entered from two sides fills from both.
  // Groups with one door, or with many (an open hall), keep the whole order. 0: the whole order.
  int near_order = 0;
  // Backward search: from the solved position the player pulls boxes until they stand where the
  // level starts them, ranked by g + `weight` * bound; the pulls reversed are the solution. Only for
  // levels with as many boxes as aims and no moving walls. No fewest-push claim. With `features`
  // the feature search in reverse: boxes on start cells and the player's regions are the features.
  bool backward = false;
  // A push that leaves its box and another one where the two can never both reach aims, whatever
  // else moves, loses the position (the two-box deadlock table); in the backward search, a pull that
  // leaves two boxes where they can never both be pulled back onto start cells.
  bool pair_deadlocks = true;
  // SolveStaged: searches run side by side (a portfolio; see SolveStaged). 1 runs them one after
  // another on the calling thread, and the result depends on nothing but the time limit. More than
  // 3 helps nothing: the portfolio has three lanes at most.
  int threads = 1;
  // Set from another thread to end the search soon (it returns kLimitReached, reason "stopped").
  const std::atomic<bool>* stop = nullptr;
};

enum class SolveStatus { kSolved, kNoSolution, kLimitReached };

struct SolveResult {
  SolveStatus status = SolveStatus::kNoSolution;
  std::string moves;  // lurd for steps, LURD for pushes
  int pushes = 0;
  int lower_bound = 0;   // pushes the start position needs at least
  bool optimal = false;  // solved by plain A*: no solution has fewer pushes
  int64_t expanded = 0;
  int64_t stored = 0;
  double seconds = 0;
  std::string reason;  // why there is no solution, or which limit stopped the search
  // The staged schedule's search this answer is from ("proof", or a stage's name, with its lane when
  // there are two or more; when nothing solved the level, the last one run), and when that search
  // began, in seconds from the start.
  std::string stage;
  double stage_start = 0;
};

SolveResult Solve(const PuzzleMap& map, const SolverOptions& options = {});

// The deadlock checks along a line of play: the first push (counted from 1) after which the
// solver would call the position lost, with the check that says so ("dead square", "frozen",
// "corral" or "two boxes"); push 0 when none does (a solution never trips them). Moves that cannot
// be played end the walk.
struct LostPosition {
  int push = 0;
  std::string check;
};
LostPosition FirstLostPush(const PuzzleMap& map, const std::string& moves);

// Plain A* first, within `optimal_states` stored states and a sixth of the time; when that runs out,
// the feature searches, the greedy search by packing order and weighted A* share the rest. The
// campaign's levels are solved this way. With `threads` 2 the proof and the regions feature searches
// run on a second thread from the start (a portfolio): the first solution ends both, except that
// the proof of the fewest pushes is let finish; the calling thread's lane then also runs the
// backward search, after the short tries. With 3 a third thread runs the regions search with the
// free hotspot advisor. Stored states are shared out between the lanes so that memory stays within
// what `max_states` allows one search.
SolveResult SolveStaged(const PuzzleMap& map, const SolverOptions& options = {},
                        int64_t optimal_states = 1'500'000);

}  // namespace vellorin::levels
