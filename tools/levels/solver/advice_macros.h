// Advised moves stored as macros (`SolverOptions::advice_macros`): the forward and the backward
// feature searches store only the position an advised move reaches; its pushes or pulls are kept
// here, by that position's id, for the replay.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vellorin::levels::solver {

class AdviceMacros {
 public:
  // Keeps `moves` (box cell before the move, direction) for the position `id`, in place of any kept
  // before: a position taken over by a shorter way keeps only that way's moves.
  void Keep(int32_t id, const std::vector<std::pair<int, int>>& moves) {
    at_[id] = static_cast<uint32_t>(pool_.size());
    pool_.push_back(static_cast<uint16_t>(moves.size()));
    for (const auto& [cell, dir] : moves) pool_.push_back(static_cast<uint16_t>(cell << 2 | dir));
  }
  // The moves kept for `id`, in the order they were made.
  std::vector<std::pair<int, int>> Moves(int32_t id) const {
    const uint16_t* kept = &pool_[at_.at(id)];
    std::vector<std::pair<int, int>> moves;
    for (int k = 1; k <= kept[0]; ++k) moves.emplace_back(kept[k] >> 2, kept[k] & 3);
    return moves;
  }

 private:
  std::unordered_map<int32_t, uint32_t> at_;  // where a position's moves start in pool_
  std::vector<uint16_t> pool_;                // per macro: the count, then cell << 2 | direction
};

}  // namespace vellorin::levels::solver
