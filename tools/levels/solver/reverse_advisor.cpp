// The advisor of the feature search in reverse (the packing advisor of the forward search turned
// round): the nearest box that can be pulled onto the next start cell in the start order, everything
// else standing still, is pulled there along the shortest such way, as one move.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "solver/backward_search.h"

namespace vellorin::levels::solver {

// The shortest way to pull the box on `start` back onto `target` with every other box standing
// still, the player starting in the area of the state being expanded (parent_seen_). Leaves the
// pulls in path_. Breadth first over (box cell, side the player stands on); occ_ holds the state.
constexpr size_t kPathNodes = 800;

bool BackwardSearch::PullPath(int start, int target, const uint16_t* to_target, uint32_t parent_stamp) {
  const uint32_t visit = ++path_stamp_;
  path_nodes_.clear();
  for (int d = 0; d < 4; ++d) {
    const int p = start + kDirOffset[static_cast<size_t>(d)];
    if (parent_seen_[static_cast<size_t>(p)] != parent_stamp) continue;
    path_visited_[static_cast<size_t>(start * 4 + d)] = visit;
    path_nodes_.push_back({start, d, -1});
  }
  occ_[static_cast<size_t>(start)] = kEmpty;
  int found = -1;
  for (size_t head = 0; head < path_nodes_.size() && found < 0 && path_nodes_.size() < kPathNodes; ++head) {
    const PathStep at = path_nodes_[head];
    const int off = kDirOffset[static_cast<size_t>(at.side)];
    const int to = at.cell + off, player = at.cell + 2 * off;
    if (occ_[static_cast<size_t>(player)] != kEmpty || to_target[to] == kFar) continue;
    // The sides of the box on `to` the player can walk to from `player`.
    occ_[static_cast<size_t>(to)] = kBoxPiece;
    const uint32_t flood = ++stamp_;
    Reach(player, path_seen_, flood);
    occ_[static_cast<size_t>(to)] = kEmpty;
    for (int d = 0; d < 4; ++d) {
      const int p = to + kDirOffset[static_cast<size_t>(d)];
      if (path_seen_[static_cast<size_t>(p)] != flood) continue;
      uint32_t& mark = path_visited_[static_cast<size_t>(to * 4 + d)];
      if (mark == visit) continue;
      mark = visit;
      path_nodes_.push_back({to, d, static_cast<int>(head)});
    }
    if (to == target) {
      // Any side will do at the end: keep the node that pulled it here.
      path_nodes_.push_back({to, at.side, static_cast<int>(head)});
      found = static_cast<int>(path_nodes_.size()) - 1;
    }
  }
  occ_[static_cast<size_t>(start)] = kBoxPiece;
  path_.clear();
  for (int n = found; n >= 0 && path_nodes_[static_cast<size_t>(n)].prev >= 0;
       n = path_nodes_[static_cast<size_t>(n)].prev) {
    const PathStep& from = path_nodes_[static_cast<size_t>(path_nodes_[static_cast<size_t>(n)].prev)];
    path_.emplace_back(from.cell, from.side);
  }
  std::reverse(path_.begin(), path_.end());
  return found >= 0;
}

// The advisor of the feature search in reverse: for each start cell to fill next in the start
// order, the nearest box not yet brought back that can be pulled there with everything else
// standing still is pulled there, as one move that costs no weight. The positions on the way are
// stored, never expanded, so that the solution plays back. Returns the id of a goal, or -1.
constexpr int kAdvisedBoxes = 3;

int32_t BackwardSearch::Advise(int32_t parent_id, const std::vector<uint16_t>& parent,
                               uint32_t parent_stamp) {
  OnStarts(parent.data() + 1);
  // The next start cells: in each group the empty ones of the lowest rank; the boxes standing on
  // start cells ranked no later are brought back already.
  std::vector<int> first_empty(static_cast<size_t>(order_.groups), INT32_MAX);
  for (size_t s = 0; s < filled_.size(); ++s)
    if (!filled_[s])
      first_empty[static_cast<size_t>(order_.group[s])] =
          std::min(first_empty[static_cast<size_t>(order_.group[s])], order_.rank[s]);
  std::vector<char> done_box(static_cast<size_t>(nb_), 0);
  for (int b = 0; b < nb_; ++b) {
    const int cell = parent[static_cast<size_t>(1 + b)];
    if (!start_cell_[static_cast<size_t>(cell)]) continue;
    const auto s = static_cast<size_t>(std::lower_bound(map_.boxes.begin(), map_.boxes.end(), cell) -
                                       map_.boxes.begin());
    done_box[static_cast<size_t>(b)] = order_.rank[s] <= first_empty[static_cast<size_t>(order_.group[s])];
  }
  const Node base = positions_.At(parent_id);
  std::vector<uint16_t> step(parent.size());
  for (size_t s = 0; s < filled_.size(); ++s) {
    if (filled_[s] || order_.rank[s] != first_empty[static_cast<size_t>(order_.group[s])]) continue;
    const int target = map_.boxes[s];
    if (occ_[static_cast<size_t>(target)] != kEmpty) continue;
    std::vector<std::pair<int, int>> near;
    for (int b = 0; b < nb_; ++b) {
      const uint16_t d = dist_[s * kMapCells + parent[static_cast<size_t>(1 + b)]];
      if (!done_box[static_cast<size_t>(b)] && d != kFar) near.emplace_back(d, b);
    }
    std::sort(near.begin(), near.end());
    best_path_.clear();
    int tried = 0;
    for (const auto& [d, b] : near) {
      if (tried >= kAdvisedBoxes || (!best_path_.empty() && static_cast<size_t>(d) >= best_path_.size()))
        break;
      if (!PullPath(parent[static_cast<size_t>(1 + b)], target, &dist_[s * kMapCells], parent_stamp))
        continue;
      ++tried;
      if (best_path_.empty() || path_.size() < best_path_.size()) best_path_ = path_;
    }
    if (best_path_.empty()) continue;
    step = parent;
    int32_t prev = parent_id, goal = -1;
    uint16_t g = base.g;
    const int first = best_path_.front().first;
    int box = first;
    for (size_t k = 0; k < best_path_.size(); ++k) {
      const auto [from, side] = best_path_[k];
      const int off = kDirOffset[static_cast<size_t>(side)];
      const int to = from + off;
      occ_[static_cast<size_t>(from)] = kEmpty;
      occ_[static_cast<size_t>(to)] = kBoxPiece;
      box = to;
      *std::find(step.begin() + 1, step.end(), from) = static_cast<uint16_t>(to);
      std::sort(step.begin() + 1, step.end());
      ++g;
      // As a macro only the position reached is stored, so only its player's area is needed.
      if (options_.advice_macros && k + 1 < best_path_.size()) continue;
      const uint32_t stamp = ++stamp_;
      step[0] = static_cast<uint16_t>(Reach(to + off, seen_, stamp));
      Node node{prev, g, 0, static_cast<uint16_t>(from), base.weight, static_cast<uint8_t>(side), 1, 0};
      if (options_.advice_macros) {
        node.parent = parent_id;
        node.dir = static_cast<uint8_t>(side | kMacroDir);
      }
      if (k + 1 < best_path_.size()) {
        const int32_t id = positions_.AddOnPath(step.data(), node);
        g = positions_.At(id).g;  // the way here may be another, of its own length
        prev = id;
        continue;
      }
      const int h = Bound(step.data() + 1);
      if (h < 0) break;
      node.h = static_cast<uint16_t>(h);
      const int32_t id = Admit(step.data(), node);
      if (id < 0) break;
      if (options_.advice_macros) macros_.Keep(id, best_path_);
      if (IsGoal(h, stamp)) goal = id;
      const uint32_t cell = CellOf(OnStarts(step.data() + 1), Regions(seen_, stamp));
      open_.Push(cell, {FeatureKey(node.weight, static_cast<uint32_t>(h)), g, kWholePosition, id});
    }
    occ_[static_cast<size_t>(box)] = kEmpty;
    occ_[static_cast<size_t>(first)] = kBoxPiece;
    if (goal >= 0) return goal;
  }
  return -1;
}

}  // namespace vellorin::levels::solver
