#include <gtest/gtest.h>

#include "core/puzzle_fixture.h"
#include "platform/errors.h"
#include "render/board_renderer.h"

namespace vellorin::test {
namespace {

// Each item is a flat 24x24 picture of one colour, so a cell's top-left pixel tells what was drawn
// last there; shadow items mark only their top-left pixel, the rest is transparent.
plat::TPictureCollectionItem Flat(const std::string& name, plat::TColor c) {
  plat::TPictureCollectionItem item;
  item.Name = name;
  item.Picture = plat::Surface(24, 24, c);
  item.Transparent = false;
  return item;
}

plat::TPictureCollectionItem Marker(plat::TColor mark) {
  plat::TPictureCollectionItem item;
  item.Name = "Shadow";
  item.Picture = plat::Surface(24, 24, 0xFF00FF);
  item.Picture.SetPixel(0, 0, mark);
  item.Transparent = true;
  item.TransparentColor = 0xFF00FF;
  return item;
}

constexpr plat::TColor kTileColour[] = {0x101010, 0x202020, 0x303030, 0x404040, 0x505050, 0x000001};
constexpr plat::TColor kShadowMark = 0xAA0000;  // + item number
constexpr plat::TColor kPlayerColour = 0x00FF00;

class RenderTest : public ::testing::Test {
 protected:
  TestPuzzle game;
  plat::TDXImageList tiles, player, shadows;

  void SetUp() override {
    tiles.Items().clear();
    player.Items().clear();
    shadows.Items().clear();
    const char* names[] = {"Floor", "Wall", "Box", "Aim", "MoveWall", "Black"};
    for (int i = 0; i < 6; ++i) tiles.Items().push_back(Flat(names[i], kTileColour[i]));
    game.tiles.names.assign(std::begin(names), std::end(names));
    for (int i = 0; i < 6; ++i) shadows.Items().push_back(Marker(kShadowMark + static_cast<plat::TColor>(i)));
    plat::TPictureCollectionItem p = Flat("Player", kPlayerColour);
    p.Picture.SetPixel(0, 0, 0xFF00FF);  // transparent corner: the shadow mark shows through
    p.Transparent = true;
    p.TransparentColor = 0xFF00FF;
    player.Items().push_back(p);
    game.Layout({});
    for (int y = 1; y <= 20; ++y)
      for (int x = 1; x <= 20; ++x) game.Board(x, y) = game.Ground(x, y) = 0;
  }

  plat::Surface Render() {
    // The puzzle's tile names must follow the real set for TileKind.
    return RenderBoardPicture(game, tiles, player, shadows);
  }
  // The shadow item drawn at a cell, or -1.
  static int ShadowAt(const plat::Surface& s, int x, int y) {
    plat::TColor c = s.Pixel(24 * x - 24, 24 * y - 24);
    return (c >= kShadowMark && c < kShadowMark + 6) ? static_cast<int>(c - kShadowMark) : -1;
  }
};

TEST_F(RenderTest, FloorOnlyBoard) {
  plat::Surface s = Render();
  EXPECT_EQ(s.Width(), 680);
  EXPECT_EQ(s.Height(), 492);
  EXPECT_EQ(s.Pixel(0, 0), kTileColour[0]);
  EXPECT_EQ(s.Pixel(479, 479), kTileColour[0]);
  EXPECT_EQ(s.Pixel(480, 10), 0u);  // the strips right of and below the board stay black
  EXPECT_EQ(s.Pixel(10, 480), 0u);
  for (int y = 1; y <= 20; ++y)
    for (int x = 1; x <= 20; ++x) EXPECT_EQ(ShadowAt(s, x, y), -1);
}

TEST_F(RenderTest, ShadowChain) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> solids;
    std::vector<std::tuple<int, int, int>> expect;  // x, y, item (-1 none)
  };
  const Case cases[] = {
      {"single wall", {{5, 5}}, {{6, 5, 4}, {5, 6, 5}, {6, 6, 3}, {5, 5, -1}, {4, 5, -1}}},
      {"horizontal run", {{5, 5}, {6, 5}, {7, 5}}, {{5, 6, 5}, {6, 6, 1}, {7, 6, 1}, {8, 6, 3}, {8, 5, 4}}},
      {"vertical run", {{5, 5}, {5, 6}, {5, 7}}, {{6, 5, 4}, {6, 6, 0}, {6, 7, 0}, {6, 8, 3}}},
      {"corner: left and above", {{4, 5}, {5, 4}}, {{5, 5, 2}}},
      {"corner with diagonal too", {{4, 5}, {5, 4}, {4, 4}}, {{5, 5, 2}}},
      {"top row and left column edges", {{1, 1}}, {{2, 1, 4}, {1, 2, 5}, {2, 2, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    for (auto [x, y] : c.solids) game.Board(x, y) = 1;
    plat::Surface s = Render();
    for (auto [x, y, item] : c.expect) EXPECT_EQ(ShadowAt(s, x, y), item) << x << "," << y;
  }
}

TEST_F(RenderTest, BoxesAndMovingWallsCastAndNeverReceive) {
  game.Board(5, 5) = 2;
  game.Board(6, 5) = 4;  // solid itself: no shadow although its left neighbour is solid
  game.Board(7, 6) = 5;  // a black cell receives (item 3 from the moving wall)
  plat::Surface s = Render();
  EXPECT_EQ(ShadowAt(s, 6, 5), -1);
  EXPECT_EQ(s.Pixel(24 * 6 - 24, 24 * 5 - 24), kTileColour[4]);
  EXPECT_EQ(ShadowAt(s, 7, 6), 3);
}

TEST_F(RenderTest, PlayerOnAimShowsAimShadowThenSprite) {
  game.Board(5, 5) = -1;
  game.Ground(5, 5) = 3;
  game.Board(4, 5) = 1;  // shades the player's cell with item 4
  game.Board(9, 9) = -1;  // a second mark gets a sprite too
  plat::Surface s = Render();
  EXPECT_EQ(s.Pixel(24 * 5 - 24 + 5, 24 * 5 - 24 + 5), kPlayerColour);
  EXPECT_EQ(ShadowAt(s, 5, 5), 4);  // seen through the sprite's transparent corner
  EXPECT_EQ(s.Pixel(24 * 9 - 24 + 5, 24 * 9 - 24 + 5), kPlayerColour);
}

TEST_F(RenderTest, BadIndexStopsAtThatCell) {
  game.Board(3, 2) = 6;  // one past the last tile
  plat::Surface picture(680, 492, 0x123456);
  try {
    DrawBoardOnto(game, tiles, player, shadows, &picture);
    FAIL();
  } catch (const plat::EListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (6)");
  }
  EXPECT_EQ(picture.Pixel(24 * 2 - 24, 24 * 2 - 24), kTileColour[0]);  // (2, 2) before it: drawn
  EXPECT_EQ(picture.Pixel(24 * 4 - 24, 24 * 2 - 24), 0u);             // (4, 2) after it: the fill
}

TEST_F(RenderTest, WithoutASurfaceItemsAreStillLookedUp) {
  game.Board(1, 1) = 99;
  EXPECT_THROW(DrawBoardOnto(game, tiles, player, shadows, nullptr), plat::EListError);
}

}  // namespace
}  // namespace vellorin::test
