// Freeze deadlocks: a box that can move along neither axis (a wall, a dead square pair or another
// frozen piece on each) and stands off an aim can never reach one (the "freeze deadlock" of the
// Sokoban wiki and of Junghanns' thesis); positions that have one are pruned after the push.
#include "solver/search.h"

namespace vellorin::levels::solver {

// A piece is frozen when it can move along neither axis: on each axis a wall, or a frozen piece,
// stands beside it (the piece itself counts as a wall while its neighbours are examined).
bool Search::Frozen(int cell) {
  mark_[static_cast<size_t>(cell)] = 1;
  const bool frozen = BlockedOn(cell, 1) && BlockedOn(cell, kMapSide);
  mark_[static_cast<size_t>(cell)] = 0;
  return frozen;
}

bool Search::BlockedOn(int cell, int off) {
  const auto a = static_cast<size_t>(cell - off), b = static_cast<size_t>(cell + off);
  if (!map_.open[a] || mark_[a] || !map_.open[b] || mark_[b]) return true;
  // A box between two dead squares may never travel along this axis.
  if (boxes_match_aims_ && occ_[static_cast<size_t>(cell)] == kBoxPiece && dist_.Dead(static_cast<int>(a)) &&
      dist_.Dead(static_cast<int>(b)))
    return true;
  if (occ_[a] != kEmpty && Frozen(static_cast<int>(a))) return true;
  if (occ_[b] != kEmpty && Frozen(static_cast<int>(b))) return true;
  return false;
}

// After a push onto `dest`: a box frozen off an aim (when every box is needed) or a moving wall
// frozen on an aim makes the level unsolvable. The pushed piece and its neighbours are examined.
bool Search::Deadlocked(int dest) {
  static constexpr int kAround[] = {
      0, -1, 1, -kMapSide, kMapSide, -kMapSide - 1, -kMapSide + 1, kMapSide - 1, kMapSide + 1};
  for (int off : kAround) {
    const int x = dest + off;
    const uint8_t piece = occ_[static_cast<size_t>(x)];
    if (piece == kEmpty) continue;
    const bool on_aim = map_.aim[static_cast<size_t>(x)];
    const bool harmful = piece == kBoxPiece ? (boxes_match_aims_ && !on_aim) : on_aim;
    if (harmful && Frozen(x)) return true;
  }
  return false;
}

}  // namespace vellorin::levels::solver
