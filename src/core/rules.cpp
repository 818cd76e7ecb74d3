#include "core/game_state.h"

namespace vellorin {
namespace {

Cell Offset(Cell p, TDirection d, int steps) {
  switch (d) {
    case drLeft: return {p.x - steps, p.y};
    case drRight: return {p.x + steps, p.y};
    case drUp: return {p.x, p.y - steps};
    case drDown: return {p.x, p.y + steps};
  }
  return p;
}

}  // namespace

TTileKind TPuzzle::TileKind(int32_t Index) const {
  const plat::IImageNames& tiles = TileNames();
  // The range test comes first, so an empty set still gives tkPlayer for -1 only.
  if (Index > tiles.Count() - 1 || Index < -1) return tkBlack;
  if (Index == PLAYER_MARK) return tkPlayer;
  const std::string& name = tiles.Name(Index);
  if (name == "Floor") return tkFloor;
  if (name == "Wall") return tkWall;
  if (name == "Box") return tkBox;
  if (name == "Aim") return tkAim;
  if (name == "MoveWall") return tkMoveWall;
  if (name == "Black") return tkBlack;
  // A name the game does not know: treated like the black tile, which lets nothing in and casts no
  // shadow, the same as an index outside the set.
  return tkBlack;
}

bool TPuzzle::IsSolid(int32_t Index) const {
  TTileKind k = TileKind(Index);
  return k == tkWall || k == tkBox || k == tkMoveWall;
}

std::optional<Cell> TPuzzle::FindPlayer() const {
  for (int y = 1; y <= kBoardSize; ++y) {
    for (int x = 1; x <= kBoardSize; ++x) {
      if (Board(x, y) == PLAYER_MARK) return Cell{x, y};
    }
  }
  return std::nullopt;
}

bool TPuzzle::LevelComplete() const {
  int32_t covered = 0;
  for (int y = 1; y <= kBoardSize; ++y) {
    for (int x = 1; x <= kBoardSize; ++x) {
      if (Board(x, y) == kRawBox && Ground(x, y) == kRawAim) ++covered;
    }
  }
  return covered == AimCount;
}

void TPuzzle::MovePlayer(TDirection Direction) {
  std::optional<Cell> player = FindPlayer();
  bool valid = Direction <= drDown;
  if (player && valid) {
    Cell p = *player;
    Cell t = Offset(p, Direction, 1);
    Cell b = Offset(p, Direction, 2);
    // Cells beyond the board's edge let nothing in and cannot be pushed.
    TTileKind kt = TLayer::InBounds(t.x, t.y) ? TileKind(Board[t]) : tkBlack;
    if (kt == tkFloor || kt == tkAim) {
      Board[p] = Ground[p];
      Board[t] = PLAYER_MARK;
    } else if (kt == tkBox || kt == tkMoveWall) {
      int32_t pushed = Board[t];
      TTileKind kb = TLayer::InBounds(b.x, b.y) ? TileKind(Board[b]) : tkBlack;
      if (kb == tkFloor || kb == tkAim) {
        Board[p] = Ground[p];
        Board[t] = PLAYER_MARK;
        Board[b] = pushed;
      }
    }
  }
  RedrawBoard();
  if (LevelComplete()) EnableAnimTimer();
}

}  // namespace vellorin
