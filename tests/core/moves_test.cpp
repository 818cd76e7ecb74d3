/*
 * Plays moves on small drawn boards and checks what MovePlayer leaves behind. Layout fills the
 * puzzle from strings, a test may then adjust single cells by hand, and after the move it looks at
 * Board, at the count of redraws and at animTimer, which is set once the level counts as
 * completed. Together the tests fix the order inside a move: shift the pieces, redraw, then test
 * for completion, with the last two happening even when nothing could move.
 */
#include <gtest/gtest.h>

#include "puzzle_fixture.h"

namespace vellorin::test {
namespace {

struct MoveCase {
  const char* what;
  std::vector<std::string> before;
  TDirection dir;
  std::vector<std::string> after;  // expected layout of Board (same characters)
};

// Renders Board back into layout characters for comparison, over the same rectangle.
std::vector<std::string> Snapshot(const TestPuzzle& g, size_t rows, size_t cols) {
  std::vector<std::string> out;
  for (size_t r = 0; r < rows; ++r) {
    std::string line;
    for (size_t c = 0; c < cols; ++c) {
      // Board takes the column first and counts from 1, so string position (r, c) is cell (c + 1,
      // r + 1).
      switch (g.Board(static_cast<int>(c) + 1, static_cast<int>(r) + 1)) {
        case 1: line += '#'; break;
        case 0: line += ' '; break;
        case 2: line += '$'; break;
        case 3: line += '.'; break;
        case -1: line += '@'; break;
        case 4: line += 'm'; break;
        // Every value without a character of its own becomes 'x', so a matching 'x' does not tell
        // which index stands in the cell.
        default: line += 'x'; break;
      }
    }
    out.push_back(line);
  }
  return out;
}

TEST(MovePlayerTest, StepsAndPushes) {
  const MoveCase cases[] = {
      {"step right", {"#####", "#@  #", "#####"}, drRight, {"#####", "# @ #", "#####"}},
      {"step left onto aim", {"#####", "#.@ #", "#####"}, drLeft, {"#####", "#@  #", "#####"}},
      {"step up", {"###", "# #", "#@#", "###"}, drUp, {"###", "#@#", "# #", "###"}},
      {"step down", {"###", "#@#", "# #", "###"}, drDown, {"###", "# #", "#@#", "###"}},
      {"push box", {"######", "#@$  #", "######"}, drRight, {"######", "# @$ #", "######"}},
      {"push moving wall onto aim", {"######", "#@m. #", "######"}, drRight, {"######", "# @m #", "######"}},
      {"blocked by wall", {"####", "#@##", "####"}, drRight, {"####", "#@##", "####"}},
      {"blocked by black", {"####", "#@x#", "####"}, drRight, {"####", "#@x#", "####"}},
      {"box against wall", {"#####", "#@$##", "#####"}, drRight, {"#####", "#@$##", "#####"}},
      {"box against black", {"#####", "#@$x#", "#####"}, drRight, {"#####", "#@$x#", "#####"}},
      {"box against box", {"######", "#@$$ #", "######"}, drRight, {"######", "#@$$ #", "######"}},
      {"box against moving wall", {"######", "#@$m #", "######"}, drRight, {"######", "#@$m #", "######"}},
      {"box against second player", {"######", "#@$@ #", "######"}, drRight, {"######", "#@$@ #", "######"}},
      {"walk into second player", {"#####", "#@@ #", "#####"}, drRight, {"#####", "#@@ #", "#####"}},
      {"invalid direction", {"#####", "#@  #", "#####"}, static_cast<TDirection>(7), {"#####", "#@  #", "#####"}},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestPuzzle g;
    g.Layout(c.before);
    g.MovePlayer(c.dir);
    // Only the rectangle of the expected layout is compared, and its width comes from the first
    // row, so the rows of a case must be equally long.
    EXPECT_EQ(Snapshot(g, c.after.size(), c.after[0].size()), c.after);
    EXPECT_EQ(g.redraws, 1);  // every attempt redraws, blocked or not
  }
}

TEST(MovePlayerTest, PlayerLeavesGroundBehindAndPushedTileKeepsItsIndex) {
  TestPuzzle g;
  g.Layout({"#######", "#.@$  #", "#######"});
  g.tiles.names.push_back("Box");  // index 6: a second box image
  // Only Board changes, so the floor under the box stays 0. The push must recognise index 6 as a
  // box by its name and carry the 6 along instead of writing a plain 2.
  g.Board(4, 2) = 6;
  g.MovePlayer(drRight);
  EXPECT_EQ(g.Board(3, 2), 0);
  EXPECT_EQ(g.Board(4, 2), -1);
  EXPECT_EQ(g.Board(5, 2), 6);
  g.MovePlayer(drLeft);
  g.MovePlayer(drLeft);
  EXPECT_EQ(g.Board(2, 2), -1);
  // The player stands on the aim at (2, 2), where Board holds -1. The 3 can come back only from
  // Ground.
  g.MovePlayer(drRight);
  EXPECT_EQ(g.Board(2, 2), 3);  // the aim shows again
}

TEST(MovePlayerTest, CompletionFollowsRawValues) {
  TestPuzzle g;
  g.Layout({"######", "#@$.##", "######"});
  g.MovePlayer(drUp);  // blocked: the test runs anyway, one aim open
  EXPECT_FALSE(g.animTimer);
  g.MovePlayer(drRight);
  EXPECT_TRUE(g.animTimer);
  // Pushing the box off again never disables the timer.
  g.MovePlayer(drLeft);
  EXPECT_TRUE(g.animTimer);
}

// With zero aims there is nothing left to cover, so the completion test succeeds at once, and it
// runs although the wall stops the player.
TEST(MovePlayerTest, NoAimsCompletesAtFirstMoveEvenAgainstAWall) {
  TestPuzzle g;
  g.Layout({"###", "#@#", "###"});
  g.MovePlayer(drLeft);
  EXPECT_TRUE(g.animTimer);
}

TEST(MovePlayerTest, MovingWallOnAimDoesNotCount) {
  TestPuzzle g;
  g.Layout({"#######", "#@m.$.#", "#######"});
  g.Board(6, 2) = 2;  // a box standing on the second aim's cell would be a level file error; set by hand
  g.Ground(6, 2) = 3;
  // The moving wall goes from (3, 2) to the aim at (4, 2). Of the two aims only the one at (6, 2)
  // then holds a box, so the level stays open.
  g.MovePlayer(drRight);
  EXPECT_EQ(g.Board(4, 2), 4);
  EXPECT_FALSE(g.animTimer);
}

TEST(MovePlayerTest, FewerBoxesThanAimsNeverCompletes) {
  TestPuzzle g;
  g.Layout({"######", "#@$..#", "######"});
  g.MovePlayer(drRight);
  // The box covers the aim at (4, 2) after the first push and the one at (5, 2) after the second.
  // Aims are counted as they stand now, not added up over moves, so one of two is covered each
  // time.
  g.MovePlayer(drRight);
  EXPECT_FALSE(g.animTimer);
}

TEST(MovePlayerTest, TopmostLeftmostPlayerMovesTheOtherStays) {
  TestPuzzle g;
  // The second player at (2, 3) is further left but lower. Moving the one at (3, 2) shows that the
  // search goes row by row, not column by column.
  g.Layout({"#####", "# @ #", "#@  #", "#####"});
  g.MovePlayer(drRight);
  EXPECT_EQ(g.Board(4, 2), -1);
  EXPECT_EQ(g.Board(2, 3), -1);
  EXPECT_EQ(g.Board(3, 2), 0);
}

TEST(MovePlayerTest, NoPlayerStillRedrawsAndTests) {
  TestPuzzle g;
  g.Layout({"#####", "#   #", "#####"});
  g.MovePlayer(drRight);
  EXPECT_EQ(g.redraws, 1);
  EXPECT_TRUE(g.animTimer);  // no aims
}

TEST(MovePlayerTest, BoardEdgeLetsNothingInAndIsNeverPushedAcross) {
  struct EdgeCase {
    int px, py;
    TDirection dir;
    bool boxBetween;
  };
  // In the first row of cases the player itself stands on the edge; in the second a box lies on
  // the edge with the player right behind it.
  const EdgeCase cases[] = {
      {1, 5, drLeft, false}, {20, 5, drRight, false}, {5, 1, drUp, false}, {5, 20, drDown, false},
      {2, 5, drLeft, true},  {19, 5, drRight, true},  {5, 2, drUp, true},  {5, 19, drDown, true},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.px << "," << c.py << " dir " << int(c.dir));
    TestPuzzle g;
    for (int y = 1; y <= 20; ++y)
      for (int x = 1; x <= 20; ++x) g.Board(x, y) = g.Ground(x, y) = 0;
    g.AimCount = 1;
    g.Ground(10, 10) = g.Board(10, 10) = 3;
    g.Board(c.px, c.py) = -1;
    if (c.boxBetween) {
      // The box goes on the edge cell the player faces: for {2, 5, drLeft} that is (1, 5), for {5,
      // 19, drDown} it is (5, 20).
      int bx = c.dir == drLeft ? 1 : c.dir == drRight ? 20 : c.px;
      int by = c.dir == drUp ? 1 : c.dir == drDown ? 20 : c.py;
      g.Board(bx, by) = 2;
    }
    TLayer before = g.Board;
    g.MovePlayer(c.dir);
    EXPECT_EQ(g.Board, before);
    EXPECT_EQ(g.redraws, 1);
  }
}

TEST(MovePlayerTest, FailingRedrawSkipsTheCompletionTestButKeepsTheMove) {
  TestPuzzle g;
  // The push would cover the only aim, so a completion test that ran would set the timer. That it
  // stays off shows the exception left the move before that test.
  g.Layout({"#####", "#@$.#", "#####"});
  g.failRedraw = true;
  EXPECT_THROW(g.MovePlayer(drRight), plat::EListError);
  EXPECT_EQ(g.Board(4, 2), 2);
  EXPECT_FALSE(g.animTimer);
}

TEST(MovePlayerTest, NamedViewAndRawViewDisagree) {
  // An image named "Aim" at index 7: enterable, yet not counted.
  TestPuzzle g;
  g.tiles.names = {"Floor", "Wall", "Box", "Aim", "MoveWall", "Black", "Floor", "Aim"};
  g.Layout({"#####", "#@$ #", "#####"});
  g.AimCount = 0;
  // Entering a cell goes by the tile's name, so the box may be pushed onto index 7. Completion
  // looks for the raw value 3, which only (2, 3) has, and that aim stays empty; counting by name
  // would find one covered aim and match AimCount.
  g.Board(4, 2) = g.Ground(4, 2) = 7;
  g.AimCount = 1;  // pretend one raw aim elsewhere stays empty
  g.Board(2, 3) = g.Ground(2, 3) = 3;
  g.MovePlayer(drRight);
  EXPECT_EQ(g.Board(4, 2), 2);
  EXPECT_FALSE(g.animTimer);
}

}  // namespace
}  // namespace vellorin::test
