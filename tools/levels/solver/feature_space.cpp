// The features of the feature-space search: aims packed in the level's packing order and the number
// of areas the pieces cut the player's space into (Shoham and Schaeffer's FESS, "Festival"); cells of
// equal features take turns. Tunnel macros push a box through a one-wide tunnel in one move (the
// tunnel macro of Junghanns' Rolling Stone).
#include "solver/search.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace vellorin::levels::solver {

// Aims packed in the packing order; leaves the next aims to fill in next_aims_ and which boxes are
// packed in packed_box_.
int Search::Packed(const uint16_t* state) {
  std::fill(filled_.begin(), filled_.end(), 0);
  for (int b = 0; b < nb_; ++b) {
    const int a = aim_index_[state[1 + b]];
    if (a >= 0) filled_[static_cast<size_t>(a)] = 1;
  }
  // The next aims to pack: in each group the empty aims of the lowest rank. Packed boxes stand on
  // aims ranked no later than those.
  NextAims(next_aims_);
  packed_box_.assign(static_cast<size_t>(nb_), 0);
  int packed = 0, filled_count = 0;
  for (int b = 0; b < nb_; ++b) {
    const int aim = aim_index_[state[1 + b]];
    if (aim < 0) continue;
    ++filled_count;
    const auto a = static_cast<size_t>(aim);
    if (InOrder(a, order_.rank[a] <= first_empty_[static_cast<size_t>(order_.group[a])])) {
      ++packed;
      packed_box_[static_cast<size_t>(b)] = 1;
    }
  }
  // Filled out of order but cutting nothing off: every filled aim counts (safe_fills.cpp).
  if (options_.safe_fills && packed < filled_count && SafeFills(state)) {
    for (int b = 0; b < nb_; ++b) packed_box_[static_cast<size_t>(b)] = map_.aim[state[1 + b]] ? 1 : 0;
    packed = filled_count;
  }
  return packed;
}

// How many separate areas the pieces (as they stand in occ_) cut the open cells into.
int Search::Regions(const std::vector<uint32_t>& reach, uint32_t reach_stamp) {
  return count_regions_(occ_, open_cells_, reach, reach_stamp);
}

int RegionCount::Count(const std::array<uint8_t, kMapCells>& occ, const std::vector<int>& open_cells,
                       const std::vector<uint32_t>& reach, uint32_t reach_stamp, bool label) {
  const uint32_t id = ++stamp_;
  int regions = 1;                      // the player's, flooded already
  for (const int start : open_cells) {  // only open cells can start an area
    if (occ[static_cast<size_t>(start)] != kEmpty || seen_[static_cast<size_t>(start)] == id) continue;
    if (reach[static_cast<size_t>(start)] == reach_stamp) {
      if (label) area_[static_cast<size_t>(start)] = 0;
      continue;
    }
    Flood(occ, start, id, label ? regions : -1);
    ++regions;
  }
  return regions;
}

// Marks the free cells joined to `start` with `id`, and with area `label` unless it is -1.
void RegionCount::Flood(const std::array<uint8_t, kMapCells>& occ, int start, uint32_t id, int label) {
  queue_.assign(1, start);
  seen_[static_cast<size_t>(start)] = id;
  for (size_t head = 0; head < queue_.size(); ++head) {
    if (label >= 0) area_[static_cast<size_t>(queue_[head])] = label;
    for (int off : kDirOffset) {
      const int n = queue_[head] + off;
      if (occ[static_cast<size_t>(n)] != kEmpty || seen_[static_cast<size_t>(n)] == id) continue;
      seen_[static_cast<size_t>(n)] = id;
      queue_.push_back(n);
    }
  }
}

int RegionCount::Child(const std::array<uint8_t, kMapCells>& occ, int from, int to,
                       const std::vector<uint32_t>& reach, uint32_t reach_stamp) {
  // The parent's areas round the two cells: the filled cell's, and those beside the freed one.
  int gone[5], n_gone = 0;
  auto lose = [&](int area) {
    if (std::find(gone, gone + n_gone, area) == gone + n_gone) gone[n_gone++] = area;
  };
  lose(area_[static_cast<size_t>(to)]);
  for (int off : kDirOffset) {
    const int c = from + off;
    if (c != to && occ[static_cast<size_t>(c)] == kEmpty) lose(area_[static_cast<size_t>(c)]);
  }
  // The child's areas round them: the freed cell's, and those beside the filled one.
  const uint32_t id = ++stamp_;
  int made = 0;
  bool player = false;
  auto make = [&](int c) {
    if (occ[static_cast<size_t>(c)] != kEmpty || seen_[static_cast<size_t>(c)] == id) return;
    if (reach[static_cast<size_t>(c)] == reach_stamp) {
      made += player ? 0 : 1;
      player = true;
      return;
    }
    Flood(occ, c, id, -1);
    ++made;
  };
  make(from);
  for (int off : kDirOffset) make(to + off);
  return parent_regions_ - n_gone + made;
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
    if (!filled_[a] && InOrder(a, order_.rank[a] == first_empty_[static_cast<size_t>(order_.group[a])]))
      next.push_back(static_cast<int>(a));
}

// With `near_order`: per aim, whether its group has exactly two doors, and the aims of its group
// ranked before it within `near_order` cells.
void Search::NearOrder() {
  const size_t n = map_.aims.size();
  near_group_.assign(n, 0);
  near_before_.assign(n, {});
  for (size_t a = 0; a < n; ++a) {
    near_group_[a] = order_.doors[static_cast<size_t>(order_.group[a])] == 2 ? 1 : 0;
    if (!near_group_[a]) continue;
    for (size_t b = 0; b < n; ++b) {
      const int dx = std::abs(MapX(map_.aims[a]) - MapX(map_.aims[b]));
      const int dy = std::abs(MapY(map_.aims[a]) - MapY(map_.aims[b]));
      if (order_.group[b] == order_.group[a] && order_.rank[b] < order_.rank[a] &&
          std::max(dx, dy) <= options_.near_order)
        near_before_[a].push_back(static_cast<int>(b));
    }
  }
}

// Whether aim `a` is next in the packing order (filled: packed in order): `whole` by the whole order
// of its group, or, in a group with exactly two doors under `near_order`, when every aim ranked
// before it within `near_order` cells is filled.
bool Search::InOrder(size_t a, bool whole) const {
  if (near_group_.empty() || !near_group_[a]) return whole;
  for (int b : near_before_[a])
    if (!filled_[static_cast<size_t>(b)]) return false;
  return true;
}

}  // namespace vellorin::levels::solver
