// Text through SDL_ttf: a character the wanted font lacks (a path in a message may hold any) is
// drawn from an installed font that has it, on the wanted font's line.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include "platform/text.h"

namespace plat {
namespace {

bool SomeFontHas(uint32_t cp) {
  if (!FcInit()) return false;
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* chars = FcCharSetCreate();
  FcCharSetAddChar(chars, cp);
  FcPatternAddCharSet(pattern, FC_CHARSET, chars);
  FcObjectSet* fields = FcObjectSetBuild(FC_FILE, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, fields);
  const bool found = set != nullptr && set->nfont > 0;
  if (set != nullptr) FcFontSetDestroy(set);
  FcObjectSetDestroy(fields);
  FcCharSetDestroy(chars);
  FcPatternDestroy(pattern);
  return found;
}

TEST(TextFallback, ACharacterTheFontLacksComesFromAFontThatHasIt) {
  const FontSpec font{"Arial", 9, 0};
  // Arial's stand-in has no snowman or aeroplane; DejaVu Sans or the URW dingbats have them. No font
  // has U+10FFFD (private use): it shows the wanted font's empty box, as a missing glyph did before.
  const std::pair<uint32_t, const char*> cases[] = {{0x2603, "\xE2\x98\x83"}, {0x2708, "\xE2\x9C\x88"}};
  int checked = 0;
  for (const auto& [cp, text] : cases) {
    if (!SomeFontHas(cp)) continue;
    SCOPED_TRACE(text);
    Surface drawn(60, 40, clWhite), missing(60, 40, clWhite);
    DrawUtf8Text(drawn, 2, 2, text, font, clBlack, std::nullopt);
    DrawUtf8Text(missing, 2, 2, "\xF4\x8F\xBF\xBD", font, clBlack, std::nullopt);
    EXPECT_NE(drawn, missing);
    EXPECT_EQ(MeasureUtf8Text(std::string("Ag") + text, font).h, MeasureText("Ag", font).h);
    EXPECT_GT(MeasureUtf8Text(std::string("Ag") + text, font).w, MeasureText("Ag", font).w);
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "no installed font has any of the characters";
}

}  // namespace
}  // namespace plat
