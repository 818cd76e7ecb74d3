// The player's side of a position: the flood fill of the cells the player can walk to, whose smallest
// cell normalizes the position (positions differing only in where the player stands in one area are
// one; Junghanns' Rolling Stone and every push-based solver since), the walks between pushes that
// turn a chain of pushes back into moves, and the deadlock checks along a given line of play.
#include "solver/search.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vellorin::levels::solver {
namespace {

// The eight cells round a cell, clockwise from the one above: the sides at even places, the corners
// between them at odd ones. Neighbours in the ring are neighbours on the board.
constexpr int kRing[8] = {-kMapSide, -kMapSide + 1, 1, kMapSide + 1, kMapSide, kMapSide - 1, -1, -kMapSide - 1};

// The ring places round `centre` joined to place `at` by free ring cells next to each other, as bits.
unsigned RingRun(const uint8_t* occ, int centre, int at) {
  unsigned joined = 1u << at;
  for (int step : {1, 7}) {  // clockwise, then the other way
    for (int k = 1, i = (at + step) % 8; k < 8 && occ[centre + kRing[i]] == kEmpty; ++k, i = (i + step) % 8)
      joined |= 1u << i;
  }
  return joined;
}

int RingPlace(int centre, int cell) {
  int at = 0;
  while (at < 8 && centre + kRing[at] != cell) ++at;
  return at;
}

}  // namespace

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

// The player's area after the piece on `from` was pushed to `dest`, the player behind it. A push
// changes the area only near it, so where that can be seen from the cells round it, the parent's
// flood (marked `parent_stamp` in parent_seen_) is kept and changed in place: the player's new cell
// joins, the piece's new cell leaves. That holds when the push moved one cell, the cells beside
// `from` that are free were the player's already (so no closed area opens), the piece's new cell was
// not the area's smallest, and taking it away splits nothing: its free neighbours are joined round
// it. Otherwise, and after a tunnel run, the area is flooded afresh into seen_. The in-place marks
// must be put back with UndoChildReach before the next push from the same parent.
Search::ChildArea Search::ChildReach(int from, int dest, int run, int parent_smallest, uint32_t parent_stamp) {
  const uint8_t* const occ = occ_.data();
  uint32_t* const mark = parent_seen_.data();
  const int off = dest - from;
  bool kept = run == 1 && dest != parent_smallest;
  if (kept) {
    const int across = (off == 1 || off == -1) ? kMapSide : 1;
    for (int n : {from + across, from - across})
      if (occ[n] == kEmpty && mark[n] != parent_stamp) kept = false;
  }
  if (kept && mark[dest] == parent_stamp) {
    // The free cells beside `dest` must all be joined round it to `from`.
    unsigned free_sides = 0;
    for (int i = 0; i < 8; i += 2)
      if (occ[dest + kRing[i]] == kEmpty) free_sides |= 1u << i;
    kept = (free_sides & ~RingRun(occ, dest, RingPlace(dest, from))) == 0;
  }
  if (!kept) return {Reach(from, seen_, ++stamp_), &seen_, stamp_, -1, -1};
  ChildArea area{std::min(parent_smallest, from), &parent_seen_, parent_stamp, -1, from};
  if (mark[dest] == parent_stamp) {
    area.unmarked = dest;
    mark[dest] = 0;
  }
  mark[from] = parent_stamp;
  return area;
}

void Search::UndoChildReach(const ChildArea& area) {
  if (area.unmarked >= 0) (*area.seen)[static_cast<size_t>(area.unmarked)] = area.stamp;
  if (area.marked >= 0) (*area.seen)[static_cast<size_t>(area.marked)] = 0;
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
  found |= (1u << side_of(from)) & wanted;
  // First the eight cells round the piece: free cells next to each other there join the sides they
  // touch without a flood, which answers most asks at once.
  const int at = RingPlace(piece, from);
  if (at < 8) {
    static constexpr unsigned kSideAt[8] = {2, 4, 1, 4, 3, 4, 0, 4};  // direction of a ring place; 4: a corner
    const unsigned joined = RingRun(occ, piece, at);
    for (int i = 0; i < 8; i += 2)
      if ((joined >> i & 1u) != 0) found |= (1u << kSideAt[i]) & wanted;
  }
  if (found == wanted) return found;
  size_t tail = 0;
  queue[tail++] = from;
  mark[from] = stamp;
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
      } else if (box && CorralDeadlock(dest, next, seen_, stamp_)) {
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
