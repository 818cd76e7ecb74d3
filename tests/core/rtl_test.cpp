/*
 * Checks path splitting, in-place string editing and integer parsing against fixed inputs and
 * expected results. The tests share no state.
 */
#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/rtl.h"

namespace plat {
namespace {

TEST(RtlTest, PathParts) {
  struct Case {
    const char* path;
    const char* ext;
    const char* name;
  };
  // Only a dot after the last separator starts an extension, so "/a.b/file" has none. A drive
  // colon separates too: "C:file.z" gives the name "file.z".
  const Case cases[] = {
      {"/a/b/Level1.vrl", ".vrl", "Level1.vrl"}, {"/a.b/file", "", "file"},     {"C:\\x\\y.VRC", ".VRC", "y.VRC"},
      {"C:file.z", ".z", "file.z"},              {"noext", "", "noext"},       {"a/b.c/d.e.f", ".f", "d.e.f"},
      {"trailing/", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ExtractFileExt(c.path), c.ext);
    EXPECT_EQ(ExtractFileName(c.path), c.name);
  }
  // The separator before the last part goes, except where it is the root itself.
  EXPECT_EQ(ExtractFileDir("/game/vellorin"), "/game");
  EXPECT_EQ(ExtractFileDir("/vellorin"), "/");
  EXPECT_EQ(ExtractFileDir("C:\\vellorin.exe"), "C:\\");
}

TEST(RtlTest, TextOperations) {
  EXPECT_EQ(UpperCase("abz.Vrl\xE9"), "ABZ.VRL\xE9");  // only ASCII letters change
  std::string s = "Level12.vrl";
  // Positions count from 1: this leaves "12.vrl", where Pos finds the dot at 3.
  Delete(s, 1, 5);
  EXPECT_EQ(s, "12.vrl");
  Delete(s, Pos('.', s), 4);
  EXPECT_EQ(s, "12");
  Delete(s, 0, 4);  // position 0: nothing
  Delete(s, 3, 4);  // past the end: nothing
  EXPECT_EQ(s, "12");
  Delete(s, 2, 10);  // fewer when the text ends sooner
  EXPECT_EQ(s, "1");
  EXPECT_EQ(Pos('.', "abc"), 0);
}

TEST(RtlTest, StrToInt) {
  const std::pair<const char*, int32_t> good[] = {{"0", 0},     {"12", 12},   {"  7", 7}, {"-3", -3}, {"+5", 5},
                                                 {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN}, {"007", 7}};
  for (auto [text, value] : good) EXPECT_EQ(StrToInt(text), value) << text;
  // Leading blanks pass but trailing ones throw, and one past either 32-bit limit throws instead
  // of wrapping.
  const char* bad[] = {"", " ", "-", "+", "12x", "1 2", "7 ", "2147483648", "-2147483649", "0x10", "$10", "1.0"};
  for (const char* text : bad) EXPECT_THROW(StrToInt(text), EConvertError) << text;
}

}  // namespace
}  // namespace plat
