// The pictures the build paints into the game folder: what the game relies on in each file.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "platform/dxg_file.h"

namespace plat::test {
namespace {

const std::string kData = VELLORIN_GAME_DATA_DIR;

std::vector<TPictureCollectionItem> Load(const char* name) {
  return LoadDxg(kData + "/" + name);
}

// Whether the item paints pixel (x, y) when drawn: not its transparent colour.
bool Painted(const TPictureCollectionItem& item, int x, int y) {
  return !item.Transparent || item.Picture.Pixel(x, y) != item.TransparentColor;
}

int PaintedCount(const TPictureCollectionItem& item) {
  int n = 0;
  for (int y = 0; y < item.Picture.Height(); ++y)
    for (int x = 0; x < item.Picture.Width(); ++x) n += Painted(item, x, y);
  return n;
}

void ExpectAllTiles(const std::vector<TPictureCollectionItem>& items) {
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items[i].Picture.Width(), 24);
    EXPECT_EQ(items[i].Picture.Height(), 24);
    EXPECT_EQ(items[i].PatternCount(), 1);
  }
}

TEST(GeneratedArtTest, TilesHoldTheSixNamesFirst) {
  auto tiles = Load("Tiles1.dxg");
  const std::vector<std::string> names = {"Floor", "Wall", "Box", "Aim", "MoveWall", "Black"};
  ASSERT_GE(tiles.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(tiles[i].Name, names[i]) << i;
  ExpectAllTiles(tiles);
  // The variants after them reuse the six names, so the rules treat them like the originals; and
  // every tile covers its whole cell.
  for (size_t i = 0; i < tiles.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(std::set<std::string>(names.begin(), names.end()).count(tiles[i].Name)) << tiles[i].Name;
    EXPECT_EQ(PaintedCount(tiles[i]), 24 * 24);
  }
  EXPECT_TRUE(tiles[5].Picture == Surface(24, 24, clBlack));
  // The pieces must be told apart at a glance: no two of the first five tiles are alike.
  for (size_t a = 0; a < 5; ++a)
    for (size_t b = a + 1; b < 5; ++b) EXPECT_FALSE(tiles[a].Picture == tiles[b].Picture) << a << " " << b;
}

TEST(GeneratedArtTest, PlayerIsAFigureOnATransparentBackground) {
  auto player = Load("Player.dxg");
  ASSERT_GE(player.size(), 1u);
  ExpectAllTiles(player);
  const TPictureCollectionItem& sprite = player[0];
  EXPECT_TRUE(sprite.Transparent);
  EXPECT_FALSE(Painted(sprite, 0, 0));  // the corners show the tile below
  EXPECT_FALSE(Painted(sprite, 23, 23));
  EXPECT_GT(PaintedCount(sprite), 100);
  EXPECT_LT(PaintedCount(sprite), 24 * 24 / 2 + 100);
}

// Each overlay shades the edges its row of the shadow table names, and nothing far from them.
TEST(GeneratedArtTest, ShadowsFollowTheShadowTable) {
  auto shadows = Load("Shading.dxg");
  ASSERT_EQ(shadows.size(), 6u);
  ExpectAllTiles(shadows);
  for (const auto& s : shadows) EXPECT_TRUE(s.Transparent);
  auto left_edge = [](const TPictureCollectionItem& s, int from) {
    for (int y = from; y < 24; ++y)
      if (!Painted(s, 0, y)) return false;
    return true;
  };
  auto top_edge = [](const TPictureCollectionItem& s, int from) {
    for (int x = from; x < 24; ++x)
      if (!Painted(s, x, 0)) return false;
    return true;
  };
  // Nothing painted outside the region where x < max_x or y < max_y allows.
  auto only_near = [](const TPictureCollectionItem& s, bool left, bool top) {
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) {
        bool near = (left && x < 8) || (top && y < 8) || (x < 8 && y < 8);
        if (Painted(s, x, y) && !near) return false;
      }
    return true;
  };
  EXPECT_TRUE(left_edge(shadows[0], 0) && only_near(shadows[0], true, false));
  EXPECT_TRUE(top_edge(shadows[1], 0) && only_near(shadows[1], false, true));
  EXPECT_TRUE(left_edge(shadows[2], 0) && top_edge(shadows[2], 0) && only_near(shadows[2], true, true));
  EXPECT_TRUE(Painted(shadows[3], 0, 0) && only_near(shadows[3], false, false));
  EXPECT_TRUE(left_edge(shadows[4], 8) && !Painted(shadows[4], 1, 0) && only_near(shadows[4], true, false));
  EXPECT_TRUE(top_edge(shadows[5], 8) && !Painted(shadows[5], 0, 1) && only_near(shadows[5], false, true));
}

TEST(GeneratedArtTest, VanishHasThirteenFramesShrinkingAway) {
  auto frames = Load("Anim.dxg");
  ASSERT_EQ(frames.size(), 13u);
  ExpectAllTiles(frames);
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(frames[i].Transparent);
    EXPECT_GT(PaintedCount(frames[i]), 0);
    if (i > 0) {
      EXPECT_FALSE(frames[i].Picture == frames[i - 1].Picture);
    }
  }
  EXPECT_GT(PaintedCount(frames[0]), 100);  // the figure, starting to break up
  EXPECT_LT(PaintedCount(frames[12]), 10);  // one last glint
}

struct SurfaceCloser {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

TEST(GeneratedArtTest, MenuPictureIsGreyIndexedWithTheEntriesInTheirZones) {
  std::unique_ptr<SDL_Surface, SurfaceCloser> menu(IMG_Load((kData + "/Menu.png").c_str()));
  ASSERT_TRUE(menu) << IMG_GetError();
  ASSERT_EQ(menu->w, 640);
  ASSERT_EQ(menu->h, 480);
  ASSERT_EQ(menu->format->BitsPerPixel, 8);
  ASSERT_TRUE(menu->format->palette);
  ASSERT_EQ(menu->format->palette->ncolors, 256);
  for (int i = 0; i < 256; ++i) {
    const SDL_Color& c = menu->format->palette->colors[i];
    ASSERT_TRUE(c.r == i && c.g == i && c.b == i) << i;
  }
  auto grey = [&](int x, int y) { return static_cast<const Uint8*>(menu->pixels)[y * menu->pitch + x]; };

  const Rect zones[] = {{240, 184, 177, 25}, {152, 216, 353, 25}, {192, 248, 273, 17}, {288, 304, 81, 25}};
  const Rect edit_box{264, 272, 137, 21};
  auto inside = [](const Rect& r, int x, int y) {
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
  };
  int lit[4] = {};
  // Between the title and the small print, every bright pixel belongs to an entry's text, in its zone.
  for (int y = 160; y < 440; ++y)
    for (int x = 0; x < 640; ++x) {
      if (inside(edit_box, x, y)) {
        ASSERT_EQ(grey(x, y), 0) << "edit box at " << x << "," << y;
        continue;
      }
      if (grey(x, y) < 128) continue;
      bool in_zone = false;
      for (int z = 0; z < 4; ++z)
        if (inside(zones[z], x, y)) in_zone = true, ++lit[z];
      ASSERT_TRUE(in_zone) << "bright pixel outside the zones at " << x << "," << y;
    }
  for (int z = 0; z < 4; ++z) EXPECT_GT(lit[z], 100) << "zone " << z;
  // The title at the top centre.
  int title = 0;
  for (int y = 0; y < 150; ++y)
    for (int x = 160; x < 480; ++x) title += grey(x, y) > 200;
  EXPECT_GT(title, 1000);
}

}  // namespace
}  // namespace plat::test
