#include "solver/hotspots.h"

#include "solver/push_distances.h"

namespace vellorin::levels {
namespace {

// For every cell, how many aims a box there can be pushed to over the walls (and `walled`, if any).
std::vector<int> AimsReachable(const PuzzleMap& map, const std::vector<uint16_t>& walled) {
  const PushDistances dist(map, walled);
  std::vector<int> count(kMapCells, 0);
  for (size_t a = 0; a < map.aims.size(); ++a)
    for (int c = 0; c < kMapCells; ++c)
      if (dist.To(a, c) != kFar) ++count[static_cast<size_t>(c)];
  return count;
}

}  // namespace

HotspotTable::HotspotTable(const PuzzleMap& map) : map_(map), rows_(1, Bits{}) {
  const std::vector<int> base = AimsReachable(map, {});
  for (int x = 0; x < kMapCells; ++x) {
    // A box on an aim or on a dead square is never counted as in the way (nor as held up).
    if (!map.open[static_cast<size_t>(x)] || map.aim[static_cast<size_t>(x)] || base[static_cast<size_t>(x)] == 0)
      continue;
    const std::vector<int> walled = AimsReachable(map, {static_cast<uint16_t>(x)});
    Bits row{};
    bool any = false;
    for (int p = 0; p < kMapCells; ++p) {
      if (p == x || map.aim[static_cast<size_t>(p)] || base[static_cast<size_t>(p)] == 0) continue;
      if (walled[static_cast<size_t>(p)] < base[static_cast<size_t>(p)]) {
        row[static_cast<size_t>(p) / 64] |= uint64_t{1} << (static_cast<unsigned>(p) % 64);
        any = true;
      }
    }
    if (!any) continue;
    row_of_[static_cast<size_t>(x)] = static_cast<int>(rows_.size());
    rows_.push_back(row);
  }
}

int HotspotTable::Count(const uint16_t* boxes, int count) const {
  if (rows_.size() == 1) return 0;
  Bits off_aims{};
  for (int b = 0; b < count; ++b) {
    const int c = boxes[b];
    if (!map_.aim[static_cast<size_t>(c)])
      off_aims[static_cast<size_t>(c) / 64] |= uint64_t{1} << (static_cast<unsigned>(c) % 64);
  }
  int hot = 0;
  for (int b = 0; b < count; ++b) {
    const Bits& row = rows_[Row(boxes[b])];
    for (size_t w = 0; w < kWords; ++w) {
      if ((row[w] & off_aims[w]) != 0) {
        ++hot;
        break;
      }
    }
  }
  return hot;
}

}  // namespace vellorin::levels
