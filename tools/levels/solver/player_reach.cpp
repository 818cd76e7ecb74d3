// The player's side of a position: the flood fill of the cells the player can walk to, whose smallest
// cell normalizes the position (positions differing only in where the player stands in one area are
// one; Junghanns' Rolling Stone and every push-based solver since), the walks between pushes that
// turn a chain of pushes back into moves, and the deadlock checks along a given line of play.
#include "solver/search.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vellorin::levels::solver {

// Flood fill of the cells the player can walk to; returns the smallest, the state's normal form.
int Search::Reach(int from, std::vector<uint32_t>& seen, uint32_t stamp) {
  int* const queue = reach_queue_.data();
  uint32_t* const mark = seen.data();
  const uint8_t* const occ = occ_.data();
  size_t tail = 0;
  queue[tail++] = from;
  mark[from] = stamp;
  int smallest = from;
  for (size_t head = 0; head < tail; ++head) {
    const int c = queue[head];
    for (int off : kDirOffset) {
      const int n = c + off;
      if (occ[n] != kEmpty || mark[n] == stamp) continue;
      mark[n] = stamp;
      smallest = std::min(smallest, n);
      queue[tail++] = n;
    }
  }
  return smallest;
}

// The sides of the piece on `piece` (as bits by direction) the player can walk to from `from`. The
// flood stops once every side that is free has been reached, which is most of the time long before
// the whole area is flooded: the packing advisor asks this at every step of a box's push path.
unsigned Search::SidesReached(int from, int piece, std::vector<uint32_t>& seen, uint32_t stamp) {
  int* const queue = reach_queue_.data();
  uint32_t* const mark = seen.data();
  const uint8_t* const occ = occ_.data();
  unsigned wanted = 0, found = 0;
  for (int d = 0; d < 4; ++d)
    if (occ[piece + kDirOffset[static_cast<size_t>(d)]] == kEmpty) wanted |= 1u << d;
  auto side_of = [piece](int n) {
    const int off = n - piece;
    return off == -1 ? 0u : off == 1 ? 1u : off == -kMapSide ? 2u : off == kMapSide ? 3u : 4u;
  };
  size_t tail = 0;
  queue[tail++] = from;
  mark[from] = stamp;
  found |= (1u << side_of(from)) & wanted;
  for (size_t head = 0; head < tail && found != wanted; ++head) {
    const int c = queue[head];
    for (int off : kDirOffset) {
      const int n = c + off;
      if (occ[n] != kEmpty || mark[n] == stamp) continue;
      mark[n] = stamp;
      found |= (1u << side_of(n)) & wanted;
      queue[tail++] = n;
    }
  }
  return found;
}

// The player's shortest walk between two cells with the pieces as they stand in occ_.
std::string Search::Path(int from, int to) {
  if (from == to) return {};
  std::vector<int8_t> via(kMapCells, -1);
  queue_.clear();
  queue_.push_back(from);
  via[static_cast<size_t>(from)] = 4;
  for (size_t head = 0; head < queue_.size() && via[static_cast<size_t>(to)] < 0; ++head) {
    const int c = queue_[head];
    for (int d = 0; d < 4; ++d) {
      const int n = c + kDirOffset[static_cast<size_t>(d)];
      if (via[static_cast<size_t>(n)] >= 0 || !map_.open[static_cast<size_t>(n)] ||
          occ_[static_cast<size_t>(n)])
        continue;
      via[static_cast<size_t>(n)] = static_cast<int8_t>(d);
      queue_.push_back(n);
    }
  }
  std::string walk;
  for (int c = to; c != from;) {
    const int d = via[static_cast<size_t>(c)];
    walk.push_back(kStepLetter[static_cast<size_t>(d)]);
    c -= kDirOffset[static_cast<size_t>(d)];
  }
  std::reverse(walk.begin(), walk.end());
  return walk;
}

std::string Search::Replay(int32_t goal) {
  std::vector<int32_t> chain;
  for (int32_t id = goal; positions_.At(id).parent >= 0;
       id = positions_.At(id).parent)
    chain.push_back(id);
  std::reverse(chain.begin(), chain.end());
  occ_ = board_;
  for (MapCell b : map_.boxes) occ_[b] = kBoxPiece;
  for (MapCell w : map_.moving_walls) occ_[w] = kWallPiece;
  int player = map_.player;
  std::string moves;
  for (int32_t id : chain) {
    const Node& n = positions_.At(id);
    const int off = kDirOffset[n.dir];
    moves += Path(player, n.from - off);
    const int to = n.from + off * n.run;
    moves.append(n.run, kPushLetter[n.dir]);
    occ_[static_cast<size_t>(to)] = occ_[n.from];
    occ_[n.from] = kEmpty;
    player = to - off;
  }
  return moves;
}

void Search::Finish(SolveResult& r, int32_t goal) {
  r.status = SolveStatus::kSolved;
  r.moves = Replay(goal);
  r.pushes = static_cast<int>(std::count_if(r.moves.begin(), r.moves.end(), [](char c) { return c < 'a'; }));
  r.optimal = weight_pct_ == 100;
}

LostPosition Search::Walk(const std::string& moves) {
  LostPosition lost;
  occ_ = board_;
  for (MapCell b : map_.boxes) occ_[b] = kBoxPiece;
  for (MapCell w : map_.moving_walls) occ_[w] = kWallPiece;
  int player = map_.player, pushes = 0;
  for (char m : moves) {
    const char lower = static_cast<char>(m | 0x20);
    const auto d = static_cast<size_t>(std::find(kStepLetter.begin(), kStepLetter.end(), lower) - kStepLetter.begin());
    if (player < 0 || d >= 4) break;
    const int off = kDirOffset[d], next = player + off;
    if (!map_.open[static_cast<size_t>(next)]) break;
    if (occ_[static_cast<size_t>(next)] != kEmpty) {
      const int dest = next + off;
      if (!map_.open[static_cast<size_t>(dest)] || occ_[static_cast<size_t>(dest)] != kEmpty) break;
      occ_[static_cast<size_t>(dest)] = occ_[static_cast<size_t>(next)];
      occ_[static_cast<size_t>(next)] = kEmpty;
      ++pushes;
      const bool box = occ_[static_cast<size_t>(dest)] == kBoxPiece;
      Reach(next, seen_, ++stamp_);
      if (box && boxes_match_aims_ && dist_.Dead(dest)) {
        lost.check = "dead square";
      } else if (Deadlocked(dest)) {
        lost.check = "frozen";
      } else if (box && CorralDeadlock(dest, next, stamp_)) {
        lost.check = "corral";
      }
      if (!lost.check.empty()) {
        lost.push = pushes;
        return lost;
      }
    }
    player = next;
  }
  return lost;
}

}  // namespace vellorin::levels::solver
