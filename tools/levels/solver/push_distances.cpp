/*
 * Runs one breadth-first search per aim backwards from the goal, filling that aim's row of push
 * counts, then folds the row into the per-cell minimum behind the nearest and dead-square queries.
 */
#include "solver/push_distances.h"

#include <algorithm>

namespace vellorin::levels {

PushDistances::PushDistances(const PuzzleMap& map) : PushDistances(map, {}) {}

PushDistances::PushDistances(const PuzzleMap& map, const std::vector<uint16_t>& fixed)
    : dist_(map.aims.size() * kMapCells, kFar), nearest_(kMapCells, kFar) {
  std::vector<char> open(map.open.begin(), map.open.end());
  // Only the local copy is closed; map.open still tells a walled-off aim, whose row stays kFar,
  // from one held by a fixed box.
  for (uint16_t c : fixed) open[c] = 0;
  std::vector<int> queue;
  queue.reserve(kMapCells);
  for (size_t a = 0; a < map.aims.size(); ++a) {
    uint16_t* dist = &dist_[a * kMapCells];
    const int goal = map.aims[a];
    if (!map.open[static_cast<size_t>(goal)]) continue;
    if (!open[static_cast<size_t>(goal)]) {  // held for good by its box
      dist[goal] = 0;
      nearest_[static_cast<size_t>(goal)] = 0;
      continue;
    }
    // Pull backwards from the aim: a box at c - d reaches c by a push from c - 2d.
    queue.clear();
    dist[goal] = 0;
    queue.push_back(goal);
    for (size_t head = 0; head < queue.size(); ++head) {
      const int c = queue[head];
      for (int off : kDirOffset) {
        const int from = c - off, player = c - 2 * off;
        if (from < 0 || player < 0 || from >= kMapCells || player >= kMapCells) continue;
        // Whether the player can walk to that cell is not checked, so counts stay lower bounds.
        // With aim 50, cells 47 to 49 open and 46 closed, offset +1 gives 49 one push and 48 two,
        // but 47 none.
        if (!open[static_cast<size_t>(from)] || !open[static_cast<size_t>(player)]) continue;
        if (dist[from] != kFar) continue;
        dist[from] = static_cast<uint16_t>(dist[c] + 1);
        queue.push_back(from);
      }
    }
    for (int c = 0; c < kMapCells; ++c)
      nearest_[static_cast<size_t>(c)] = std::min(nearest_[static_cast<size_t>(c)], dist[c]);
  }
}

}  // namespace vellorin::levels
