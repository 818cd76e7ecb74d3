#include "solver/packing_order.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace vellorin::levels {
namespace {

// Cells the player reaches from `from`, blocked by closed cells and by `blocked`.
void Flood(const PuzzleMap& map, const std::vector<char>& blocked, int from, std::vector<char>& seen,
           std::vector<int>& queue) {
  std::fill(seen.begin(), seen.end(), 0);
  queue.clear();
  if (from < 0 || !map.open[static_cast<size_t>(from)] || blocked[static_cast<size_t>(from)]) return;
  seen[static_cast<size_t>(from)] = 1;
  queue.push_back(from);
  for (size_t head = 0; head < queue.size(); ++head) {
    for (int off : kDirOffset) {
      const int n = queue[head] + off;
      if (seen[static_cast<size_t>(n)] || !map.open[static_cast<size_t>(n)] || blocked[static_cast<size_t>(n)])
        continue;
      seen[static_cast<size_t>(n)] = 1;
      queue.push_back(n);
    }
  }
}

// Pulls (or with `push`, pushes) needed to take the box on `aim` back to a cell where a box starts
// off an aim, the other filled aims standing still and the player coming from `start`: a box can be
// brought to the aim that way. When no such cell can be reached, the moves to the first cell that
// is no aim, plus kNoSupply; INT_MAX when the box cannot leave at all.
constexpr int kNoSupply = 1 << 20;

int MovesToLeave(const PuzzleMap& map, std::vector<char>& blocked, const std::vector<char>& supply, int aim,
                 int start, bool push) {
  std::vector<char> seen(kMapCells), reach(kMapCells);
  std::vector<int> queue, flood;
  Flood(map, blocked, start, reach, flood);  // the aim's box itself is in `blocked`
  // Search over (box cell, side the player stands on), breadth first by moves.
  std::vector<int> dist(static_cast<size_t>(kMapCells) * 4, -1);
  struct Item {
    int box, side;
  };
  std::vector<Item> items;
  for (int d = 0; d < 4; ++d) {
    const int p = aim + kDirOffset[static_cast<size_t>(d)];
    if (reach[static_cast<size_t>(p)]) {
      dist[static_cast<size_t>(aim * 4 + d)] = 0;
      items.push_back({aim, d});
    }
  }
  blocked[static_cast<size_t>(aim)] = 0;
  int found = INT_MAX, left = INT_MAX;
  for (size_t head = 0; head < items.size() && found == INT_MAX; ++head) {
    const Item it = items[head];
    const int off = kDirOffset[static_cast<size_t>(it.side)];
    // A pull takes the box towards the player, who steps back; a push takes it away from the
    // player, who steps onto the box's cell.
    const int to = push ? it.box - off : it.box + off, back = push ? it.box : it.box + 2 * off;
    if (!map.open[static_cast<size_t>(to)] || blocked[static_cast<size_t>(to)]) continue;
    if (!map.open[static_cast<size_t>(back)] || blocked[static_cast<size_t>(back)]) continue;
    const int pulls = dist[static_cast<size_t>(it.box * 4 + it.side)] + 1;
    if (!map.aim[static_cast<size_t>(to)]) left = std::min(left, pulls);
    if (supply[static_cast<size_t>(to)]) {
      found = pulls;
      break;
    }
    // The box now stands on `to`, the player on `back`: the sides the player can walk to.
    blocked[static_cast<size_t>(to)] = 1;
    Flood(map, blocked, back, seen, flood);
    blocked[static_cast<size_t>(to)] = 0;
    for (int d = 0; d < 4; ++d) {
      const int p = to + kDirOffset[static_cast<size_t>(d)];
      const size_t key = static_cast<size_t>(to * 4 + d);
      if (seen[static_cast<size_t>(p)] && dist[key] < 0) {
        dist[key] = pulls;
        items.push_back({to, d});
      }
    }
  }
  blocked[static_cast<size_t>(aim)] = 1;
  if (found == INT_MAX && left != INT_MAX) return kNoSupply + left;
  return found;
}

// The order of `map`'s aims, each taken off last that leaves most easily by `push`es (else pulls)
// towards a cell where a box starts.
PackingOrder OrderByLeaving(const PuzzleMap& map, bool push) {
  const size_t n = map.aims.size();
  PackingOrder order;
  order.rank.assign(n, 0);
  order.group.assign(n, -1);
  for (size_t a = 0; a < n; ++a) {
    if (order.group[a] >= 0) continue;
    const int g = order.groups++;
    std::vector<size_t> stack{a};
    order.group[a] = g;
    while (!stack.empty()) {
      const size_t x = stack.back();
      stack.pop_back();
      for (size_t b = 0; b < n; ++b) {
        const int dx = MapX(map.aims[x]) - MapX(map.aims[b]), dy = MapY(map.aims[x]) - MapY(map.aims[b]);
        if (order.group[b] < 0 && std::abs(dx) <= 1 && std::abs(dy) <= 1) {
          order.group[b] = g;
          stack.push_back(b);
        }
      }
    }
  }
  if (map.player < 0) return order;
  std::vector<char> blocked(kMapCells, 0), filled(n, 1), supply(kMapCells, 0);
  for (MapCell a : map.aims) blocked[a] = 1;
  for (MapCell b : map.boxes) supply[b] = !map.aim[b];
  for (int rank = static_cast<int>(n); rank > 0; --rank) {
    int best = -1, best_pulls = INT_MAX;
    for (size_t a = 0; a < n; ++a) {
      if (!filled[a]) continue;
      const int pulls = MovesToLeave(map, blocked, supply, map.aims[a], map.player, push);
      if (pulls < best_pulls) {
        best_pulls = pulls;
        best = static_cast<int>(a);
      }
    }
    if (best < 0) break;
    order.rank[static_cast<size_t>(best)] = rank;
    filled[static_cast<size_t>(best)] = 0;
    blocked[map.aims[static_cast<size_t>(best)]] = 0;
  }
  return order;
}

}  // namespace

PackingOrder ComputePackingOrder(const PuzzleMap& map) {
  PackingOrder order = OrderByLeaving(map, false);
  order.doors.assign(static_cast<size_t>(order.groups), 0);
  std::vector<char> blocked(kMapCells, 0), reach(kMapCells, 0), door(kMapCells, 0);
  std::vector<int> queue;
  for (MapCell a : map.aims) blocked[a] = 1;
  Flood(map, blocked, map.player, reach, queue);
  for (int g = 0; g < order.groups; ++g) {
    std::fill(door.begin(), door.end(), 0);
    for (size_t a = 0; a < map.aims.size(); ++a) {
      if (order.group[a] != g) continue;
      for (int off : kDirOffset) {
        const auto n = static_cast<size_t>(map.aims[a] + off);
        if (reach[n] && !door[n]) {
          door[n] = 1;
          ++order.doors[static_cast<size_t>(g)];
        }
      }
    }
  }
  return order;
}

PackingOrder ComputeStartOrder(const PuzzleMap& map) {
  // The level turned round: the start cells are the aims, the aims the cells boxes come from, and
  // the box a push takes out of the crowd most easily is the one to bring back last.
  PuzzleMap turned = map;
  turned.aims.assign(map.boxes.begin(), map.boxes.end());
  turned.aim.fill(false);
  for (MapCell b : map.boxes) turned.aim[b] = true;
  turned.boxes.assign(map.aims.begin(), map.aims.end());
  return OrderByLeaving(turned, true);
}

int PackedAims(const PackingOrder& order, const std::vector<char>& filled) {
  std::vector<int> first_empty(static_cast<size_t>(order.groups), INT_MAX);
  for (size_t a = 0; a < filled.size(); ++a) {
    if (!filled[a]) {
      int& f = first_empty[static_cast<size_t>(order.group[a])];
      f = std::min(f, order.rank[a]);
    }
  }
  int packed = 0;
  for (size_t a = 0; a < filled.size(); ++a)
    if (filled[a] && order.rank[a] <= first_empty[static_cast<size_t>(order.group[a])]) ++packed;
  return packed;
}

}  // namespace vellorin::levels
