#include "render/board_renderer.h"

#include "shell/main_form.h"

namespace vellorin {
namespace {

void DrawItem(const plat::TDXImageList& set, int index, int x, int y, plat::Surface* surface) {
  const plat::TPictureCollectionItem& item = set.Item(index);  // raises for a bad index
  if (surface) item.DrawOnto(*surface, x, y, 0);
}

// The shadow item for a cell that is not solid itself, from its left (L), upper (U) and upper-left
// (D) neighbours; -1 for none. The tests run in this order; the first that holds wins.
int ShadowItem(bool c, bool l, bool u, bool d) {
  if (c) return -1;
  if (l && u) return 2;
  if (d && !u && !l) return 3;
  if (l && !d && !u) return 4;
  if (u && !d && !l) return 5;
  if (l) return 0;
  if (u) return 1;
  return -1;
}

}  // namespace

void DrawBoardOnto(const TPuzzle& puzzle, const plat::TDXImageList& tiles, const plat::TDXImageList& player,
                   const plat::TDXImageList& shadows, plat::Surface* surface) {
  if (surface) surface->Fill(plat::clBlack);
  // Cells beyond the top row and the left column do not exist: they count as not solid.
  auto solid = [&](int x, int y) { return TLayer::InBounds(x, y) && puzzle.IsSolid(puzzle.Board(x, y)); };
  for (int y = 1; y <= kBoardSize; ++y) {
    for (int x = 1; x <= kBoardSize; ++x) {
      const int X = kCellPixels * x - kCellPixels;
      const int Y = kCellPixels * y - kCellPixels;
      const int32_t here = puzzle.Board(x, y);
      const bool isPlayer = puzzle.TileKind(here) == tkPlayer;
      DrawItem(tiles, isPlayer ? puzzle.Ground(x, y) : here, X, Y, surface);
      int shadow = ShadowItem(solid(x, y), solid(x - 1, y), solid(x, y - 1), solid(x - 1, y - 1));
      if (shadow >= 0) DrawItem(shadows, shadow, X, Y, surface);
      if (here == PLAYER_MARK) DrawItem(player, 0, X, Y, surface);
    }
  }
}

plat::Surface RenderBoardPicture(const TPuzzle& puzzle, const plat::TDXImageList& tiles,
                                 const plat::TDXImageList& player, const plat::TDXImageList& shadows) {
  plat::Surface picture(kGameWindowWidth, kGameWindowHeight);
  DrawBoardOnto(puzzle, tiles, player, shadows, &picture);
  return picture;
}

void TMainForm::DrawBoard() {
  DrawBoardOnto(*this, Tiles, Player, Shadows, Draw.CanDraw() ? &Draw.BackSurface() : nullptr);
}

}  // namespace vellorin
