// Push distances over the fixed walls: how many pushes a box needs, at least, to travel from a cell to
// an aim when nothing but walls and black cells stands in its way. Moving walls and other boxes are
// left out on purpose: they can move, so a bound that counted them would not be a lower bound
// (boxes that can never move again are the exception, see the second constructor).
#pragma once

#include <cstdint>
#include <vector>

#include "solver/puzzle_map.h"

namespace vellorin::levels {

constexpr uint16_t kFar = 0xFFFF;

class PushDistances {
 public:
  explicit PushDistances(const PuzzleMap& map);
  // With boxes that will never move again standing on the aims at `fixed` (sorted): they block the
  // other boxes like walls, and each of those aims can only be held by the box already on it.
  PushDistances(const PuzzleMap& map, const std::vector<uint16_t>& fixed);

  // Pushes from `cell` to aim number `aim` (the index into map.aims); kFar when it cannot get there.
  uint16_t To(size_t aim, int cell) const { return dist_[aim * kMapCells + static_cast<size_t>(cell)]; }
  // Pushes from `cell` to the nearest aim; kFar when none can be reached.
  uint16_t Nearest(int cell) const { return nearest_[static_cast<size_t>(cell)]; }
  // A dead square: no aim can be reached from it by any sequence of pushes.
  bool Dead(int cell) const { return Nearest(cell) == kFar; }

 private:
  std::vector<uint16_t> dist_;
  std::vector<uint16_t> nearest_;
};

}  // namespace vellorin::levels
