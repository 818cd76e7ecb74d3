// Level text: reading into level files, the refusals, and writing back byte for byte.
#include <gtest/gtest.h>

#include "solver/level_grid.h"
#include "text/level_text.h"

namespace vellorin::levels {
namespace {

// The single level of `text`, which must have been accepted.
LevelGrid Only(const std::string& text) {
  LevelText t = ParseLevelText(text, "t.txt");
  EXPECT_TRUE(t.problems.empty()) << (t.problems.empty() ? "" : t.problems[0]);
  EXPECT_EQ(t.levels.size(), 1u);
  // Neither EXPECT stops this function, and gtest's ASSERT macros need a function that returns
  // void, so this guard keeps the dereference below off a missing level. The test then goes on
  // with a default grid.
  if (t.levels.empty() || !t.levels[0].grid) return {};
  return *t.levels[0].grid;
}

// The board is 20 by 20 and its cells count from 1. An odd margin is split with the smaller half
// first: 7 cells leave 13, so 6 stand on the left and the drawing starts at column 7.
TEST(LevelText, CentresTheLevelAndBlacksOutTheOutside) {
  // 7 wide, 4 tall: columns 7..13, rows 9..12 (offsets 6 and 8).
  const LevelGrid g = Only(
      "#######\n"
      "#@$ .&#\n"
      "#     #\n"
      "#######\n");
  EXPECT_EQ(g.At(7, 9), kTileWall);
  EXPECT_EQ(g.At(8, 10), kTilePlayer);
  EXPECT_EQ(g.At(9, 10), kTileBox);
  EXPECT_EQ(g.At(10, 10), kTileFloor);
  EXPECT_EQ(g.At(11, 10), kTileAim);
  EXPECT_EQ(g.At(12, 10), kTileMoveWall);
  EXPECT_EQ(g.At(6, 10), kTileBlack);
  EXPECT_EQ(g.At(1, 1), kTileBlack);
  EXPECT_EQ(g.At(13, 12), kTileWall);
}

TEST(LevelText, FloorTheFillDoesNotReachBecomesBlack) {
  // The pocket on the right is closed off by walls; its floor is outside the level.
  const LevelGrid g = Only(
      "#########\n"
      "#@ $.# -#\n"
      "#########\n");
  // Nine cells start at column 6, so the dividing wall, sixth in its row, is at column 11. The
  // pocket's blank and dash follow at columns 12 and 13.
  EXPECT_EQ(g.At(11, 10), kTileWall);
  EXPECT_EQ(g.At(12, 10), kTileBlack);
  EXPECT_EQ(g.At(13, 10), kTileBlack);
}

TEST(LevelText, RunLengthsAndRowSeparatorsReadLikeThePlainDrawing) {
  const std::string plain =
      "  #####\n"
      "###   #\n"
      "#.@$  #\n"
      "### $.#\n"
      "#.##$ #\n"
      "# # . ##\n"
      "#$  $$.#\n"
      "#   .  #\n"
      "########\n";
  // A count repeats the character after it and a bar ends a row: 2-5# is two floor cells and five
  // walls, and 3#3-# is three walls, three floor cells and a wall.
  const std::string packed = "2-5#|3#3-#|#.@$2-#|3#-$.#|#.2#$-#|#-#-.-2#|#$2-2$.#|#3-.2-#|8#\n";
  EXPECT_EQ(Only(packed), Only(plain));
  // Underscores and dashes are floor just like blanks.
  EXPECT_EQ(Only("#####\n#@$.#\n#___#\n#####\n"), Only("#####\n#@$.#\n#   #\n#####\n"));
}

// A title directly under a drawing names that drawing, while one cut off from it by a blank line
// names the next. So "After" goes to the second level and "Own block" to the third.
TEST(LevelText, TitlesCommentsAndSeveralLevels) {
  LevelText t = ParseLevelText(
      "; a comment\n"
      "Title: Before\n"
      "Author: Someone\n"
      "#####\n#@$.#\n#####\n"
      "\n\n"
      "#####\n#.$@#\n#####\n"
      "Title: After\n"
      "\n"
      "Title: Own block\n"
      "\n"
      "#####\n#@$.#\n#####\n",
      "t.txt");
  // The streamed message is evaluated only when the assertion fails, so problems[0] exists
  // whenever it is read.
  ASSERT_TRUE(t.problems.empty()) << t.problems[0];
  ASSERT_EQ(t.levels.size(), 3u);
  EXPECT_EQ(t.levels[0].title, "Before");
  EXPECT_EQ(t.levels[0].author, "Someone");
  EXPECT_EQ(t.levels[1].title, "After");
  EXPECT_EQ(t.levels[2].title, "Own block");
  EXPECT_EQ(t.levels[2].index, 3);
  EXPECT_EQ(t.levels[2].line, 16);
}

struct Refusal {
  const char* text;
  const char* problem;
};

class LevelTextRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(LevelTextRefusal, NamesLevelLineAndColumnAndWritesNothing) {
  // The refused level is the second of the text; the first is still read.
  const std::string text = std::string("#####\n#@$.#\n#####\n\nTitle: Bad\n") + GetParam().text;
  LevelText t = ParseLevelText(text, "file.txt");
  ASSERT_EQ(t.levels.size(), 2u);
  EXPECT_TRUE(t.levels[0].grid.has_value());
  EXPECT_FALSE(t.levels[1].grid.has_value());
  // A new case must hold a single fault, because a second problem line would fail here.
  ASSERT_EQ(t.problems.size(), 1u);
  EXPECT_EQ(t.problems[0], GetParam().problem);
}

// Columns count characters of the text line, not cells of the drawing. In the case packed with
// bars, two rows take 12 characters, so the star after #3- is at column 16; in the 21-row case, 20
// rows of 4 characters put the last one at column 81. A missing player or a wrong box count
// belongs to no single cell and is placed at the first row, while an open level is placed at the
// player.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelTextRefusal,
    testing::Values(
        Refusal{"#####\n#@$ #\n# * #\n#####\n",
                "file.txt: level 2 (\"Bad\"), line 8, column 3: a box on an aim cannot be stored in a level "
                "file"},
        Refusal{"#####\n#$$.#\n#  +#\n#####\n",
                "file.txt: level 2 (\"Bad\"), line 8, column 4: the player on an aim cannot be stored in a "
                "level file"},
        Refusal{"#####|#@$.#|#3-*#|#####\n",
                "file.txt: level 2 (\"Bad\"), line 6, column 16: a box on an aim cannot be stored in a level "
                "file"},
        Refusal{"21#\n#@$.16#\n21#\n",
                "file.txt: level 2 (\"Bad\"), line 6, column 3: the level is 21 cells wide; a level file "
                "holds 20"},
        Refusal{"###|#@#|#$#|#.#|#-#|#-#|#-#|#-#|#-#|#-#|#-#|#-#|#-#|#-#|#-#|#-#|#-#|#-#|#-#|#-#|###\n",
                "file.txt: level 2 (\"Bad\"), line 6, column 81: the level is 21 rows tall; a level file "
                "holds 20"},
        Refusal{"#####\n#@$.#\n#@  #\n#####\n",
                "file.txt: level 2 (\"Bad\"), line 8, column 2: a second player; a level has exactly one"},
        Refusal{"#####\n# $.#\n#####\n",
                "file.txt: level 2 (\"Bad\"), line 6, column 1: the level has no player"},
        Refusal{
            "#####\n#@$.\n#####\n",
            "file.txt: level 2 (\"Bad\"), line 7, column 2: the walls do not close the level: the player can "
            "reach the board's edge"},
        Refusal{"#######\n#@$.#$#\n#######\n",
                "file.txt: level 2 (\"Bad\"), line 7, column 6: the player can never reach this cell"},
        Refusal{"######\n#@$..#\n######\n",
                "file.txt: level 2 (\"Bad\"), line 6, column 1: the level has 1 box for 2 aims; it can never be "
                "completed"},
        Refusal{"#####\n#@$x#\n#####\n",
                "file.txt: level 2 (\"Bad\"), line 7, column 4: 'x' is not a level character"},
        Refusal{
            "#####\n#@$.3\n#####\n",
            "file.txt: level 2 (\"Bad\"), line 7, column 5: a count must stand before a level character"}));

TEST(LevelText, LayoutsForGenerateMayLackTheirBoxes) {
  const std::string layout = "######\n#@ ..#\n######\n";
  // With two aims and no box, the box count is the only rule broken, and the layouts flag lifts
  // it.
  EXPECT_EQ(ParseLevelText(layout, "l.txt").problems.size(), 1u);
  const LevelText t = ParseLevelText(layout, "l.txt", /*layouts=*/true);
  EXPECT_TRUE(t.problems.empty());
  ASSERT_EQ(t.levels.size(), 1u);
  EXPECT_TRUE(t.levels[0].grid.has_value());
}

TEST(LevelText, ARefusedLevelReportsEveryProblemInTextOrder) {
  // 21 rows of 21 cells, a box and the player on aims, a stray character and a dangling count: every
  // one is reported, not only the first, and the level is not written.
  std::string text = "Title: Everything\n" + std::string(21, '#') + "\n#+$ *" + std::string(15, ' ') + "#\n";
  for (int i = 0; i < 17; ++i) text += "#" + std::string(19, ' ') + "#\n";
  text += "#  x               #\n#  3\n";
  LevelText t = ParseLevelText(text, "big.txt");
  ASSERT_EQ(t.levels.size(), 1u);
  EXPECT_FALSE(t.levels[0].grid.has_value());
  const std::vector<std::string> expected = {
      "big.txt: level 1 (\"Everything\"), line 2, column 21: the level is 21 cells wide; a level file holds 20",
      "big.txt: level 1 (\"Everything\"), line 3, column 2: the player on an aim cannot be stored in a level file",
      "big.txt: level 1 (\"Everything\"), line 3, column 5: a box on an aim cannot be stored in a level file",
      "big.txt: level 1 (\"Everything\"), line 21, column 4: 'x' is not a level character",
      "big.txt: level 1 (\"Everything\"), line 22, column 1: the level is 21 rows tall; a level file holds 20",
      "big.txt: level 1 (\"Everything\"), line 22, column 4: a count must stand before a level character",
  };
  EXPECT_EQ(t.problems, expected);
}

TEST(LevelText, ByteOrderMarkAndEveryKindOfLineEnd) {
  // As editors write them: a UTF-8 byte-order mark, Windows' CR LF, old Mac's lone CR.
  const LevelGrid plain = Only("Title: A\n#####\n#@$.#\n#####\n");
  // A hex escape takes in every hex digit that follows it. The text after the byte-order mark may
  // start with T or #, but a letter from A to F or a digit would need a split literal.
  const std::string cases[] = {
      "\xEF\xBB\xBFTitle: A\n#####\n#@$.#\n#####\n",
      "Title: A\r\n#####\r\n#@$.#\r\n#####\r\n",
      "Title: A\r#####\r#@$.#\r#####\r",
      "\xEF\xBB\xBF#####\r#@$.#\r#####",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Only(text).cells, plain.cells);
  }
  // Lines are counted the same with each kind of line end.
  const LevelText t = ParseLevelText("\xEF\xBB\xBF#####\r\r#####\r#@$x#\r#####\r", "t.txt");
  ASSERT_EQ(t.problems.size(), 2u);
  EXPECT_EQ(t.problems[1], "t.txt: level 2, line 4, column 4: 'x' is not a level character");
}

TEST(LevelText, CountsAreCheckedAgainstTheWidthAsTheyExpand) {
  // Four rows of 1000-cell runs, repeated 20,000 times (400 KB): a level 20 million cells wide is
  // refused as it is read, its rows never held whole.
  std::string row;
  for (int i = 0; i < 20'000; ++i) row += "1000#";
  const std::string text = row + "\n" + row + "\n" + row + "\n" + row + "\n";
  const LevelText t = ParseLevelText(text, "wide.txt");
  ASSERT_EQ(t.levels.size(), 1u);
  EXPECT_FALSE(t.levels[0].grid.has_value());
  // The first run alone is too wide, so the position is that of its wall at column 5, while the
  // width is the full 20,000 times 1000. Four rows are too wide, but the level gets one line for
  // it.
  EXPECT_EQ(t.problems,
            (std::vector<std::string>{
                "wide.txt: level 1, line 1, column 1: the level has no player",
                "wide.txt: level 1, line 1, column 5: the level is 20000000 cells wide; a level file holds 20"}));
  // Trailing blanks from a count do not count; the cells after them still do.
  EXPECT_TRUE(ParseLevelText("#####1000 \n#@$.#\n#####\n", "t.txt").problems.empty());
  // Five cells, 1000 blanks and a last wall make this row 1006 cells wide.
  EXPECT_EQ(ParseLevelText("#####\n#@$.#1000 #\n#####\n", "t.txt").problems.size(), 1u);
}

TEST(LevelText, AFaultyTextIsReadOnlyAsFarAsItsBounds) {
  struct Case {
    std::string text;
    size_t levels;
    std::string last;
  };
  // This row and the one below are 20 cells wide, the most allowed, so their width adds no
  // problem.
  std::string stars = "#" + std::string(18, '*') + "#|";
  std::string many_stars = "#@" + std::string(17, ' ') + "#\n";
  for (int i = 0; i < 10; ++i) many_stars += stars;
  std::string small_levels, garbage;
  for (int i = 0; i <= 20'000; ++i) small_levels += "###|#@#|###\n\n";
  for (int i = 0; i < 5000; ++i) garbage += "#@x#\n\n";
  const Case cases[] = {
      // 180 boxes on aims and more: 50 reasons, then a count of the rest.
      {many_stars, 1, "t.txt: level 1: 131 more problems"},
      {small_levels, 20'000, "t.txt: line 40001: more than 20000 levels; the rest of the text is not read"},
      {garbage, 1000, "t.txt: line 2001: more than 1000 problems; the rest of the text is not read"},
      {std::string(kMaxLevelTextBytes + 1, '\n'), 0,
       "t.txt: the text is 8388609 bytes long; a level text holds at most 8388608"},
  };
  for (const Case& c : cases) {
    const LevelText t = ParseLevelText(c.text, "t.txt");
    EXPECT_EQ(t.levels.size(), c.levels);
    ASSERT_FALSE(t.problems.empty());
    EXPECT_EQ(t.problems.back(), c.last);
    // The one above the bound is the closing line that says the rest is not read.
    EXPECT_LE(t.problems.size(), kMaxTextProblems + 1);
  }
}

TEST(LevelText, GridProblemsNameEachFaultOfALevelFile) {
  const LevelGrid good = Only("#####\n#@$.#\n#####\n");  // player at (9, 10), box (10, 10), aim (11, 10)
  EXPECT_TRUE(GridProblems(good).empty());
  struct Case {
    const char* name;
    // A plain function pointer suffices because the lambdas below capture nothing; one with a
    // capture would not convert.
    void (*spoil)(LevelGrid&);
    std::vector<std::string> problems;
  };
  // Putting a player over the box changes two counts, hence two lines in the first case. Unknown
  // tiles share one line, which names the first in row order and counts the others.
  const Case cases[] = {
      {"two players", [](LevelGrid& g) { g.At(10, 10) = kTilePlayer; },
       {"the level has 2 players; it needs exactly one", "the level has 0 boxes for 1 aim; it can never be completed"}},
      {"no player", [](LevelGrid& g) { g.At(9, 10) = kTileFloor; }, {"the level has 0 players; it needs exactly one"}},
      {"unknown tiles", [](LevelGrid& g) { g.At(8, 10) = 7, g.At(1, 1) = -9; },
       {"the cell at column 1, row 1 holds tile -9, which is no level tile (-1 to 5) (and 1 more such cells)"}},
      {"open to the edge",
       [](LevelGrid& g) {
         // The left wall is at column 8, so this clears a way from the player at column 9 to the
         // board's first column.
         for (int x = 1; x <= 8; ++x) g.At(x, 10) = kTileFloor;
       },
       {"the walls do not close the level: the player can reach the board's edge"}},
      {"open through a box",
       [](LevelGrid& g) {
         // The piece at column 4 is a moving wall, and the problem stays the same: something that
         // can be pushed does not close a level.
         for (int x = 1; x <= 8; ++x) g.At(x, 10) = x == 4 ? kTileMoveWall : kTileFloor;
       },
       {"the walls do not close the level: the player can reach the board's edge"}},
  };
  for (const Case& c : cases) {
    // Each case spoils its own copy, so changes do not add up from one case to the next.
    LevelGrid g = good;
    c.spoil(g);
    EXPECT_EQ(GridProblems(g), c.problems) << c.name;
  }
}

TEST(LevelText, ExportReadsBackByteForByte) {
  const std::vector<std::string> texts = {
      // Centred, odd and even sizes, a moving wall, a black pocket.
      "#######\n#@$ .&#\n#     #\n#######\n",
      "  #####\n###   #\n#.@$  #\n### $.#\n#.##$ #\n# # . ##\n#$  $$.#\n#   .  #\n########\n",
      "####################\n#@$.               #\n####################\n",
  };
  for (const std::string& text : texts) {
    const LevelGrid g = Only(text);
    std::string out, error;
    ASSERT_TRUE(LevelToText(g, "Level1.vrl", out, error)) << error;
    EXPECT_NE(out.find("Title: Level1.vrl\n"), std::string::npos);
    // Comparing the encoded forms checks what would be stored, not the wording of the text, which
    // may differ from the original drawing.
    EXPECT_EQ(EncodeLevel(Only(out)), EncodeLevel(g)) << out;
  }
}

TEST(LevelText, ExportKeepsALevelThatIsNotCentred) {
  // A level in the top-left corner of the board, as a hand-made file may have it.
  LevelGrid g;
  // The reader blackens what lies outside a level, so the rest of the board must be black for the
  // final comparison to hold.
  g.cells.fill(kTileBlack);
  const char* rows[] = {"#####", "#@$.#", "#####"};
  // Board cells count from 1, so the drawing fills columns 1 to 5 and rows 1 to 3.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      g.At(x + 1, y + 1) = rows[y][x] == '#' ? 1 : rows[y][x] == '@' ? -1 : rows[y][x] == '$' ? 2 : 3;
  std::string out, error;
  ASSERT_TRUE(LevelToText(g, "corner.vrc", out, error)) << error << "\n" << out;
  // A bare 5 by 3 drawing would be centred at columns 8 to 12 and rows 9 to 11, so the grids are
  // equal only if the written text also keeps the position.
  EXPECT_EQ(Only(out), g);
}

TEST(LevelText, ExportRefusesWhatTheTextCannotHold) {
  LevelGrid g = Only("#####\n#@$.#\n#####\n");
  g.At(8, 10) = 7;  // a decorative tile inside
  std::string out, error;
  EXPECT_FALSE(LevelToText(g, "x.vrl", out, error));
  EXPECT_NE(error.find("holds tile 7"), std::string::npos);
  // Six cells leave a margin of 7 on each side, so the drawing starts at column 8 and the blank
  // after the aim is at column 12.
  g = Only("######\n#@$. #\n######\n");
  g.At(12, 10) = kTileBlack;  // black inside the walls would read back as floor
  EXPECT_FALSE(LevelToText(g, "x.vrl", out, error));
}

}  // namespace
}  // namespace vellorin::levels
