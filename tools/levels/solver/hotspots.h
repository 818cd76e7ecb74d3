// Hotspots (Shoham and Schaeffer's FESS): a box off the aims stands on a hotspot when, were its cell
// a wall, some other box off the aims could reach fewer aims than before. Such a box is in the way
// of the others' paths, so a push that takes boxes off hotspots is progress even when it packs
// nothing (hotspot_advisor.cpp). The table is worked out once per level over the fixed walls, by
// the blocking cell.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "solver/puzzle_map.h"

namespace vellorin::levels {

class HotspotTable {
 public:
  explicit HotspotTable(const PuzzleMap& map);

  // How many of the boxes at `boxes` (cells) stand off the aims in some other such box's way.
  int Count(const uint16_t* boxes, int count) const;
  // Whether a box at `blocker` holds up one at `cell` (which reaches fewer aims with `blocker` walled).
  bool Blocks(int blocker, int cell) const {
    return (rows_[Row(blocker)][static_cast<size_t>(cell) / 64] >> (static_cast<unsigned>(cell) % 64) & 1) != 0;
  }

 private:
  static constexpr size_t kWords = (kMapCells + 63) / 64;
  using Bits = std::array<uint64_t, kWords>;
  size_t Row(int cell) const { return static_cast<size_t>(row_of_[static_cast<size_t>(cell)]); }

  const PuzzleMap& map_;
  std::vector<int> row_of_ = std::vector<int>(kMapCells, 0);  // row 0: blocks nothing
  std::vector<Bits> rows_;
};

}  // namespace vellorin::levels
