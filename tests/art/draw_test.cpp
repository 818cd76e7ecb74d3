#include <gtest/gtest.h>

#include "art_fixture.h"

namespace plat::test {
namespace {

constexpr TColor kKey = 0xFF00FF;
constexpr TColor kBack = 0x202020;

// A 4x3 picture with the key colour in its top-left pixel and a distinct colour elsewhere.
TPictureCollectionItem KeyedItem(bool transparent) {
  Surface pic = Gradient(4, 3);
  pic.SetPixel(0, 0, kKey);
  return MakeItem("Sprite", pic, transparent, kKey);
}

TEST(DrawTest, TransparentPixelsAreLeftOut) {
  Surface dest(10, 10, kBack);
  KeyedItem(true).DrawOnto(dest, 2, 5, 0);
  EXPECT_EQ(dest.Pixel(2, 5), kBack);      // the key colour let the background through
  EXPECT_EQ(dest.Pixel(3, 5), 0x100001u);  // every other pixel replaces the one below
  EXPECT_EQ(dest.Pixel(5, 7), 0x100203u);
  EXPECT_EQ(dest.Pixel(6, 7), kBack);  // right of the picture
  EXPECT_EQ(dest.Pixel(5, 8), kBack);  // below it

  Surface opaque(10, 10, kBack);
  KeyedItem(false).DrawOnto(opaque, 2, 5, 0);  // a clear flag copies the key colour too
  EXPECT_EQ(opaque.Pixel(2, 5), kKey);
}

// Drawn partly off each edge, the visible part lands where it belongs and nothing else changes.
TEST(DrawTest, ClipsAtTheSurfaceEdges) {
  const TPictureCollectionItem item = MakeItem("Tile", Gradient(4, 3));
  struct Case {
    int x, y;
  };
  for (Case c :
       {Case{-2, -1}, Case{8, 8}, Case{-3, 9}, Case{9, -2}, Case{-4, 0}, Case{0, 10}, Case{-100, -100}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    Surface dest(10, 10, kBack);
    item.DrawOnto(dest, c.x, c.y, 0);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) {
        int sx = x - c.x, sy = y - c.y;
        bool inside = sx >= 0 && sx < 4 && sy >= 0 && sy < 3;
        ASSERT_EQ(dest.Pixel(x, y), inside ? item.Picture.Pixel(sx, sy) : kBack) << x << "," << y;
      }
  }
}

TEST(DrawTest, PatternsAreCellsLeftToRightTopToBottom) {
  // Three columns and two rows of 2x2 patterns with a 1-pixel gap between cells: 8x5 pixels.
  TPictureCollectionItem item = MakeItem("Frames", Gradient(8, 5));
  item.PatternWidth = 2;
  item.PatternHeight = 2;
  item.SkipWidth = 1;
  item.SkipHeight = 1;
  ASSERT_EQ(item.PatternCount(), 6);
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    Surface dest(2, 2, kBack);
    item.DrawOnto(dest, 0, 0, k);
    int ox = (k % 3) * 3, oy = (k / 3) * 3;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) EXPECT_EQ(dest.Pixel(x, y), item.Picture.Pixel(ox + x, oy + y));
  }
  // Patterns outside 0..PatternCount()-1 draw nothing.
  for (int k : {-1, 6, 1 << 30}) {
    Surface dest(2, 2, kBack);
    item.DrawOnto(dest, 0, 0, k);
    EXPECT_TRUE(dest == Surface(2, 2, kBack)) << k;
  }
}

TEST(DrawTest, PatternCountOfDivisions) {
  struct Case {
    int w, h, pw, ph, sw, sh, count;
  };
  const Case cases[] = {
      {24, 24, 0, 0, 0, 0, 1},                               // undivided: the whole picture is pattern 0
      {24, 24, 0, 0, 5, 5, 1},                               // a skip alone divides nothing
      {72, 24, 24, 0, 0, 0, 3},                              // a zero height is the picture's height
      {73, 24, 24, 24, 0, 0, 3},                             // a partial cell is no pattern
      {25, 24, 24, 24, 1, 0, 1}, {24, 24, 48, 24, 0, 0, 0},  // a pattern wider than the picture
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.pw << "/" << c.ph);
    TPictureCollectionItem item = MakeItem("I", Surface(c.w, c.h));
    item.PatternWidth = c.pw;
    item.PatternHeight = c.ph;
    item.SkipWidth = c.sw;
    item.SkipHeight = c.sh;
    EXPECT_EQ(item.PatternCount(), c.count);
  }
  EXPECT_EQ(MakeItem("Empty", Surface()).PatternCount(), 0);
  Surface dest(2, 2, kBack);
  MakeItem("Empty", Surface()).DrawOnto(dest, 0, 0, 0);
  EXPECT_TRUE(dest == Surface(2, 2, kBack));
}

}  // namespace
}  // namespace plat::test
