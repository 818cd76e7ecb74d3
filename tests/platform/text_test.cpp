// Text through real fonts: where the pixels land, and the Windows-1252 conversions.
#include <gtest/gtest.h>

#include "platform/text.h"

namespace plat {
namespace {

// Counts the pixels that differ from `background` inside and outside `box`.
std::pair<int, int> InkInsideOutside(const Surface& s, Rect box, TColor background) {
  int inside = 0, outside = 0;
  for (int y = 0; y < s.Height(); ++y) {
    for (int x = 0; x < s.Width(); ++x) {
      if (s.Pixel(x, y) == background) continue;
      bool in = x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h;
      (in ? inside : outside) += 1;
    }
  }
  return {inside, outside};
}

struct InkCase {
  const char* name;
  FontSpec font;
  std::optional<TColor> back;
};

class TextInkTest : public ::testing::TestWithParam<InkCase> {};

TEST_P(TextInkTest, DrawsInsideTheMeasuredCellAndNowhereElse) {
  const InkCase& c = GetParam();
  const std::string text = "Levelcode: ";
  Rect cell = MeasureText(text, c.font);
  ASSERT_GT(cell.w, 50);
  ASSERT_GT(cell.h, 10);
  Surface s(300, 60, clBlack);
  DrawText(s, 12, 9, text, c.font, clWhite, c.back);
  auto [inside, outside] = InkInsideOutside(s, Rect{12, 9, cell.w, cell.h}, clBlack);
  EXPECT_GT(inside, 50);
  EXPECT_EQ(outside, 0);
}

INSTANTIATE_TEST_SUITE_P(Text, TextInkTest,
                         ::testing::Values(InkCase{"Points16Opaque", FontSpec{"Arial", 16, 0}, clBlack},
                                           InkCase{"Points16Transparent", FontSpec{"Arial", 16, 0},
                                                   std::nullopt},
                                           InkCase{"Pixels16", FontSpec{"Arial", 0, 16}, clBlack}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextTest, SizesFollowPointsAt96DpiAndPixelHeights) {
  // 16 pt at 96 dpi is about 21 px, a 16-pixel character height gives a smaller cell.
  Rect points = MeasureText("Levelcode: KKVLRNX", FontSpec{"Arial", 16, 0});
  Rect pixels = MeasureText("Levelcode: KKVLRNX", FontSpec{"Arial", 0, 16});
  EXPECT_NEAR(points.h, 24, 2);
  EXPECT_NEAR(points.w, 209, 6);
  EXPECT_LT(pixels.w, points.w);
  EXPECT_EQ(MeasureText("", FontSpec{}).w, 0);
}

TEST(TextTest, AnOpaqueCellIsFilledAndClippedAtTheEdges) {
  const FontSpec font{"Arial", 12, 0};
  Rect cell = MeasureText("WWWWWWWW", font);
  ASSERT_GT(cell.w, 60);
  Surface s(40, 30, clBlack);
  DrawText(s, -5, -3, "WWWWWWWW", font, clBlack, clWhite);
  // The cell covers the surface from the top-left corner to its height less 3 rows and is cut at
  // the surface's edges; below it nothing changed.
  auto [inside, outside] = InkInsideOutside(s, Rect{0, 0, 40, cell.h - 3}, clBlack);
  EXPECT_GT(inside, 40 * (cell.h - 3) / 2);
  EXPECT_EQ(outside, 0);
  DrawText(s, 100, 100, "far away", font, clBlack, clWhite);  // wholly outside: nothing, no failure
}

TEST(TextTest, SameTextSamePixels) {
  Surface a(120, 30), b(120, 30);
  DrawText(a, 3, 2, "Vellorin", FontSpec{"Arial", 12, 0, true}, 0xFFCC00, std::nullopt);
  DrawText(b, 3, 2, "Vellorin", FontSpec{"Arial", 12, 0, true}, 0xFFCC00, std::nullopt);
  EXPECT_EQ(a, b);
}

struct CodeCase {
  std::string cp1252;
  std::string utf8;
};

class Cp1252Test : public ::testing::TestWithParam<CodeCase> {};

TEST_P(Cp1252Test, ConvertsBothWays) {
  EXPECT_EQ(Cp1252ToUtf8(GetParam().cp1252), GetParam().utf8);
  EXPECT_EQ(Utf8ToCp1252(GetParam().utf8), GetParam().cp1252);
}

INSTANTIATE_TEST_SUITE_P(Text, Cp1252Test,
                         ::testing::Values(CodeCase{"Abc 1", "Abc 1"}, CodeCase{"\x80", "\xE2\x82\xAC"},
                                           CodeCase{"\x9F", "\xC5\xB8"}, CodeCase{"\x92", "\xE2\x80\x99"},
                                           CodeCase{"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
                                           CodeCase{"\xA0\xFF", "\xC2\xA0\xC3\xBF"}));

TEST(Cp1252Test, UndefinedAndUnmappableCharacters) {
  EXPECT_EQ(Cp1252ToUtf8("\x81"), "\xEF\xBF\xBD");  // undefined in Windows-1252: U+FFFD
  EXPECT_EQ(Utf8ToCp1252("a\xE4\xB8\xAD"
                         "b"),
            "ab");  // a CJK character has no code: dropped
  EXPECT_EQ(Utf8ToCp1252("a\xC3"
                         "b\x80"),
            "ab");                          // broken sequences are skipped
  EXPECT_EQ(Utf8ToCp1252("\xC2\x81"), "");  // U+0081 is no Windows-1252 character
}

TEST(Utf8TextTest, BrokenSequencesShowAsReplacementCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"Ordner \xC3\xA4\xE6\x97\xA5\xE2\x98\x83\xF0\x9F\x98\x80", "Ordner \xC3\xA4\xE6\x97\xA5\xE2\x98\x83\xF0\x9F\x98\x80"},
      {"a\xC3", "a\xEF\xBF\xBD"},                              // cut short at the end
      {"\xA4" "b", "\xEF\xBF\xBD" "b"},                         // a stray continuation byte
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // an overlong "/"
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(ValidUtf8(text), valid);
}

TEST(Utf8TextTest, UnicodeTextIsDrawnAsItsCharactersNotAsWindows1252) {
  // A path is UTF-8: read as Windows-1252 its bytes would draw as other, more characters.
  const FontSpec font{"Arial", 9, 0};
  const std::string path = "Spiel Ordner \xC3\xA4\xC3\xB6\xC3\xBC";
  Surface utf8(300, 30, clWhite), cp1252(300, 30, clWhite), latin(300, 30, clWhite);
  DrawUtf8Text(utf8, 2, 2, path, font, clBlack, std::nullopt);
  DrawText(cp1252, 2, 2, path, font, clBlack, std::nullopt);
  DrawText(latin, 2, 2, Utf8ToCp1252(path), font, clBlack, std::nullopt);
  EXPECT_EQ(utf8, latin);
  EXPECT_NE(utf8, cp1252);
  EXPECT_EQ(MeasureUtf8Text(path, font).w, MeasureText(Utf8ToCp1252(path), font).w);
}

TEST(TextTest, TheLastLetterIsDrawnWhole) {
  // A trailing blank adds no ink: the last letter's pixels are the same with it and without it, so
  // none of its ink was cut off at the end of the text's advance.
  for (const char* text : {"image-set file", "Tiles1.dxg\"", "of", "Ky"}) {
    SCOPED_TRACE(text);
    for (int points : {9, 16}) {
      const FontSpec font{"Arial", points, 0};
      Surface bare(300, 40, clWhite), blank(300, 40, clWhite);
      DrawText(bare, 4, 4, text, font, clBlack, std::nullopt);
      DrawText(blank, 4, 4, std::string(text) + " ", font, clBlack, std::nullopt);
      EXPECT_EQ(bare, blank);
    }
  }
}

}  // namespace
}  // namespace plat
