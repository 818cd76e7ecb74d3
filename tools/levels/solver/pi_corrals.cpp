// PI-corral pruning: when an area the player cannot reach must be entered, and every push of its
// barrier goes in and can be made now, only the barrier's pushes are expanded (Brian Damgaard's
// PI-corral pruning in YASS; it keeps the fewest pushes because some barrier push must come first).
#include "solver/search.h"

#include <cstddef>
#include <cstdint>

namespace vellorin::levels::solver {

// Corral pruning. A corral is a region of cells the player cannot reach (pieces inside count as part
// of it); its barrier is the pieces in it beside a cell the player can reach. When every push of a
// barrier piece that is possible now goes into the corral (I) and every push into the corral can be
// made from where the player can walk now (P), and the corral still has work in it, some push of a
// barrier piece must come before the level can be completed, and pushing elsewhere first never
// shortens a solution: only the barrier's pushes are expanded (the corral with the fewest).
void Search::RestrictToCorral(uint32_t reach) {
  allowed_.fill(1);
  auto reached = [&](int c) { return parent_seen_[static_cast<size_t>(c)] == reach; };
  size_t best_pushes = SIZE_MAX;
  const uint32_t first_stamp = corral_stamp_ + 1;
  for (const int start : open_cells_) {
    if (reached(start) ||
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

}  // namespace vellorin::levels::solver
