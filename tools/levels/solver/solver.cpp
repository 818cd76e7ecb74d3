#include "solver/solver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <queue>
#include <vector>

#include "solver/assignment.h"
#include "solver/packing_order.h"
#include "solver/push_distances.h"

namespace vellorin::levels {
namespace {

// What stands on a cell: nothing, a box, a moving wall, or the cell is closed (walls, black cells,
// the padding), so that one look tells whether the player can step there.
constexpr uint8_t kEmpty = 0, kBoxPiece = 1, kWallPiece = 2, kClosed = 3;
constexpr uint32_t kOutOfOrderPenalty = 4;

struct Node {
  int32_t parent;
  uint16_t g;
  uint16_t h;
  uint16_t from;    // the pushed piece's cell before the push
  uint16_t weight;  // feature search: the moves on the way here that achieved nothing
  uint8_t dir;
  uint8_t run;  // pushes in that direction (more than one through a tunnel)
  uint8_t closed;  // 1: expanded; kPassed: stored on an advised path, not queued (see `revisit`)
};

constexpr uint8_t kPassed = 2;

struct OpenEntry {
  uint32_t f;
  uint16_t g;
  int32_t id;
  bool operator<(const OpenEntry& o) const {  // lower priority first for std::priority_queue
    if (f != o.f) return f > o.f;
    return g < o.g;  // equal f: the deeper state first
  }
};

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
        boxes_match_aims_(map.boxes.size() == map.aims.size()) {
    for (int c = 0; c < kMapCells; ++c) board_[static_cast<size_t>(c)] = map.open[static_cast<size_t>(c)] ? kEmpty : kClosed;
    occ_ = board_;
    if (options_.packing || options_.features) {
      order_ = ComputePackingOrder(map);
      filled_.resize(map.aims.size());
      weight_pct_ = 0;  // never claims the fewest pushes
    }
  }

  SolveResult Run();
  int32_t Advise(int32_t parent_id, uint32_t parent_stamp);
  bool PushPath(int start, int target, uint32_t parent_stamp);
  int32_t Store(const std::vector<uint16_t>& state, const Node& node, bool queue, uint32_t cell);
  int32_t Admit(const uint16_t* state, const Node& node);
  LostPosition Walk(const std::string& moves);

 private:
  using Clock = std::chrono::steady_clock;

  const uint16_t* State(int32_t id) const {
    return &arena_[static_cast<size_t>(id) * static_cast<size_t>(stride_)];
  }
  int Reach(int from, std::vector<uint32_t>& seen, uint32_t stamp);
  int Heuristic(const uint16_t* state, const PushDistances& dist, std::vector<int32_t>& cost,
                AssignmentScratch& scratch);
  int Heuristic(const uint16_t* state) { return Heuristic(state, TableFor(state), cost_, scratch_); }
  const PushDistances& TableFor(const uint16_t* state);
  int WallsOnAims(const uint16_t* state) const;
  int ChildBound(const uint16_t* child, int moved, int dest);
  uint32_t Priority(const uint16_t* state, uint32_t g, uint32_t h);
  int Packed(const uint16_t* state);
  // Feature search: a state's cell is (aims packed in order, regions), its key in the cell is
  // (weight, lower bound).
  uint32_t CellOf(int packed, int regions) const {
    if (!options_.regions) regions = 0;
    return static_cast<uint32_t>(packed) << 8 | static_cast<uint32_t>(std::min(regions, 255));
  }
  static uint32_t FeatureKey(uint32_t weight, uint32_t h) { return std::min<uint32_t>(weight, 0xFFFF) << 16 | h; }
  void NextAims(std::vector<int>& next);
  // `reach` marks the player's area with `reach_stamp`.
  int Regions(const std::vector<uint32_t>& reach, uint32_t reach_stamp);
  int TunnelRun(int dest, int off) const;
  void Push(uint32_t cell, const OpenEntry& entry);
  bool Pop(OpenEntry& entry);
  bool Frozen(int cell);
  bool BlockedOn(int cell, int off);
  bool Deadlocked(int dest);
  bool CorralDeadlock(int dest, int player, uint32_t reach);
  bool CorralSearch(uint64_t key);
  void RestrictToCorral(uint32_t reach_stamp, int pieces);
  size_t Hash(const uint16_t* state) const;
  int32_t Find(const uint16_t* state, size_t& slot) const;
  int32_t Add(const uint16_t* state, const Node& node, size_t slot);
  void Grow();
  std::string Path(int from, int to);
  std::string Replay(int32_t goal);
  void Finish(SolveResult& r, int32_t goal);

  const PuzzleMap& map_;
  SolverOptions options_;
  PushDistances dist_;
  int nb_, nw_, stride_;
  uint32_t weight_pct_;
  bool boxes_match_aims_;
  Clock::time_point start_ = Clock::now();

  std::vector<uint16_t> arena_;
  std::vector<Node> nodes_;
  std::vector<int32_t> table_;
  // The open states by feature cell; the cells take turns (one cell holds everything when the
  // search ranks by cost alone).
  std::map<uint32_t, std::priority_queue<OpenEntry>> open_;
  uint32_t turn_ = 0;
  std::vector<uint16_t> parent_state_;
  std::vector<uint32_t> region_seen_ = std::vector<uint32_t>(kMapCells, 0);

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
  std::vector<int> next_aims_, first_empty_;
  std::vector<char> packed_box_;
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
  std::unordered_set<uint64_t> sub_visited_;
  std::vector<uint16_t> sub_stack_;
  // The packing advisor's push paths: nodes (box cell, side the player stands on), visited marks by
  // cell * 4 + side, and the path found as (box cell before the push, direction).
  struct PathStep {
    int cell, side, prev, dir;
  };
  std::vector<PathStep> path_nodes_;
  std::vector<uint32_t> path_visited_ = std::vector<uint32_t>(kMapCells * 4, 0);
  std::vector<uint32_t> path_covered_ = std::vector<uint32_t>(kMapCells * 4, 0);
  std::vector<uint32_t> path_seen_ = std::vector<uint32_t>(kMapCells, 0);
  uint32_t path_stamp_ = 0;
  std::vector<std::pair<int, int>> path_, best_path_;
  std::vector<uint16_t> advice_state_;
};

// Flood fill of the cells the player can walk to; returns the smallest, the state's normal form.
int Search::Reach(int from, std::vector<uint32_t>& seen, uint32_t stamp) {
  int* const queue = reach_queue_.data();
  uint32_t* const mark = seen.data();
  const uint8_t* const occ = occ_.data();
  size_t tail = 0;
  queue[tail++] = from;
  mark[from] = stamp;
  int smallest = from;
  for (size_t head = 0; head < tail; ++head) {
    const int c = queue[head];
    for (int off : kDirOffset) {
      const int n = c + off;
      if (occ[n] != kEmpty || mark[n] == stamp) continue;
      mark[n] = stamp;
      smallest = std::min(smallest, n);
      queue[tail++] = n;
    }
  }
  return smallest;
}

// Lower bound on the pushes still needed, or -1 when the aims cannot all be given a box. Leaves
// the cost matrix and the optimum in `cost` and `scratch`.
int Search::Heuristic(const uint16_t* state, const PushDistances& dist, std::vector<int32_t>& cost,
                      AssignmentScratch& scratch) {
  const int na = static_cast<int>(map_.aims.size());
  const uint16_t* boxes = state + 1;
  cost.resize(static_cast<size_t>(na) * static_cast<size_t>(nb_));
  for (int a = 0; a < na; ++a) {
    for (int b = 0; b < nb_; ++b) {
      const uint16_t d = dist.To(static_cast<size_t>(a), boxes[b]);
      cost[static_cast<size_t>(a * nb_ + b)] = d == kFar ? kUnreachableCost : d;
    }
  }
  const int32_t matched = MinAssignment(cost, na, nb_, scratch);
  if (matched >= kNoAssignment) return -1;
  return matched + WallsOnAims(state);
}

// The push distances for a position (the pieces as they stand in occ_): boxes frozen on aims never
// move again, so the other boxes must go round them. A push only ever adds to that set, which
// keeps the bound consistent. Tables are kept by the set.
const PushDistances& Search::TableFor(const uint16_t* state) {
  frozen_key_.clear();
  for (int b = 0; b < nb_; ++b) {
    const uint16_t c = state[1 + b];
    if (map_.aim[c] && Frozen(c)) frozen_key_.push_back(c);
  }
  if (frozen_key_.empty()) return dist_;
  auto it = frozen_tables_.find(frozen_key_);
  if (it == frozen_tables_.end()) {
    if (frozen_tables_.size() >= kFrozenTables) frozen_tables_.clear();
    it = frozen_tables_.emplace(frozen_key_, std::make_unique<PushDistances>(map_, frozen_key_)).first;
  }
  return *it->second;
}

// The open list's key: g + weight * h, or in packing mode the aims still to pack, then h.
uint32_t Search::Priority(const uint16_t* state, uint32_t g, uint32_t h) {
  if (!options_.packing) return g * 100u + weight_pct_ * h;
  const int packed = Packed(state);
  int on_aims = 0;
  uint32_t nearest = 127;
  for (int b = 0; b < nb_; ++b) {
    const int cell = state[1 + b];
    if (map_.aim[static_cast<size_t>(cell)]) ++on_aims;
    if (!packed_box_[static_cast<size_t>(b)])
      for (int a : next_aims_) nearest = std::min<uint32_t>(nearest, dist_.To(static_cast<size_t>(a), cell));
  }
  const auto unpacked = static_cast<uint32_t>(static_cast<int>(map_.aims.size()) - packed);
  // A box resting on an aim out of order will likely have to leave it again.
  const uint32_t key = h + static_cast<uint32_t>(on_aims - packed) * kOutOfOrderPenalty;
  return (std::min<uint32_t>(unpacked, 511) << 23) + (nearest << 16) + std::min<uint32_t>(key, 0xFFFF);
}

// Aims packed in the packing order; leaves the next aims to fill in next_aims_ and which boxes are
// packed in packed_box_.
int Search::Packed(const uint16_t* state) {
  std::fill(filled_.begin(), filled_.end(), 0);
  for (int b = 0; b < nb_; ++b) {
    if (!map_.aim[state[1 + b]]) continue;
    const auto it = std::lower_bound(map_.aims.begin(), map_.aims.end(), state[1 + b]);
    filled_[static_cast<size_t>(it - map_.aims.begin())] = 1;
  }
  // The next aims to pack: in each group the empty aims of the lowest rank. Packed boxes stand on
  // aims ranked no later than those.
  NextAims(next_aims_);
  packed_box_.assign(static_cast<size_t>(nb_), 0);
  int packed = 0;
  for (int b = 0; b < nb_; ++b) {
    const int cell = state[1 + b];
    if (!map_.aim[static_cast<size_t>(cell)]) continue;
    const auto a = static_cast<size_t>(std::lower_bound(map_.aims.begin(), map_.aims.end(), cell) - map_.aims.begin());
    if (order_.rank[a] <= first_empty_[static_cast<size_t>(order_.group[a])]) {
      ++packed;
      packed_box_[static_cast<size_t>(b)] = 1;
    }
  }
  return packed;
}

// How many separate areas the pieces (as they stand in occ_) cut the open cells into.
int Search::Regions(const std::vector<uint32_t>& reach, uint32_t reach_stamp) {
  const uint32_t id = ++stamp_;
  int regions = 1;  // the player's, flooded already
  for (int start = 0; start < kMapCells; ++start) {
    if (occ_[static_cast<size_t>(start)] != kEmpty || reach[static_cast<size_t>(start)] == reach_stamp ||
        region_seen_[static_cast<size_t>(start)] == id)
      continue;
    ++regions;
    queue_.clear();
    queue_.push_back(start);
    region_seen_[static_cast<size_t>(start)] = id;
    for (size_t head = 0; head < queue_.size(); ++head) {
      for (int off : kDirOffset) {
        const int n = queue_[head] + off;
        if (occ_[static_cast<size_t>(n)] != kEmpty || region_seen_[static_cast<size_t>(n)] == id) continue;
        region_seen_[static_cast<size_t>(n)] = id;
        queue_.push_back(n);
      }
    }
  }
  return regions;
}

// A box just pushed by `off` onto `dest`, the player behind it: when box and player both stand in a
// tunnel (fixed walls on both sides across the push), the box can only go on, so it is pushed on
// until it leaves the tunnel or reaches an aim. Returns the extra pushes (0: none).
int Search::TunnelRun(int dest, int off) const {
  const int side = off == 1 || off == -1 ? kMapSide : 1;
  auto walled = [&](int c) {
    return !map_.open[static_cast<size_t>(c - side)] && !map_.open[static_cast<size_t>(c + side)];
  };
  int run = 0;
  int box = dest;
  while (run < 60 && !map_.aim[static_cast<size_t>(box)] && walled(box) && walled(box - off)) {
    const int next = box + off;
    if (!map_.open[static_cast<size_t>(next)] || occ_[static_cast<size_t>(next)] != kEmpty) break;
    if (boxes_match_aims_ && dist_.Dead(next)) break;
    box = next;
    ++run;
  }
  return run;
}

void Search::Push(uint32_t cell, const OpenEntry& entry) {
  open_[cell].push(entry);
}

// The next state to expand: the cells take turns in key order.
bool Search::Pop(OpenEntry& entry) {
  if (open_.empty()) return false;
  auto it = open_.lower_bound(turn_);
  if (it == open_.end()) it = open_.begin();
  entry = it->second.top();
  it->second.pop();
  turn_ = it->first + 1;
  if (it->second.empty()) open_.erase(it);
  return true;
}

void Search::NextAims(std::vector<int>& next) {
  first_empty_.assign(static_cast<size_t>(order_.groups), INT32_MAX);
  for (size_t a = 0; a < filled_.size(); ++a) {
    if (!filled_[a]) {
      int& f = first_empty_[static_cast<size_t>(order_.group[a])];
      f = std::min(f, order_.rank[a]);
    }
  }
  next.clear();
  for (size_t a = 0; a < filled_.size(); ++a)
    if (!filled_[a] && order_.rank[a] == first_empty_[static_cast<size_t>(order_.group[a])])
      next.push_back(static_cast<int>(a));
}

// Every moving wall on an aim must be pushed off it at least once.
int Search::WallsOnAims(const uint16_t* state) const {
  int covered = 0;
  for (int w = 0; w < nw_; ++w) covered += map_.aim[state[1 + nb_ + w]] ? 1 : 0;
  return covered;
}

// The bound of a child of the state being expanded, whose piece number `moved` (in the parent's
// order) went to `dest`. Heuristic() of the parent left its matrix and optimum behind: with as many
// boxes as aims only the moved box's column changes, and the optimum is repaired in O(n^2).
int Search::ChildBound(const uint16_t* child, int moved, int dest) {
  if (moved > nb_) return parent_matched_ + WallsOnAims(child);
  if (!boxes_match_aims_) return Heuristic(child, *parent_dist_, child_cost_, child_scratch_);
  const int n = nb_, col = moved - 1;
  std::vector<int32_t>& saved = saved_column_;
  saved.resize(static_cast<size_t>(n));
  for (int a = 0; a < n; ++a) {
    int32_t& c = cost_[static_cast<size_t>(a * n + col)];
    saved[static_cast<size_t>(a)] = c;
    const uint16_t d = parent_dist_->To(static_cast<size_t>(a), dest);
    c = d == kFar ? kUnreachableCost : d;
  }
  scratch_.u = parent_scratch_.u;
  scratch_.v = parent_scratch_.v;
  scratch_.match = parent_scratch_.match;
  const int32_t matched = ReassignColumn(cost_, n, col, scratch_);
  for (int a = 0; a < n; ++a) cost_[static_cast<size_t>(a * n + col)] = saved[static_cast<size_t>(a)];
  if (matched >= kNoAssignment) return -1;
  return matched + WallsOnAims(child);
}

// A piece is frozen when it can move along neither axis: on each axis a wall, or a frozen piece,
// stands beside it (the piece itself counts as a wall while its neighbours are examined).
bool Search::Frozen(int cell) {
  mark_[static_cast<size_t>(cell)] = 1;
  const bool frozen = BlockedOn(cell, 1) && BlockedOn(cell, kMapSide);
  mark_[static_cast<size_t>(cell)] = 0;
  return frozen;
}

bool Search::BlockedOn(int cell, int off) {
  const auto a = static_cast<size_t>(cell - off), b = static_cast<size_t>(cell + off);
  if (!map_.open[a] || mark_[a] || !map_.open[b] || mark_[b]) return true;
  // A box between two dead squares may never travel along this axis.
  if (boxes_match_aims_ && occ_[static_cast<size_t>(cell)] == kBoxPiece && dist_.Dead(static_cast<int>(a)) &&
      dist_.Dead(static_cast<int>(b)))
    return true;
  if (occ_[a] != kEmpty && Frozen(static_cast<int>(a))) return true;
  if (occ_[b] != kEmpty && Frozen(static_cast<int>(b))) return true;
  return false;
}

// After a push onto `dest`: a box frozen off an aim (when every box is needed) or a moving wall
// frozen on an aim makes the level unsolvable. The pushed piece and its neighbours are examined.
bool Search::Deadlocked(int dest) {
  static constexpr int kAround[] = {
      0, -1, 1, -kMapSide, kMapSide, -kMapSide - 1, -kMapSide + 1, kMapSide - 1, kMapSide + 1};
  for (int off : kAround) {
    const int x = dest + off;
    const uint8_t piece = occ_[static_cast<size_t>(x)];
    if (piece == kEmpty) continue;
    const bool on_aim = map_.aim[static_cast<size_t>(x)];
    const bool harmful = piece == kBoxPiece ? (boxes_match_aims_ && !on_aim) : on_aim;
    if (harmful && Frozen(x)) return true;
  }
  return false;
}

// Corral deadlocks. A push that closes off an area the player cannot enter, with work left in it,
// is examined by a small search of its own: every box outside the area is taken away (which can only
// make things easier) and the boxes of the area are pushed about. If that search can neither put
// them all on aims nor open the area to the player, the position is lost. Small searches that run
// out of room prove nothing.
constexpr size_t kCorralBoxes = 10;
constexpr size_t kCorralStates = 600;

bool Search::CorralDeadlock(int dest, int player, uint32_t reach) {
  if (!boxes_match_aims_ || occ_[static_cast<size_t>(dest)] != kBoxPiece) return false;
  auto outside = [&](int c) {
    return map_.open[static_cast<size_t>(c)] && seen_[static_cast<size_t>(c)] != reach;
  };
  const uint32_t id = ++corral_stamp_;
  region_.clear();
  for (int off : kDirOffset) {
    const int n = dest + off;
    if (outside(n) && occ_[static_cast<size_t>(n)] == kEmpty && corral_[static_cast<size_t>(n)] != id) {
      corral_[static_cast<size_t>(n)] = id;
      region_.push_back(n);
    }
  }
  if (region_.empty()) return false;
  kept_.clear();
  bool work = false;
  for (size_t head = 0; head < region_.size(); ++head) {
    const int c = region_[head];
    if (occ_[static_cast<size_t>(c)] == kBoxPiece) {
      kept_.push_back(c);
      if (!map_.aim[static_cast<size_t>(c)]) work = true;
      if (kept_.size() > kCorralBoxes) return false;
    } else if (occ_[static_cast<size_t>(c)] == kEmpty && map_.aim[static_cast<size_t>(c)]) {
      work = true;
    }
    for (int off : kDirOffset) {
      const int n = c + off;
      if (outside(n) && corral_[static_cast<size_t>(n)] != id) {
        corral_[static_cast<size_t>(n)] = id;
        region_.push_back(n);
      }
    }
  }
  if (!work) return false;
  std::sort(kept_.begin(), kept_.end());
  const size_t k = kept_.size();
  const auto saved = occ_;
  auto load = [&](const uint16_t* st) {
    occ_ = board_;
    for (size_t i = 0; i < k; ++i) occ_[st[1 + i]] = kBoxPiece;
  };
  auto key_of = [&](const uint16_t* st) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ k;
    for (size_t i = 0; i <= k; ++i) {
      h ^= st[i];
      h *= 0xFF51AFD7ED558CCDull;
      h ^= h >> 29;
    }
    return h;
  };
  std::vector<uint16_t> cur(k + 1), next(k + 1);
  for (size_t i = 0; i < k; ++i) cur[1 + i] = static_cast<uint16_t>(kept_[i]);
  load(cur.data());
  cur[0] = static_cast<uint16_t>(Reach(player, sub_child_seen_, ++stamp_));
  const uint64_t start_key = key_of(cur.data());
  if (const auto it = corral_cache_.find(start_key); it != corral_cache_.end()) {
    occ_ = saved;
    return it->second;
  }
  bool dead = true;
  sub_visited_.clear();
  sub_visited_.insert(start_key);
  sub_stack_.assign(cur.begin(), cur.end());
  while (dead && !sub_stack_.empty()) {
    std::copy(sub_stack_.end() - static_cast<std::ptrdiff_t>(k + 1), sub_stack_.end(), cur.begin());
    sub_stack_.resize(sub_stack_.size() - (k + 1));
    load(cur.data());
    const uint32_t here = ++stamp_;
    Reach(cur[0], sub_seen_, here);
    for (int c : region_) {
      if (saved[static_cast<size_t>(c)] == kEmpty && sub_seen_[static_cast<size_t>(c)] == here) dead = false;
    }
    for (size_t i = 0; dead && i < k; ++i) {
      const int box = cur[1 + i];
      for (int off : kDirOffset) {
        const int to = box + off;
        if (sub_seen_[static_cast<size_t>(box - off)] != here || !map_.open[static_cast<size_t>(to)] ||
            occ_[static_cast<size_t>(to)] != kEmpty || dist_.Dead(to))
          continue;
        occ_[static_cast<size_t>(box)] = kEmpty;
        occ_[static_cast<size_t>(to)] = kBoxPiece;
        if (!Deadlocked(to)) {
          next = cur;
          next[1 + i] = static_cast<uint16_t>(to);
          std::sort(next.begin() + 1, next.end());
          bool all_on_aims = true;
          for (size_t j = 0; j < k; ++j) all_on_aims = all_on_aims && map_.aim[next[1 + j]];
          next[0] = static_cast<uint16_t>(Reach(box, sub_child_seen_, ++stamp_));
          if (all_on_aims || sub_visited_.size() >= kCorralStates) {
            dead = false;
          } else if (sub_visited_.insert(key_of(next.data())).second) {
            sub_stack_.insert(sub_stack_.end(), next.begin(), next.end());
          }
        }
        occ_[static_cast<size_t>(to)] = kEmpty;
        occ_[static_cast<size_t>(box)] = kBoxPiece;
        if (!dead) break;
      }
    }
  }
  occ_ = saved;
  if (corral_cache_.size() > 4'000'000) corral_cache_.clear();
  corral_cache_.emplace(start_key, dead);
  return dead;
}

// Corral pruning. A corral is a region of cells the player cannot reach (pieces inside count as part
// of it); its barrier is the pieces in it beside a cell the player can reach. When every push of a
// barrier piece that is possible now goes into the corral (I) and every push into the corral can be
// made from where the player can walk now (P), and the corral still has work in it, some push of a
// barrier piece must come before the level can be completed, and pushing elsewhere first never
// shortens a solution: only the barrier's pushes are expanded (the corral with the fewest).
void Search::RestrictToCorral(uint32_t reach, int pieces) {
  allowed_.fill(1);
  (void)pieces;
  auto reached = [&](int c) { return parent_seen_[static_cast<size_t>(c)] == reach; };
  size_t best_pushes = SIZE_MAX;
  const uint32_t first_stamp = corral_stamp_ + 1;
  for (int start = 0; start < kMapCells; ++start) {
    if (!map_.open[static_cast<size_t>(start)] || reached(start) ||
        corral_[static_cast<size_t>(start)] >= first_stamp)
      continue;
    const uint32_t id = ++corral_stamp_;
    queue_.clear();
    queue_.push_back(start);
    corral_[static_cast<size_t>(start)] = id;
    barrier_.clear();
    bool work = false;
    for (size_t head = 0; head < queue_.size(); ++head) {
      const int c = queue_[head];
      const uint8_t piece = occ_[static_cast<size_t>(c)];
      const bool on_aim = map_.aim[static_cast<size_t>(c)];
      if (on_aim && piece != kBoxPiece) work = true;
      if (piece == kBoxPiece && !on_aim && boxes_match_aims_) work = true;
      bool beside_reach = false;
      for (int off : kDirOffset) {
        const int n = c + off;
        if (reached(n)) beside_reach = true;
        if (!map_.open[static_cast<size_t>(n)] || reached(n) || corral_[static_cast<size_t>(n)] == id) continue;
        corral_[static_cast<size_t>(n)] = id;
        queue_.push_back(n);
      }
      if (piece != kEmpty && beside_reach) barrier_.push_back(c);
    }
    if (!work || barrier_.empty()) continue;
    size_t pushes = 0;
    bool pi = true;
    for (int b : barrier_) {
      for (int off : kDirOffset) {
        const int from = b - off, to = b + off;
        if (!map_.open[static_cast<size_t>(to)] || occ_[static_cast<size_t>(to)] != kEmpty ||
            !map_.open[static_cast<size_t>(from)])
          continue;
        const bool into = corral_[static_cast<size_t>(to)] == id;
        if (reached(from)) {
          if (!into) pi = false;  // a push out of the corral: not an I-corral
          ++pushes;
        } else if (into) {
          pi = false;  // a push into the corral the player cannot make now: not a P-corral
        }
        if (!pi) break;
      }
      if (!pi) break;
    }
    if (pi && pushes > 0 && pushes < best_pushes) {
      best_pushes = pushes;
      best_barrier_ = barrier_;
    }
  }
  if (best_pushes == SIZE_MAX) return;
  allowed_.fill(0);
  for (int b : best_barrier_) allowed_[static_cast<size_t>(b)] = 1;
}

size_t Search::Hash(const uint16_t* state) const {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < stride_; ++i) {
    h ^= state[i];
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  return static_cast<size_t>(h);
}

int32_t Search::Find(const uint16_t* state, size_t& slot) const {
  const size_t mask = table_.size() - 1;
  slot = Hash(state) & mask;
  while (table_[slot] >= 0) {
    if (std::equal(state, state + stride_, State(table_[slot]))) return table_[slot];
    slot = (slot + 1) & mask;
  }
  return -1;
}

int32_t Search::Add(const uint16_t* state, const Node& node, size_t slot) {
  const auto id = static_cast<int32_t>(nodes_.size());
  arena_.insert(arena_.end(), state, state + stride_);
  nodes_.push_back(node);
  table_[slot] = id;
  if (nodes_.size() * 2 > table_.size()) Grow();
  return id;
}

void Search::Grow() {
  std::vector<int32_t> old(table_.size() * 2, -1);
  table_.swap(old);
  const size_t mask = table_.size() - 1;
  for (int32_t id : old) {
    if (id < 0) continue;
    size_t slot = Hash(State(id)) & mask;
    while (table_[slot] >= 0) slot = (slot + 1) & mask;
    table_[slot] = id;
  }
}

// The player's shortest walk between two cells with the pieces as they stand in occ_.
std::string Search::Path(int from, int to) {
  if (from == to) return {};
  std::vector<int8_t> via(kMapCells, -1);
  queue_.clear();
  queue_.push_back(from);
  via[static_cast<size_t>(from)] = 4;
  for (size_t head = 0; head < queue_.size() && via[static_cast<size_t>(to)] < 0; ++head) {
    const int c = queue_[head];
    for (int d = 0; d < 4; ++d) {
      const int n = c + kDirOffset[static_cast<size_t>(d)];
      if (via[static_cast<size_t>(n)] >= 0 || !map_.open[static_cast<size_t>(n)] ||
          occ_[static_cast<size_t>(n)])
        continue;
      via[static_cast<size_t>(n)] = static_cast<int8_t>(d);
      queue_.push_back(n);
    }
  }
  std::string walk;
  for (int c = to; c != from;) {
    const int d = via[static_cast<size_t>(c)];
    walk.push_back(kStepLetter[static_cast<size_t>(d)]);
    c -= kDirOffset[static_cast<size_t>(d)];
  }
  std::reverse(walk.begin(), walk.end());
  return walk;
}

std::string Search::Replay(int32_t goal) {
  std::vector<int32_t> chain;
  for (int32_t id = goal; nodes_[static_cast<size_t>(id)].parent >= 0;
       id = nodes_[static_cast<size_t>(id)].parent)
    chain.push_back(id);
  std::reverse(chain.begin(), chain.end());
  occ_ = board_;
  for (MapCell b : map_.boxes) occ_[b] = kBoxPiece;
  for (MapCell w : map_.moving_walls) occ_[w] = kWallPiece;
  int player = map_.player;
  std::string moves;
  for (int32_t id : chain) {
    const Node& n = nodes_[static_cast<size_t>(id)];
    const int off = kDirOffset[n.dir];
    moves += Path(player, n.from - off);
    const int to = n.from + off * n.run;
    moves.append(n.run, kPushLetter[n.dir]);
    occ_[static_cast<size_t>(to)] = occ_[n.from];
    occ_[n.from] = kEmpty;
    player = to - off;
  }
  return moves;
}

void Search::Finish(SolveResult& r, int32_t goal) {
  r.status = SolveStatus::kSolved;
  r.moves = Replay(goal);
  r.pushes = static_cast<int>(std::count_if(r.moves.begin(), r.moves.end(), [](char c) { return c < 'a'; }));
  r.optimal = weight_pct_ == 100;
}

SolveResult Search::Run() {
  SolveResult r;
  auto done = [&](SolveResult& res) -> SolveResult {
    res.stored = static_cast<int64_t>(nodes_.size());
    res.seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    return res;
  };
  if (map_.player < 0) {
    r.reason = "the level has no player";
    return done(r);
  }
  if (map_.boxes.size() < map_.aims.size()) {
    r.reason = "the level has fewer boxes than aims";
    return done(r);
  }

  std::vector<uint16_t> root(static_cast<size_t>(stride_));
  std::copy(map_.boxes.begin(), map_.boxes.end(), root.begin() + 1);
  std::copy(map_.moving_walls.begin(), map_.moving_walls.end(), root.begin() + 1 + nb_);
  for (int i = 1; i < stride_; ++i) occ_[root[static_cast<size_t>(i)]] = i <= nb_ ? kBoxPiece : kWallPiece;
  root[0] = static_cast<uint16_t>(Reach(map_.player, seen_, ++stamp_));
  const uint32_t root_reach = stamp_;
  const int h0 = Heuristic(root.data());
  if (h0 < 0) {
    r.reason = "a box can never reach an aim from where it stands";
    for (MapCell b : map_.boxes) {
      if (dist_.Dead(b))
        r.reason = "the box at column " + std::to_string(MapX(b)) + ", row " + std::to_string(MapY(b)) +
                   " can never reach an aim";
    }
    return done(r);
  }
  r.lower_bound = h0;
  table_.assign(1 << 16, -1);
  size_t slot = 0;
  Find(root.data(), slot);
  const int32_t root_id = Add(root.data(), Node{-1, 0, static_cast<uint16_t>(h0), 0, 0, 0, 1, 0}, slot);
  if (h0 == 0) {
    Finish(r, root_id);
    return done(r);
  }
  // Feature search: a push that raises the aims packed or lowers the regions is progress, any other
  // push adds one to the state's weight.
  if (options_.features) {
    Push(CellOf(Packed(root.data()), Regions(seen_, root_reach)), {FeatureKey(0, static_cast<uint32_t>(h0)), 0, root_id});
  } else {
    Push(0, {Priority(root.data(), 0, static_cast<uint32_t>(h0)), 0, root_id});
  }
  const bool macros = options_.features;

  std::vector<uint16_t> child(static_cast<size_t>(stride_));
  const int pieces = nb_ + nw_;
  OpenEntry top{};
  while (Pop(top)) {
    Node& cur = nodes_[static_cast<size_t>(top.id)];
    if (cur.closed || cur.g != top.g) continue;
    cur.closed = 1;
    const uint16_t g = cur.g;
    const uint16_t weight = cur.weight;
    // The piece the last push moved: pushing it on continues one move of the feature search.
    const int last_moved = cur.parent < 0 ? -1 : cur.from + kDirOffset[cur.dir] * cur.run;
    ++r.expanded;
    if ((r.expanded & 63) == 0 &&
        std::chrono::duration<double>(Clock::now() - start_).count() > options_.max_seconds) {
      r.status = SolveStatus::kLimitReached;
      r.reason = "time limit reached";
      return done(r);
    }
    if (static_cast<int64_t>(nodes_.size()) >= options_.max_states) {
      r.status = SolveStatus::kLimitReached;
      r.reason = "state limit reached";
      return done(r);
    }

    parent_state_.assign(State(top.id), State(top.id) + stride_);
    const std::vector<uint16_t>& parent_state = parent_state_;
    occ_ = board_;
    for (int i = 1; i <= pieces; ++i)
      occ_[parent_state[static_cast<size_t>(i)]] = i <= nb_ ? kBoxPiece : kWallPiece;
    const uint32_t parent_stamp = ++stamp_;
    Reach(parent_state[0], parent_seen_, parent_stamp);
    RestrictToCorral(parent_stamp, pieces);
    int parent_packed = 0, parent_regions = 0;
    if (options_.features) {
      parent_packed = Packed(parent_state.data());
      parent_regions = Regions(parent_seen_, parent_stamp);
    }
    parent_dist_ = &TableFor(parent_state.data());
    parent_matched_ = Heuristic(parent_state.data(), *parent_dist_, cost_, scratch_) - WallsOnAims(parent_state.data());
    parent_scratch_.u = scratch_.u;
    parent_scratch_.v = scratch_.v;
    parent_scratch_.match = scratch_.match;

    for (int i = 1; i <= pieces; ++i) {
      const int c = parent_state[static_cast<size_t>(i)];
      if (!allowed_[static_cast<size_t>(c)]) continue;
      const uint8_t type = occ_[static_cast<size_t>(c)];
      for (int d = 0; d < 4; ++d) {
        const int off = kDirOffset[static_cast<size_t>(d)];
        int dest = c + off;
        if (parent_seen_[static_cast<size_t>(c - off)] != parent_stamp ||
            !map_.open[static_cast<size_t>(dest)] || occ_[static_cast<size_t>(dest)] != kEmpty)
          continue;
        occ_[static_cast<size_t>(c)] = kEmpty;
        const int run = 1 + (macros && type == kBoxPiece ? TunnelRun(dest, off) : 0);
        dest = c + off * run;
        occ_[static_cast<size_t>(dest)] = type;
        if (!Deadlocked(dest)) {
          std::copy(parent_state.begin(), parent_state.end(), child.begin());
          // Keep each group sorted: move the new cell into place within its group.
          const int lo = i <= nb_ ? 1 : 1 + nb_, hi = i <= nb_ ? nb_ : pieces;
          int k = i;
          child[static_cast<size_t>(k)] = static_cast<uint16_t>(dest);
          while (k > lo && child[static_cast<size_t>(k - 1)] > child[static_cast<size_t>(k)]) {
            std::swap(child[static_cast<size_t>(k - 1)], child[static_cast<size_t>(k)]);
            --k;
          }
          while (k < hi && child[static_cast<size_t>(k + 1)] < child[static_cast<size_t>(k)]) {
            std::swap(child[static_cast<size_t>(k + 1)], child[static_cast<size_t>(k)]);
            ++k;
          }
          child[0] = static_cast<uint16_t>(Reach(dest - off, seen_, ++stamp_));
          const uint32_t child_reach = stamp_;
          const bool corral_dead = type == kBoxPiece && CorralDeadlock(dest, dest - off, stamp_);
          // A box that comes to rest frozen on an aim changes the distances for the others.
          const bool freezes = type == kBoxPiece && map_.aim[static_cast<size_t>(dest)] && Frozen(dest);
          const int h = corral_dead ? -1
                        : freezes   ? Heuristic(child.data(), TableFor(child.data()), child_cost_, child_scratch_)
                                    : ChildBound(child.data(), i, dest);
#ifdef VELLORIN_CHECK_BOUND
          {
            const int na = static_cast<int>(map_.aims.size());
            std::vector<int32_t> m(static_cast<size_t>(na * nb_));
            for (int a = 0; a < na; ++a)
              for (int b = 0; b < nb_; ++b) {
                const uint16_t dd = parent_dist_->To(static_cast<size_t>(a), child[static_cast<size_t>(1 + b)]);
                m[static_cast<size_t>(a * nb_ + b)] = dd == kFar ? kUnreachableCost : dd;
              }
            const int32_t full = MinAssignment(m, na, nb_);
            const int expect = full >= kNoAssignment ? -1 : full + WallsOnAims(child.data());
            if (!freezes && h != expect) std::abort();
          }
#endif
          if (h >= 0) {
            const auto g2 = static_cast<uint16_t>(g + run);
            uint32_t cell = 0;
            uint16_t w2 = 0;
            if (options_.features) {
              const int packed = Packed(child.data()), regions = Regions(seen_, child_reach);
              cell = CellOf(packed, regions);
              const bool progress = c == last_moved || packed > parent_packed || regions < parent_regions;
              const int stuck = freezes && packed <= parent_packed ? options_.frozen_out_of_order : 0;
              w2 = static_cast<uint16_t>(std::min(weight + (progress ? 0 : 1) + stuck, 0xFFFF));
            }
            const Node node{top.id,
                            g2,
                            static_cast<uint16_t>(h),
                            static_cast<uint16_t>(c),
                            w2,
                            static_cast<uint8_t>(d),
                            static_cast<uint8_t>(run),
                            0};
            const int32_t id = Admit(child.data(), node);
            if (id >= 0) {
              if (h == 0) {
                Finish(r, id);
                return done(r);
              }
              if (options_.features) {
                const Node& queued = nodes_[static_cast<size_t>(id)];
                Push(cell, {FeatureKey(queued.weight, static_cast<uint32_t>(h)), queued.g, id});
              } else {
                Push(0, {Priority(child.data(), g2, static_cast<uint32_t>(h)), g2, id});
              }
            }
          }
        }
        occ_[static_cast<size_t>(dest)] = kEmpty;
        occ_[static_cast<size_t>(c)] = type;
      }
    }
    if (options_.features) {
      const int32_t goal = Advise(top.id, parent_stamp);
      if (goal >= 0) {
        Finish(r, goal);
        return done(r);
      }
    }
  }
  if (macros) {  // tunnel moves skip positions, so an exhausted search proves nothing
    r.status = SolveStatus::kLimitReached;
    r.reason = "the feature search ran out of positions";
    return done(r);
  }
  r.reason = "no sequence of moves completes the level";
  return done(r);
}

// The shortest way to push the box on `start` onto `target` with every other piece standing still,
// the player starting where the state being expanded lets it walk (parent_seen_). Leaves the pushes
// in path_. The search is breadth first over (box cell, side of the player).
constexpr size_t kPathNodes = 800;

bool Search::PushPath(int start, int target, uint32_t parent_stamp) {
  const uint32_t visit = ++path_stamp_;
  path_nodes_.clear();
  for (int d = 0; d < 4; ++d) {
    const int p = start + kDirOffset[static_cast<size_t>(d)];
    if (parent_seen_[static_cast<size_t>(p)] != parent_stamp) continue;
    path_visited_[static_cast<size_t>(start * 4 + d)] = visit;
    path_nodes_.push_back({start, d, -1, -1});
  }
  occ_[static_cast<size_t>(start)] = kEmpty;
  int found = -1;
  for (size_t head = 0; head < path_nodes_.size() && found < 0 && path_nodes_.size() < kPathNodes; ++head) {
    const PathStep at = path_nodes_[head];
    // Sides of the box the player can walk between are one node: the first of them to be taken
    // pushes for all.
    if (path_covered_[static_cast<size_t>(at.cell * 4 + at.side)] == visit) continue;
    occ_[static_cast<size_t>(at.cell)] = kBoxPiece;
    const uint32_t here = ++stamp_;
    Reach(at.cell + kDirOffset[static_cast<size_t>(at.side)], path_seen_, here);
    occ_[static_cast<size_t>(at.cell)] = kEmpty;
    for (int d = 0; d < 4; ++d) {
      if (path_seen_[static_cast<size_t>(at.cell + kDirOffset[static_cast<size_t>(d)])] == here)
        path_covered_[static_cast<size_t>(at.cell * 4 + d)] = visit;
    }
    for (int e = 0; e < 4 && found < 0; ++e) {
      const int off = kDirOffset[static_cast<size_t>(e)];
      const int to = at.cell + off;
      if (path_seen_[static_cast<size_t>(at.cell - off)] != here || !map_.open[static_cast<size_t>(to)] ||
          occ_[static_cast<size_t>(to)] != kEmpty || (boxes_match_aims_ && dist_.Dead(to)))
        continue;
      const int side = e ^ 1;  // the player now stands where the box was
      uint32_t& mark = path_visited_[static_cast<size_t>(to * 4 + side)];
      if (mark == visit) continue;
      mark = visit;
      path_nodes_.push_back({to, side, static_cast<int>(head), e});
      if (to == target) found = static_cast<int>(path_nodes_.size()) - 1;
    }
  }
  occ_[static_cast<size_t>(start)] = kBoxPiece;
  path_.clear();
  for (int n = found; n >= 0 && path_nodes_[static_cast<size_t>(n)].prev >= 0; n = path_nodes_[static_cast<size_t>(n)].prev) {
    const PathStep& step = path_nodes_[static_cast<size_t>(n)];
    path_.emplace_back(step.cell - kDirOffset[static_cast<size_t>(step.dir)], step.dir);
  }
  std::reverse(path_.begin(), path_.end());
  return found >= 0;
}

// Adds a state reached by one push (or finds it stored already); returns its id, or -1 when it was
// stored with no fewer pushes. Only queued states are ever expanded.
int32_t Search::Store(const std::vector<uint16_t>& state, const Node& node, bool queue, uint32_t cell) {
  if (!queue) {
    size_t s = 0;
    int32_t id = Find(state.data(), s);
    if (id < 0) {
      id = Add(state.data(), node, s);
      nodes_[static_cast<size_t>(id)].closed = kPassed;
    }
    return id;
  }
  const int32_t id = Admit(state.data(), node);
  if (id >= 0) {
    const Node& queued = nodes_[static_cast<size_t>(id)];
    Push(cell, {FeatureKey(queued.weight, queued.h), queued.g, id});
  }
  return id;
}

// A position reached by a push: stored when new; taken over when this way has fewer pushes and
// it is still open; with `revisit`, reopened when an advised move only passed through it (keeping
// the way it was first reached: a new parent could close a loop). Returns its id to queue, or -1.
int32_t Search::Admit(const uint16_t* state, const Node& node) {
  size_t s = 0;
  const int32_t id = Find(state, s);
  if (id < 0) return Add(state, node, s);
  Node& stored = nodes_[static_cast<size_t>(id)];
  if (node.g < stored.g && !stored.closed) {
    stored = node;
    return id;
  }
  if (options_.revisit && stored.closed == kPassed) {
    stored.closed = 0;
    stored.weight = std::min(stored.weight, node.weight);
    stored.h = node.h;
    return id;
  }
  return -1;
}

// The packing advisor of the feature search: for each aim to fill next, the nearest unpacked box
// that can be pushed onto it with everything else standing still is pushed there, as one move
// that costs no weight. The pushes on the way are stored (never expanded) so that the solution can
// be played back. Returns the id of a completed level, or -1. occ_ holds the state being expanded.
constexpr int kAdvisedBoxes = 3;

int32_t Search::Advise(int32_t parent_id, uint32_t parent_stamp) {
  Packed(parent_state_.data());
  const std::vector<int> aims = next_aims_;
  const std::vector<char> packed = packed_box_;
  const Node parent = nodes_[static_cast<size_t>(parent_id)];
  for (int a : aims) {
    const int target = map_.aims[static_cast<size_t>(a)];
    if (occ_[static_cast<size_t>(target)] != kEmpty) continue;
    // The unpacked boxes nearest to the aim first; the shortest path of the first few found wins.
    std::vector<std::pair<int, int>> near;
    for (int b = 0; b < nb_; ++b) {
      const uint16_t d = dist_.To(static_cast<size_t>(a), parent_state_[static_cast<size_t>(1 + b)]);
      if (!packed[static_cast<size_t>(b)] && d != kFar) near.emplace_back(d, b);
    }
    std::sort(near.begin(), near.end());
    best_path_.clear();
    int tried = 0;
    for (const auto& [d, b] : near) {
      if (tried >= kAdvisedBoxes || (!best_path_.empty() && static_cast<size_t>(d) >= best_path_.size())) break;
      if (!PushPath(parent_state_[static_cast<size_t>(1 + b)], target, parent_stamp)) continue;
      ++tried;
      if (best_path_.empty() || path_.size() < best_path_.size()) best_path_ = path_;
    }
    if (best_path_.empty()) continue;
    // Play the path, storing each position on the way.
    advice_state_ = parent_state_;
    int32_t prev = parent_id, goal = -1;
    uint16_t g = parent.g;
    int box = best_path_.front().first;
    for (size_t k = 0; k < best_path_.size(); ++k) {
      const auto [from, dir] = best_path_[k];
      const int to = from + kDirOffset[static_cast<size_t>(dir)];
      occ_[static_cast<size_t>(from)] = kEmpty;
      occ_[static_cast<size_t>(to)] = kBoxPiece;
      auto it = std::find(advice_state_.begin() + 1, advice_state_.begin() + 1 + nb_, from);
      *it = static_cast<uint16_t>(to);
      std::sort(advice_state_.begin() + 1, advice_state_.begin() + 1 + nb_);
      advice_state_[0] = static_cast<uint16_t>(Reach(from, seen_, ++stamp_));
      const uint32_t advice_reach = stamp_;
      ++g;
      box = to;
      const bool last = k + 1 == best_path_.size();
      Node node{prev, g, 0, static_cast<uint16_t>(from), parent.weight, static_cast<uint8_t>(dir), 1, 0};
      uint32_t cell = 0;
      if (last) {
        const int h = Heuristic(advice_state_.data());
        if (h < 0 || Deadlocked(to)) break;
        node.h = static_cast<uint16_t>(h);
        cell = CellOf(Packed(advice_state_.data()), options_.regions ? Regions(seen_, advice_reach) : 0);
        const int32_t id = Store(advice_state_, node, true, cell);
        if (id >= 0 && h == 0) goal = id;
      } else {
        prev = Store(advice_state_, node, false, 0);
        if (prev < 0) break;
      }
    }
    // Put the board back as the state being expanded has it.
    occ_[static_cast<size_t>(box)] = kEmpty;
    occ_[static_cast<size_t>(best_path_.front().first)] = kBoxPiece;
    if (goal >= 0) return goal;
  }
  return -1;
}

LostPosition Search::Walk(const std::string& moves) {
  LostPosition lost;
  occ_ = board_;
  for (MapCell b : map_.boxes) occ_[b] = kBoxPiece;
  for (MapCell w : map_.moving_walls) occ_[w] = kWallPiece;
  int player = map_.player, pushes = 0;
  for (char m : moves) {
    const char lower = static_cast<char>(m | 0x20);
    const auto d = static_cast<size_t>(std::find(kStepLetter.begin(), kStepLetter.end(), lower) - kStepLetter.begin());
    if (player < 0 || d >= 4) break;
    const int off = kDirOffset[d], next = player + off;
    if (!map_.open[static_cast<size_t>(next)]) break;
    if (occ_[static_cast<size_t>(next)] != kEmpty) {
      const int dest = next + off;
      if (!map_.open[static_cast<size_t>(dest)] || occ_[static_cast<size_t>(dest)] != kEmpty) break;
      occ_[static_cast<size_t>(dest)] = occ_[static_cast<size_t>(next)];
      occ_[static_cast<size_t>(next)] = kEmpty;
      ++pushes;
      const bool box = occ_[static_cast<size_t>(dest)] == kBoxPiece;
      Reach(next, seen_, ++stamp_);
      if (box && boxes_match_aims_ && dist_.Dead(dest)) {
        lost.check = "dead square";
      } else if (Deadlocked(dest)) {
        lost.check = "frozen";
      } else if (box && CorralDeadlock(dest, next, stamp_)) {
        lost.check = "corral";
      }
      if (!lost.check.empty()) {
        lost.push = pushes;
        return lost;
      }
    }
    player = next;
  }
  return lost;
}

}  // namespace

LostPosition FirstLostPush(const PuzzleMap& map, const std::string& moves) {
  return Search(map, SolverOptions{}).Walk(moves);
}

SolveResult Solve(const PuzzleMap& map, const SolverOptions& options) {
  return Search(map, options).Run();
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
