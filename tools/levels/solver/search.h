// The search behind Solve: one best-first loop over pushes (A*, weighted A*, the greedy search by
// packing order and the feature-space searches are the same loop with different keys), and the
// techniques it calls on each position. The class is one object per solve; its methods live in the
// files named beside them, one technique a file:
//
//   search.cpp               the loop: expansion, admission, the open list's keys, move selection
//   player_reach.cpp         the player's flood fill (normalized position), walks, the solution's moves
//   lower_bound.cpp          the minimum-matching lower bound, frozen-aim tables, incremental repair
//   freeze_deadlocks.cpp     frozen pieces (freeze deadlocks)
//   corral_deadlocks.cpp     closed-off areas searched on their own (corral deadlocks)
//   pi_corrals.cpp           PI-corral pruning
//   feature_space.cpp        the features (aims packed in order, player regions), tunnel macros
//   safe_fills.cpp           aims filled out of the packing order that cut no empty aim off
//   packing_advisor.cpp      the feature search's advisor: push paths onto the next aims
//   journeys.cpp             box moves: a piece's whole way to a cell as one move
//   hotspot_advisor.cpp      the second advisor: the push that takes most boxes out of others' way
//   transposition_table.*    the stored positions
//   backward_search.*        the backward search (pulls from the solved position), a class of its own
//   reverse_advisor.cpp      the backward feature search's advisor: pull paths onto the next start cells
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "solver/advice_macros.h"
#include "solver/assignment.h"
#include "solver/hotspots.h"
#include "solver/packing_order.h"
#include "solver/pair_deadlocks.h"
#include "solver/push_distances.h"
#include "solver/puzzle_map.h"
#include "solver/solver.h"
#include "solver/transposition_table.h"

namespace vellorin::levels::solver {

// What stands on a cell: nothing, a box, a moving wall, or the cell is closed (walls, black cells,
// the padding), so that one look tells whether the player can step there.
constexpr uint8_t kEmpty = 0, kBoxPiece = 1, kWallPiece = 2, kClosed = 3;

// A node's direction with this bit set: the position was reached by an advised move stored as a
// macro (`advice_macros`); the low bits are its last push's direction.
constexpr uint8_t kMacroDir = 4;

// With move selection an entry is one move of a stored position (`move`: the piece's index in the
// state times 4 plus the direction, or kAdviceMove); kWholePosition is a position to open.
constexpr uint16_t kWholePosition = 0xFFFF, kAdviceMove = 0xFFFE;

struct OpenEntry {
  uint32_t f;
  uint16_t g;
  uint16_t move = kWholePosition;
  int32_t id;
  bool operator<(const OpenEntry& o) const {  // lower priority first for std::priority_queue
    if (f != o.f) return f > o.f;
    return g < o.g;  // equal f: the deeper state first
  }
};

// The open positions by feature cell: the cells take turns in key order, each offering its best
// entry (FESS's cycle through feature space). A search that ranks by cost alone keeps everything in
// one cell. Used by the forward and the backward searches.
class OpenCells {
 public:
  void Push(uint32_t cell, const OpenEntry& entry) { open_[cell].push(entry); }
  bool Pop(OpenEntry& entry) {
    if (open_.empty()) return false;
    auto it = open_.lower_bound(turn_);
    if (it == open_.end()) it = open_.begin();
    entry = it->second.top();
    it->second.pop();
    last_ = it->first;
    turn_ = it->first + 1;
    if (it->second.empty()) open_.erase(it);
    return true;
  }
  uint32_t LastCell() const { return last_; }
  // The next Pop takes the cell of the last one again.
  void Stay() { turn_ = last_; }

 private:
  std::map<uint32_t, std::priority_queue<OpenEntry>> open_;
  uint32_t turn_ = 0, last_ = 0;
};

// A feature cell's key for a position: the moves that achieved nothing, then the lower bound.
inline uint32_t FeatureKey(uint32_t weight, uint32_t h) {
  return std::min<uint32_t>(weight, 0xFFFF) << 16 | h;
}

// How many separate areas the pieces (`occ`) cut the open cells into, the player's area (marked
// `reach_stamp` in `reach`) counted as one: the feature searches' connectivity, forward and backward
// (feature_space.cpp).
// A parent's count keeps each free cell's area, so that a child's count needs no sweep of the
// board: a push or a pull frees one cell and fills another, and only the areas that touch those two
// change. The child has the parent's areas, less those round the two cells, plus the areas those
// become, which a flood finds from the two cells' free neighbours; only the pieces a filled cell cuts
// off from the player are flooded.
class RegionCount {
 public:
  int operator()(const std::array<uint8_t, kMapCells>& occ, const std::vector<int>& open_cells,
                 const std::vector<uint32_t>& reach, uint32_t reach_stamp) {
    return Count(occ, open_cells, reach, reach_stamp, false);
  }
  // The count for a position whose children are counted with Child.
  int Parent(const std::array<uint8_t, kMapCells>& occ, const std::vector<int>& open_cells,
             const std::vector<uint32_t>& reach, uint32_t reach_stamp) {
    parent_regions_ = Count(occ, open_cells, reach, reach_stamp, true);
    return parent_regions_;
  }
  // The count after the piece on `from` moved to `to` in the last Parent's position (`occ` as after
  // the move, the player's new area marked `reach_stamp` in `reach`).
  int Child(const std::array<uint8_t, kMapCells>& occ, int from, int to, const std::vector<uint32_t>& reach,
            uint32_t reach_stamp);

 private:
  int Count(const std::array<uint8_t, kMapCells>& occ, const std::vector<int>& open_cells,
            const std::vector<uint32_t>& reach, uint32_t reach_stamp, bool label);
  void Flood(const std::array<uint8_t, kMapCells>& occ, int start, uint32_t id, int label);

  std::vector<uint32_t> seen_ = std::vector<uint32_t>(kMapCells, 0);
  uint32_t stamp_ = 0;
  std::vector<int> queue_;
  std::vector<int> area_ = std::vector<int>(kMapCells, 0);  // the last Parent's area per free cell
  int parent_regions_ = 0;
};

// The eight cells round a cell, clockwise from the one above: the sides at even places, the corners
// between them at odd ones. Neighbours in the ring are neighbours on the board. The forward and the
// backward searches read from them whether a push or a pull can change the player's area.
constexpr int kRing[8] = {-kMapSide, -kMapSide + 1, 1,  kMapSide + 1,
                          kMapSide,  kMapSide - 1,  -1, -kMapSide - 1};

// The ring places round `centre` joined to place `at` by free ring cells next to each other, as bits.
inline unsigned RingRun(const uint8_t* occ, int centre, int at) {
  unsigned joined = 1u << at;
  for (int step : {1, 7}) {  // clockwise, then the other way
    for (int k = 1, i = (at + step) % 8; k < 8 && occ[centre + kRing[i]] == kEmpty; ++k, i = (i + step) % 8)
      joined |= 1u << i;
  }
  return joined;
}

// The directions (as bits, kDirOffset's order) of the sides among ring places `ring`.
inline unsigned SidesOfRing(unsigned ring) {
  return (ring >> 6 & 1u) | (ring >> 2 & 1u) << 1 | (ring & 1u) << 2 | (ring >> 4 & 1u) << 3;
}

// The ring places of the free sides of `centre`, as bits.
inline unsigned FreeSides(const uint8_t* occ, int centre) {
  unsigned sides = 0;
  for (int i = 0; i < 8; i += 2)
    if (occ[centre + kRing[i]] == kEmpty) sides |= 1u << i;
  return sides;
}

// Flood fill of the free cells (`occ`) reachable from `from`, marked `stamp` in `mark`, with
// `queue` room for every cell; returns the smallest cell, the position's normal form.
inline int FloodArea(const uint8_t* occ, int from, uint32_t* mark, uint32_t stamp, int* queue) {
  size_t tail = 0;
  queue[tail++] = from;
  mark[from] = stamp;
  int smallest = from;
  for (size_t head = 0; head < tail; ++head) {
    for (int off : kDirOffset) {
      const int n = queue[head] + off;
      if (occ[n] != kEmpty || mark[n] == stamp) continue;
      mark[n] = stamp;
      smallest = std::min(smallest, n);
      queue[tail++] = n;
    }
  }
  return smallest;
}

// The player's shortest walk from `from` to `to` over the free cells of `occ`, as step letters
// (empty when there is none): how a line of pushes or pulls is played back as moves
// (player_reach.cpp).
std::string PlayerWalk(const uint8_t* occ, int from, int to);

// The ring place of `cell` round `centre` (8 when it is not in the ring).
inline int RingPlace(int centre, int cell) {
  int at = 0;
  while (at < 8 && centre + kRing[at] != cell) ++at;
  return at;
}

// The backward search (backward_search.cpp), which Solve runs for `SolverOptions::backward`.
SolveResult SolveBackward(const PuzzleMap& map, const SolverOptions& options);

class Search {
 public:
  Search(const PuzzleMap& map, const SolverOptions& options)
      : map_(map),
        options_(options),
        dist_(map),
        nb_(static_cast<int>(map.boxes.size())),
        nw_(static_cast<int>(map.moving_walls.size())),
        stride_(1 + nb_ + nw_),
        weight_pct_(static_cast<uint32_t>(std::lround(std::max(1.0, options.weight) * 100.0))),
        boxes_match_aims_(map.boxes.size() == map.aims.size()),
        positions_(stride_, nb_) {
    if (options_.journeys) options_.features = true;  // journeys are ranked as the feature search ranks
    for (int c = 0; c < kMapCells; ++c) {
      board_[static_cast<size_t>(c)] = map.open[static_cast<size_t>(c)] ? kEmpty : kClosed;
      if (map.open[static_cast<size_t>(c)]) open_cells_.push_back(c);
    }
    occ_ = board_;
    if (options_.packing || options_.features) {
      order_ = ComputePackingOrder(map);
      filled_.resize(map.aims.size());
      aim_index_.fill(-1);
      for (size_t a = 0; a < map.aims.size(); ++a) aim_index_[map.aims[a]] = static_cast<int16_t>(a);
      weight_pct_ = 0;  // never claims the fewest pushes
      if (options_.near_order > 0) NearOrder();
    }
    if (options_.features && options_.hotspots > 0) hotspots_ = std::make_unique<HotspotTable>(map);
    if (options_.pair_deadlocks && boxes_match_aims_ && nb_ >= 2)
      pairs_ = std::make_unique<PairDeadlocks>(map);
  }

  SolveResult Run();
  LostPosition Walk(const std::string& moves);

 private:
  using Clock = std::chrono::steady_clock;

  // search.cpp
  int32_t Admit(const uint16_t* state, const Node& node);
  int32_t Admit(const uint16_t* state, const Node& node, int32_t id, const TranspositionTable::Place& place);
  bool Readmits(const Node& stored, uint16_t g) const;
  uint32_t Priority(const uint16_t* state, uint32_t g, uint32_t h);
  // player_reach.cpp
  int Reach(int from, std::vector<uint32_t>& seen, uint32_t stamp);
  // The player's area after a push, marked `stamp` in `*seen`; see ChildReach.
  struct ChildArea {
    int smallest;
    std::vector<uint32_t>* seen;
    uint32_t stamp;
    int unmarked, marked;  // the parent's marks changed in place (-1: none), for UndoChildReach
  };
  bool AreaFollowsPush(int from, int dest, const uint32_t* mark, uint32_t stamp, int smallest) const;
  ChildArea ChildReach(int from, int dest, int run, int parent_smallest, uint32_t parent_stamp);
  void UndoChildReach(const ChildArea& area);
  void PrepareCutCells(int root);
  void FindCutCells();
  unsigned JoinedSides(int piece, int side);
  void CutCellsFor(int root);
  int SmallestApart(int piece, int cell) const;
  std::string Replay(int32_t goal);
  void Finish(SolveResult& r, int32_t goal);
  // lower_bound.cpp
  int Heuristic(const uint16_t* state, const PushDistances& dist, std::vector<int32_t>& cost,
                AssignmentScratch& scratch);
  int Heuristic(const uint16_t* state) { return Heuristic(state, TableFor(state), cost_, scratch_); }
  const PushDistances& TableFor(const uint16_t* state);
  int WallsOnAims(const uint16_t* state) const;
  int ParentBound(const uint16_t* state);
  int ChildBound(const uint16_t* child, int moved, int dest);
  // freeze_deadlocks.cpp
  bool Frozen(int cell);
  bool BlockedOn(int cell, int off);
  bool Deadlocked(int dest);
  // corral_deadlocks.cpp
  bool CorralDeadlock(int dest, int player, const std::vector<uint32_t>& seen, uint32_t reach);
  void Remember(uint64_t key, bool dead);  // a corral verdict, by the boxes and a cell of the player's area
  // pair_deadlocks.h: the box pushed onto `dest` of `state` and another box lost together, the
  // player on `player`.
  bool PairLost(const uint16_t* state, int dest, int player) const {
    return pairs_ && pairs_->LostWithAny(dest, state + 1, static_cast<size_t>(nb_), dest, player);
  }
  // pi_corrals.cpp
  void RestrictToCorral(uint32_t reach_stamp);
  // feature_space.cpp
  int Packed(const uint16_t* state);
  void NextAims(std::vector<int>& next);
  void NearOrder();
  bool InOrder(size_t a, bool whole) const;
  // safe_fills.cpp
  bool SafeFills(const uint16_t* state);
  // `reach` marks the player's area with `reach_stamp`.
  int Regions(const std::vector<uint32_t>& reach, uint32_t reach_stamp);
  int TunnelRun(int dest, int off) const;
  // Feature search: a state's cell is (aims packed in order, regions), its key in the cell is
  // (weight, lower bound).
  uint32_t CellOf(int packed, int regions) const {
    if (!options_.regions) regions = 0;
    return static_cast<uint32_t>(packed) << 8 | static_cast<uint32_t>(std::min(regions, 255));
  }
  // hotspot_advisor.cpp
  struct HotspotPush {
    int cell = -1, dir = -1;  // the box's cell and the push's direction; -1: no advice
  };
  HotspotPush HotspotAdvice(const uint16_t* state, uint32_t reach_stamp);
  // packing_advisor.cpp
  int32_t Advise(int32_t parent_id, uint32_t parent_stamp, uint64_t parent_key);
  void MarkPushableTo(int target, uint32_t stamp);
  bool PushPath(int start, int target, uint32_t parent_stamp);
  int ExplorePushes(int start, int target, uint32_t parent_stamp, size_t cap, uint8_t type = kBoxPiece);
  void PathTo(int node);
  // journeys.cpp
  int32_t Journeys(int32_t parent_id, uint32_t parent_stamp, uint64_t parent_key);
  int32_t AddJourney(int32_t parent_id, int i, int start, int dest, int parent_packed, uint64_t parent_key);

  const PuzzleMap& map_;
  SolverOptions options_;
  PushDistances dist_;
  int nb_, nw_, stride_;
  uint32_t weight_pct_;
  bool boxes_match_aims_;
  Clock::time_point start_ = Clock::now();

  TranspositionTable positions_;
  OpenCells open_;
  std::vector<uint16_t> parent_state_;
  RegionCount count_regions_;
  std::vector<int> open_cells_;  // the cells a piece or the player may ever stand on, in order

  std::array<uint8_t, kMapCells> board_{}, occ_{};
  std::array<uint8_t, kMapCells> mark_{};
  std::vector<uint32_t> seen_ = std::vector<uint32_t>(kMapCells, 0);
  std::vector<uint32_t> parent_seen_ = std::vector<uint32_t>(kMapCells, 0);
  uint32_t stamp_ = 0;
  std::vector<int> queue_;
  std::array<int, kMapCells> reach_queue_{};
  std::vector<int32_t> cost_;
  AssignmentScratch scratch_, parent_scratch_, child_scratch_;
  std::vector<int32_t> child_cost_;
  // Push distances with the boxes frozen on aims as walls, by the frozen cells; the table of the
  // state being expanded.
  static constexpr size_t kFrozenTables = 4096;
  std::map<std::vector<uint16_t>, std::unique_ptr<PushDistances>> frozen_tables_;
  std::vector<uint16_t> frozen_key_;
  const PushDistances* parent_dist_ = &dist_;
  int32_t parent_matched_ = 0;
  std::vector<int32_t> saved_column_;
  PackingOrder order_;
  std::vector<char> filled_;
  std::array<int16_t, kMapCells> aim_index_{};  // per cell, its index in map_.aims (-1: no aim)
  // Move selection: an opened position's pushes queued as moves.
  void OpenMoves(const OpenEntry& top, const Node& cur, int last_moved, uint32_t parent_stamp);
  std::vector<int> next_aims_, first_empty_;
  std::vector<char> near_group_;               // with near_order: per aim, its group has two doors
  std::vector<std::vector<int>> near_before_;  // ... and the near aims ranked before it
  std::vector<char> packed_box_;
  // Safe fills: push distances with the filled aims as walls, by the set of filled aims.
  static constexpr size_t kFillTables = 512;
  std::unordered_map<uint64_t, std::unique_ptr<PushDistances>> fill_tables_;
  std::vector<uint16_t> fill_key_;
  // PI-corral pruning: allowed_[cell] marks the pieces whose pushes are expanded.
  std::vector<uint32_t> corral_ = std::vector<uint32_t>(kMapCells, 0);
  uint32_t corral_stamp_ = 0;
  std::array<uint8_t, kMapCells> allowed_{};
  std::vector<int> barrier_, best_barrier_;
  // Corral deadlocks: the area a push closed off, the boxes kept for its search, and what earlier
  // searches found (by the kept boxes and the player's place).
  std::vector<int> region_, kept_;
  std::vector<uint32_t> sub_seen_ = std::vector<uint32_t>(kMapCells, 0);
  std::vector<uint32_t> sub_child_seen_ = std::vector<uint32_t>(kMapCells, 0);
  std::unordered_map<uint64_t, bool> corral_cache_;
  std::vector<uint16_t> sub_cur_, sub_next_;
  // The small search's visited positions by key: open addressing, emptied by a new mark instead of
  // a sweep, since it is emptied for every area examined. Its slots are more than twice the
  // positions the small search may visit (kCorralStates), so that probes stay short.
  struct SubVisited {
    static constexpr size_t kSlots = 2048;
    std::vector<uint64_t> keys = std::vector<uint64_t>(kSlots);
    std::vector<uint32_t> marks = std::vector<uint32_t>(kSlots, 0);
    uint32_t mark = 0;
    size_t count = 0;
    void Clear() {
      if (++mark == 0) {  // the marks wrapped: sweep once
        std::fill(marks.begin(), marks.end(), 0);
        mark = 1;
      }
      count = 0;
    }
    size_t size() const { return count; }
    // Adds `key`; false when it was there already.
    bool Insert(uint64_t key) {
      size_t i = static_cast<size_t>(key ^ key >> 32) & (kSlots - 1);
      while (marks[i] == mark) {
        if (keys[i] == key) return false;
        i = (i + 1) & (kSlots - 1);
      }
      marks[i] = mark;
      keys[i] = key;
      ++count;
      return true;
    }
  };
  SubVisited sub_visited_;
  std::vector<uint16_t> sub_stack_;
  // The packing advisor's push paths: nodes (box cell, side the player stands on), visited marks by
  // cell * 4 + side, and the path found as (box cell before the push, direction).
  struct PathStep {
    int cell, side, prev, dir;
  };
  std::vector<PathStep> path_nodes_;
  std::vector<uint32_t> path_visited_ = std::vector<uint32_t>(kMapCells * 4, 0);
  std::vector<uint32_t> path_covered_ = std::vector<uint32_t>(kMapCells * 4, 0);
  // The free cells' depth-first search for the push paths (FindCutCells); disc is -1 where unseen.
  struct CutCells {
    std::vector<int> disc = std::vector<int>(kMapCells, -1);
    std::vector<int> low = std::vector<int>(kMapCells), last = std::vector<int>(kMapCells);
    std::vector<int> parent = std::vector<int>(kMapCells);
    std::vector<int> visited;  // in the order found (by discovery number)
    // The smallest cell of each subtree, and of the cells found up to and from each number on.
    std::vector<int> smallest_below = std::vector<int>(kMapCells);
    std::vector<int> smallest_before, smallest_after;
    struct Frame {
      int cell, next_dir;
    };
    std::vector<Frame> stack;
    int root = -1;       // the moving box's first cell, free
    bool ready = false;  // searched since PrepareCutCells (only once a ring leaves it open)
  };
  CutCells cut_;
  uint32_t path_stamp_ = 0;
  std::vector<uint32_t> pushable_ = std::vector<uint32_t>(kMapCells, 0);  // MarkPushableTo's marks
  uint32_t pushable_stamp_ = 0;
  std::vector<std::pair<int, int>> path_, best_path_;
  std::vector<uint64_t> path_keys_;  // the pieces' keys of the positions on best_path_
  std::vector<uint16_t> advice_state_;
  AdviceMacros macros_;
  // The hotspot advisor (with `hotspots`): the table and the boxes of the push tried.
  std::unique_ptr<HotspotTable> hotspots_;
  std::unique_ptr<PairDeadlocks> pairs_;
  std::vector<uint16_t> hot_trial_;
};

}  // namespace vellorin::levels::solver
