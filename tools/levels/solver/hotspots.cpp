#include "solver/hotspots.h"

namespace vellorin::levels {
namespace {

// For every cell, how many aims a box there can be pushed to over the walls, with `walled` closed.
std::vector<int> AimsReachable(const PuzzleMap& map, int walled) {
  std::vector<int> count(kMapCells, 0);
  std::vector<uint32_t> seen(kMapCells, 0);
  std::vector<int> queue;
  queue.reserve(kMapCells);
  auto open = [&](int c) { return c >= 0 && c < kMapCells && c != walled && map.open[static_cast<size_t>(c)]; };
  uint32_t stamp = 0;
  for (const MapCell goal : map.aims) {
    if (!open(goal)) continue;
    ++stamp;
    queue.assign(1, goal);
    seen[goal] = stamp;
    // Pulled back from the aim: a box at c - d reaches c by a push from c - 2d.
    for (size_t head = 0; head < queue.size(); ++head) {
      const int c = queue[head];
      ++count[static_cast<size_t>(c)];
      for (const int off : kDirOffset) {
        const int from = c - off;
        if (!open(from) || !open(c - 2 * off) || seen[static_cast<size_t>(from)] == stamp) continue;
        seen[static_cast<size_t>(from)] = stamp;
        queue.push_back(from);
      }
    }
  }
  return count;
}

}  // namespace

HotspotTable::HotspotTable(const PuzzleMap& map) : map_(map), rows_(1, Bits{}) {
  const std::vector<int> base = AimsReachable(map, -1);
  for (int x = 0; x < kMapCells; ++x) {
    // A box on an aim or on a dead square is never counted as in the way (nor as held up).
    if (!map.open[static_cast<size_t>(x)] || map.aim[static_cast<size_t>(x)] || base[static_cast<size_t>(x)] == 0)
      continue;
    const std::vector<int> walled = AimsReachable(map, x);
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
