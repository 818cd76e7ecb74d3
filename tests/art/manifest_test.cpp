/*
 * Exercises the text form of a picture set in both directions. ParseManifest turns text into
 * ManifestLine records, FormatManifestLine writes an item as one such line, and LoadManifest reads
 * a manifest file together with the pictures it names. The first tests work on strings alone; the
 * last one goes through real files in a scratch folder and compares encoded bytes.
 */
#include "manifest.h"

#include <gtest/gtest.h>

#include <fstream>

#include "art_fixture.h"
#include "platform/dxg_file.h"
#include "platform/errors.h"

namespace vellorin::dxg {
namespace {

using plat::test::Gradient;
using plat::test::MakeItem;

TEST(ManifestTest, ParsesItemsInOrder) {
  // A '#' inside transparent=#ff00FF belongs to the value, while the one after blanks starts a
  // comment. Tabs separate words as spaces do, and the third item ends in CR LF.
  const std::string text =
      "# tiles\n"
      "\n"
      "Floor floor.png\n"
      "  \"Move Wall\"\t\"pics/move wall.png\" pattern=24,24,1,0 transparent=#ff00FF  # grooves\n"
      "Black black.png opaque=010203\r\n"
      "Aim aim.png opaque\n";
  std::vector<ManifestLine> lines = ParseManifest(text, "m.txt");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].name, "Floor");
  EXPECT_EQ(lines[0].picture, "floor.png");
  EXPECT_FALSE(lines[0].transparent);
  EXPECT_EQ(lines[0].line, 3);
  EXPECT_EQ(lines[1].name, "Move Wall");
  EXPECT_EQ(lines[1].picture, "pics/move wall.png");
  EXPECT_EQ((std::vector<int>(lines[1].pattern, lines[1].pattern + 4)), (std::vector<int>{24, 24, 1, 0}));
  EXPECT_TRUE(lines[1].transparent);
  EXPECT_EQ(lines[1].color, 0xFF00FFu);
  EXPECT_FALSE(lines[2].transparent);
  // An opaque item still carries its colour; without one, as for Aim, the colour is 0.
  EXPECT_EQ(lines[2].color, 0x010203u);
  EXPECT_EQ(lines[3].color, 0u);
}

TEST(ManifestTest, BadLinesNameTheirPlace) {
  const char* bad[] = {
      "Floor",                                  // no picture
      "Floor f.png pattern=1,2,3",              // three numbers
      "Floor f.png pattern=1,2,3,4097",         // out of bounds
      "Floor f.png pattern=1,2,3,-1",           // negative
      "Floor f.png pattern=1,2,3,4,5",          // five numbers
      "Floor f.png transparent=FF00F",          // five digits
      "Floor f.png transparent=GG0000",         // not hex
      "Floor f.png transparent",                // flag without colour
      "Floor f.png opaque transparent=000000",  // twice
      "Floor f.png pattern=0,0,0,0 pattern=0,0,0,0",
      "Floor f.png shiny",   // unknown word
      "\"Floor f.png",       // open quote
      "\"Fl\\qoor\" f.png",  // bad escape
      "\"Floor\"x f.png",    // text glued to a quote
  };
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    try {
      ParseManifest(std::string("# ok\n") + line + "\n", "set.txt");
      FAIL() << "accepted";
    } catch (const plat::Exception& e) {
      // rfind with position 0 can match only at the start, so this is a prefix test; the rest of
      // the message is free.
      EXPECT_EQ(std::string(e.what()).rfind("set.txt:2: ", 0), 0u) << e.what();
    }
  }
}

TEST(ManifestTest, FormattedLinesParseBackToTheSameItem) {
  std::vector<plat::TPictureCollectionItem> items;
  items.push_back(MakeItem("Wall", Gradient(1, 1)));
  items.push_back(MakeItem("", Gradient(1, 1), true, 0xFF00FF));
  items.push_back(MakeItem("say \"hi\" \\ #1", Gradient(1, 1), false, 0xABCDEF));
  // The explicit length 7 keeps the final NUL byte, which a plain C string would drop.
  items.push_back(MakeItem(std::string("W\xE4nd\t\x01\0", 7), Gradient(1, 1), true, 0));
  // 4096 is the largest value accepted; 4097 is refused in the test above.
  items[0].PatternWidth = 4096;
  items[0].SkipHeight = 3;
  std::string text;
  for (const auto& item : items) text += FormatManifestLine(item, "pic ture.png") + "\n";
  std::vector<ManifestLine> lines = ParseManifest(text, "m");
  ASSERT_EQ(lines.size(), items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].name, items[i].Name);
    EXPECT_EQ(lines[i].picture, "pic ture.png");
    EXPECT_EQ(lines[i].pattern[0], items[i].PatternWidth);
    EXPECT_EQ(lines[i].pattern[3], items[i].SkipHeight);
    EXPECT_EQ(lines[i].transparent, items[i].Transparent);
    EXPECT_EQ(lines[i].color, items[i].TransparentColor);
  }
}

class ManifestFileTest : public plat::test::ScratchDir {};

// What unpack writes (pictures and manifest lines) packs back to the very same bytes.
TEST_F(ManifestFileTest, UnpackedSetPacksBackIdentically) {
  std::vector<plat::TPictureCollectionItem> items;
  items.push_back(MakeItem("Floor", Gradient(24, 24)));
  // 49 is 24 + 1 + 24: two patterns with one skipped column between them.
  items.push_back(MakeItem("Two words", Gradient(49, 24), true, 0xFF00FF));
  items[1].PatternWidth = 24;
  items[1].SkipWidth = 1;
  std::string manifest;
  for (size_t i = 0; i < items.size(); ++i) {
    // The index in front keeps file names distinct even when two item names reduce to the same
    // safe form.
    std::string picture = std::to_string(i) + "-" + SafeFileName(items[i].Name) + ".png";
    items[i].Picture.SavePng(PathOf(picture));
    manifest += FormatManifestLine(items[i], picture) + "\n";
  }
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // LoadManifest opens it.
  std::ofstream(PathOf("manifest.txt")) << manifest;
  EXPECT_EQ(plat::EncodeDxg(LoadManifest(PathOf("manifest.txt"))), plat::EncodeDxg(items));
  EXPECT_EQ(SafeFileName("Two words/..\\x"), "Two_words____x");
  EXPECT_THROW(LoadManifest(PathOf("missing.txt")), plat::Exception);
}

}  // namespace
}  // namespace vellorin::dxg
