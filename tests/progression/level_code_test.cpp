/*
 * Pins down a level code as seven characters: the first byte is the level number added to
 * kCodeLetter modulo 256, and the other six stay fixed. Decoding subtracts the second byte from
 * the first, so MakeLevelCode and DecodeLevelCode undo each other until that sum passes 255.
 */
#include <gtest/gtest.h>

#include "progression/level_code.h"

namespace vellorin {
namespace {

// At this N the first byte is 255. One more makes it 0, and decoding then yields minus the letter,
// which equals N - 256.
constexpr int kWrapLimit = 255 - static_cast<unsigned char>(kCodeLetter);  // last N that round-trips

TEST(LevelCodeTest, SevenCharactersWithFixedTail) {
  const std::string tail = MakeLevelCode(0).substr(1);
  EXPECT_EQ(tail, std::string(1, kCodeLetter) + kCodeSuffix);
  for (int n = 0; n <= 300; ++n) {
    std::string code = MakeLevelCode(n);
    ASSERT_EQ(code.size(), 7u) << n;
    EXPECT_EQ(code.substr(1), tail) << n;
  }
}

TEST(LevelCodeTest, RoundTripUpToTheWrapThenNegative) {
  for (int n = 0; n <= kWrapLimit; ++n) {
    EXPECT_EQ(DecodeLevelCode(MakeLevelCode(n)), n);
    if (n > 0) {
      EXPECT_EQ(static_cast<unsigned char>(MakeLevelCode(n)[0]),
                static_cast<unsigned char>(MakeLevelCode(n - 1)[0]) + 1);
    }
  }
  // Past the wrap the number character starts again from 0: the code names N - 256.
  EXPECT_EQ(static_cast<unsigned char>(MakeLevelCode(kWrapLimit + 1)[0]), 0);
  EXPECT_EQ(DecodeLevelCode(MakeLevelCode(kWrapLimit + 1)), kWrapLimit + 1 - 256);
  EXPECT_EQ(DecodeLevelCode(MakeLevelCode(300)), 300 - 256);
}

TEST(LevelCodeTest, ShippedLevelsAreTypeable) {
  for (int n = 0; n <= 61; ++n) {
    for (char c : MakeLevelCode(n)) {
      unsigned char u = static_cast<unsigned char>(c);
      EXPECT_TRUE(u >= 33 && u <= 126) << "level " << n;
    }
  }
}

TEST(LevelCodeTest, DecodingReadsTheFirstTwoBytesOnly) {
  struct Case {
    std::string text;
    int32_t n;
  };
  // A missing byte counts as 0: "a" gives 97 - 0 and empty text 0 - 0, while "\xFF\x01" gives 255
  // - 1.
  const Case cases[] = {
      {MakeLevelCode(5).substr(0, 2) + "zzzzz", 5},
      {MakeLevelCode(5) + "MORE", 5},
      {"QQ", 0},
      {"AB", -1},
      {"a", 97},
      {"\xFF", 255},               // above 127 counts unsigned
      {"\xFF\x01", 254},
      {"\x01\xFF", -254},
      {"\x80" "A", 128 - 65},
      {"7", 55},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeLevelCode(c.text), c.n) << c.text;
}

}  // namespace
}  // namespace vellorin
