// The icon painter: its shape language, the drawing at any size and the SVG of the same shapes, and
// the icons the build paints for the desktop.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "icon.h"
#include "platform/errors.h"

namespace vellorin::art {
namespace {

const Palette kPalette = Palette::Parse("red FF0000\nblue 0000FF\n", "test palette");

Icon Parse(const std::string& text) {
  return ParseIcon(text, "icon.txt", kPalette);
}

uint32_t Alpha(uint32_t argb) {
  return argb >> 24;
}

TEST(IconParse, RefusesBadLinesNamingTheLine) {
  const struct {
    const char* text;
    const char* where;
  } cases[] = {
      {"size 8\nsquare 0 0 1 1 red\n", "icon.txt:2: unknown word"},
      {"size 8\nrect 0 0 x 1 red\n", "icon.txt:2: 'x' is not a number"},
      {"size 8\nrect 0 0 1 1\n", "icon.txt:2: 'rect' takes"},
      {"size 8\n\ncircle 1 1 1 green\n", "icon.txt:3: The palette has no colour 'green'"},
      {"size 8\npolygon red 0,0 1,1\n", "icon.txt:2: 'polygon' takes"},
      {"size 8\npolygon red 0,0 1;1 2,2\n", "icon.txt:2: '1;1' is not X,Y"},
      {"size 8\ncircle 1 1 -1 red\n", "icon.txt:2: negative radius"},
      {"size 0\n", "icon.txt:1: bad size"},
      {"# no size\nrect 0 0 1 1 red\n", "icon.txt: no 'size' line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      Parse(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const plat::Exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.where), std::string::npos) << e.what();
    }
  }
}

TEST(IconRasterise, LaterShapesCoverEarlierOnesAndEdgesAreBlended) {
  // Left half red; a blue square on top at the right of the top half; the rest uncovered.
  const Icon icon = Parse("size 10\nrect 0 0 5 10 red\nrect 5 0 5 5 blue\n");
  for (int pixels : {10, 20}) {
    SCOPED_TRACE(pixels);
    const auto img = RasteriseIcon(icon, pixels);
    auto at = [&](double x, double y) {
      return img[static_cast<size_t>(y * pixels / 10) * pixels + static_cast<size_t>(x * pixels / 10)];
    };
    EXPECT_EQ(at(1, 8), 0xFFFF0000u);
    EXPECT_EQ(at(8, 1), 0xFF0000FFu);
    EXPECT_EQ(at(8, 8), 0u);
  }
  // A shape edge through the middle of a pixel: half its samples covered.
  const auto half = RasteriseIcon(Parse("size 4\nrect 0 0 1.5 4 red\n"), 4);
  EXPECT_EQ(half[1], 0x80FF0000u);
  EXPECT_EQ(half[2], 0u);
}

TEST(IconRasterise, RoundedCornersCirclesAndPolygons) {
  const auto rounded = RasteriseIcon(Parse("size 16\nrect 0 0 16 16 red 6\n"), 16);
  EXPECT_EQ(Alpha(rounded[0]), 0u);             // the corner is cut
  EXPECT_EQ(Alpha(rounded[8 * 16 + 8]), 255u);  // the middle is not
  EXPECT_EQ(Alpha(rounded[8 * 16 + 0]), 255u);  // nor the middle of an edge
  const auto circle = RasteriseIcon(Parse("size 16\ncircle 8 8 4 red\n"), 16);
  EXPECT_EQ(Alpha(circle[8 * 16 + 8]), 255u);
  EXPECT_EQ(Alpha(circle[8 * 16 + 13]), 0u);
  const auto triangle = RasteriseIcon(Parse("size 16\npolygon red 0,0 16,0 0,16\n"), 16);
  EXPECT_EQ(Alpha(triangle[2 * 16 + 2]), 255u);
  EXPECT_EQ(Alpha(triangle[13 * 16 + 13]), 0u);
}

TEST(IconSvg, WritesTheSameShapesInOrder) {
  const std::string svg =
      IconSvg(Parse("size 32\nrect 1 2 3 4 red 1.5\ncircle 5 6 7 blue\npolygon red 0,0 8,0 0,8\n"));
  const size_t rect =
      svg.find("<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\" rx=\"1.5\" fill=\"#FF0000\"/>");
  const size_t circle = svg.find("<circle cx=\"5\" cy=\"6\" r=\"7\" fill=\"#0000FF\"/>");
  const size_t polygon = svg.find("<polygon points=\"0,0 8,0 0,8\" fill=\"#FF0000\"/>");
  ASSERT_NE(rect, std::string::npos) << svg;
  ASSERT_NE(circle, std::string::npos) << svg;
  ASSERT_NE(polygon, std::string::npos) << svg;
  EXPECT_LT(rect, circle);
  EXPECT_LT(circle, polygon);
  EXPECT_NE(svg.find("viewBox=\"0 0 32 32\""), std::string::npos);
}

uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b.at(at + i);
  return v;
}

TEST(IcoFile, BitmapEntriesAreBottomUpWithAMaskAndPngEntriesStayAsTheyAre) {
  // 2x2: the top row red and see-through, the bottom row half-transparent blue and white.
  const std::vector<uint32_t> argb = {0xFFFF0000u, 0x00000000u, 0x800000FFu, 0xFFFFFFFFu};
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 1, 2, 3};
  const std::vector<uint8_t> ico = IcoFile({{2, argb, {}}, {256, {}, png}});
  ASSERT_EQ(ico.size(), 6u + 2 * 16 + (40 + 16 + 8) + png.size());
  EXPECT_EQ(Le(ico, 0, 2), 0u);
  EXPECT_EQ(Le(ico, 2, 2), 1u);  // an icon
  EXPECT_EQ(Le(ico, 4, 2), 2u);
  // The bitmap's entry: 2x2, 32 bits, its length and place.
  EXPECT_EQ(ico[6], 2);
  EXPECT_EQ(ico[7], 2);
  EXPECT_EQ(Le(ico, 6 + 6, 2), 32u);
  EXPECT_EQ(Le(ico, 6 + 8, 4), 64u);
  const size_t bmp = Le(ico, 6 + 12, 4);
  EXPECT_EQ(bmp, 38u);
  EXPECT_EQ(Le(ico, bmp, 4), 40u);      // BITMAPINFOHEADER
  EXPECT_EQ(Le(ico, bmp + 4, 4), 2u);   // width
  EXPECT_EQ(Le(ico, bmp + 8, 4), 4u);   // height: colours and mask
  EXPECT_EQ(Le(ico, bmp + 14, 2), 32u);
  EXPECT_EQ(Le(ico, bmp + 16, 4), 0u);  // uncompressed
  // Bottom row first, each pixel blue green red alpha (little-endian ARGB).
  EXPECT_EQ(Le(ico, bmp + 40, 4), 0x800000FFu);
  EXPECT_EQ(Le(ico, bmp + 44, 4), 0xFFFFFFFFu);
  EXPECT_EQ(Le(ico, bmp + 48, 4), 0xFFFF0000u);
  EXPECT_EQ(Le(ico, bmp + 52, 4), 0u);
  // The mask, rows of 32 bits bottom up: only the top row's second pixel is see-through.
  EXPECT_EQ(Le(ico, bmp + 56, 4), 0u);
  EXPECT_EQ(ico[bmp + 60], 0x40);
  // The 256-pixel entry: size written as 0, the PNG's bytes as they were.
  EXPECT_EQ(ico[6 + 16], 0);
  EXPECT_EQ(Le(ico, 6 + 16 + 8, 4), png.size());
  const size_t at = Le(ico, 6 + 16 + 12, 4);
  EXPECT_EQ(std::vector<uint8_t>(ico.begin() + at, ico.end()), png);

  EXPECT_THROW(IcoFile({{257, std::vector<uint32_t>(257 * 257), {}}}), plat::Exception);
  EXPECT_THROW(IcoFile({{2, {1, 2, 3}, {}}}), plat::Exception);
}

// The build's icons: every size of the hicolor theme, with see-through corners.
TEST(GeneratedIcons, EverySizeIsSquareWithTransparentCorners) {
  for (int size : {16, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const std::string path = std::string(VELLORIN_ICON_DIR) + "/" + std::to_string(size) + "x" +
                             std::to_string(size) + "/vellorin.png";
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> loaded(IMG_Load(path.c_str()), SDL_FreeSurface);
    ASSERT_TRUE(loaded) << path << ": " << IMG_GetError();
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> s(
        SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0), SDL_FreeSurface);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->w, size);
    EXPECT_EQ(s->h, size);
    auto pixel = [&](int x, int y) {
      return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch)[x];
    };
    EXPECT_EQ(Alpha(pixel(0, 0)), 0u);
    EXPECT_EQ(Alpha(pixel(size / 2, size / 2)), 255u);
  }
}

// The Windows icon holds the same sizes: bitmaps up to 128 pixels, the 256-pixel PNG file as it is.
TEST(GeneratedIcons, TheWindowsIconHoldsEverySize) {
  std::ifstream in(std::string(VELLORIN_ICON_DIR) + "/windows/vellorin.ico", std::ios::binary);
  ASSERT_TRUE(in);
  const std::vector<uint8_t> ico((std::istreambuf_iterator<char>(in)), {});
  std::ifstream png_in(std::string(VELLORIN_ICON_DIR) + "/256x256/vellorin.png", std::ios::binary);
  const std::vector<uint8_t> png((std::istreambuf_iterator<char>(png_in)), {});
  ASSERT_EQ(Le(ico, 4, 2), 6u);
  const int sizes[] = {16, 32, 48, 64, 128, 256};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(sizes[i]);
    const size_t entry = 6 + 16 * static_cast<size_t>(i);
    EXPECT_EQ(ico[entry], sizes[i] % 256);
    const size_t at = Le(ico, entry + 12, 4), length = Le(ico, entry + 8, 4);
    ASSERT_LE(at + length, ico.size());
    if (sizes[i] == 256) {
      EXPECT_EQ(std::vector<uint8_t>(ico.begin() + at, ico.begin() + at + length), png);
    } else {
      EXPECT_EQ(Le(ico, at + 4, 4), static_cast<uint32_t>(sizes[i]));
      EXPECT_EQ(Le(ico, at + 14, 2), 32u);
    }
  }
}

}  // namespace
}  // namespace vellorin::art
