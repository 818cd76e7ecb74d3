#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <utility>

#include "core/game_state.h"
#include "platform/errors.h"
#include "puzzle_fixture.h"

namespace vellorin::test {
namespace {

// A level whose cell at file position i holds a value derived from i, with a player, boxes, a
// moving wall and aims at known places.
std::vector<int32_t> SampleLevel() {
  std::vector<int32_t> cells(400, 1);
  cells[21] = -1;   // (2, 2) player
  cells[22] = 2;    // (3, 2) box
  cells[23] = 3;    // (4, 2) aim
  cells[24] = 4;    // (5, 2) moving wall
  cells[25] = 3;    // (6, 2) aim
  cells[399] = 77;  // (20, 20) a tile index the set may not have: stored as it is
  return cells;
}

class LoadLevelFileTest : public ::testing::Test {
 protected:
  TempDir dir;
  TestPuzzle game;
};

TEST_F(LoadLevelFileTest, ReadsRawValuesAndDerivesGround) {
  game.LoadLevelFile(dir.Write("Level3.vrl", SampleLevel()));
  EXPECT_EQ(game.Board(2, 2), -1);
  EXPECT_EQ(game.Board(3, 2), 2);
  EXPECT_EQ(game.Board(5, 2), 4);
  EXPECT_EQ(game.Board(20, 20), 77);
  EXPECT_EQ(game.Ground(2, 2), 0);
  EXPECT_EQ(game.Ground(3, 2), 0);
  EXPECT_EQ(game.Ground(4, 2), 3);
  EXPECT_EQ(game.Ground(5, 2), 0);
  EXPECT_EQ(game.Ground(20, 20), 77);
  EXPECT_EQ(game.AimCount, 2);
  EXPECT_EQ(game.LevelNumber, 3);
  EXPECT_EQ(game.CustomLevelPath, "");
}

TEST_F(LoadLevelFileTest, CellOrderIsRowByRowColumnFastest) {
  std::vector<int32_t> cells(400);
  for (int i = 0; i < 400; ++i) cells[static_cast<size_t>(i)] = 1000 + i;
  game.LoadLevelFile(dir.Write("a.vrc", cells));
  EXPECT_EQ(game.Board(1, 1), 1000);
  EXPECT_EQ(game.Board(20, 1), 1019);
  EXPECT_EQ(game.Board(1, 2), 1020);
  EXPECT_EQ(game.Board(7, 5), 1000 + 80 * 4 / 4 + 6);
}

struct SizeCase {
  size_t bytes;
  bool fails;
  int cellsWritten;
};

TEST_F(LoadLevelFileTest, FileLengths) {
  const SizeCase cases[] = {{0, true, 0}, {3, true, 0}, {1599, true, 399}, {1600, false, 400}, {1700, false, 400}};
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.bytes);
    TestPuzzle g;
    g.LoadLevelFile(dir.Write("prev.vrc", std::vector<int32_t>(400, 9)));  // previous level: all 9
    g.AimCount = 42;
    std::vector<int32_t> cells(425, 2);
    std::string path = dir.Write("Level5.vrl", cells, c.bytes);
    if (c.fails) {
      EXPECT_THROW(g.LoadLevelFile(path), plat::EReadError);
      EXPECT_EQ(g.AimCount, 42);
      EXPECT_EQ(g.LevelNumber, -1);
      EXPECT_EQ(g.CustomLevelPath, dir.path() + "/prev.vrc");
    } else {
      EXPECT_NO_THROW(g.LoadLevelFile(path));
      EXPECT_EQ(g.LevelNumber, 5);
    }
    int written = 0;
    for (int y = 1; y <= 20; ++y)
      for (int x = 1; x <= 20; ++x) {
        bool expectNew = (y - 1) * 20 + (x - 1) < c.cellsWritten;
        EXPECT_EQ(g.Board(x, y), expectNew ? 2 : 9);
        // A short file leaves the raw values in Ground too: the derivation has not run.
        EXPECT_EQ(g.Ground(x, y), expectNew ? (c.fails ? 2 : 0) : 9);
        written += expectNew;
      }
    EXPECT_EQ(written, c.cellsWritten);
  }
}

TEST_F(LoadLevelFileTest, ShortFileErrorNamesTheFile) {
  std::string path = dir.Write("custom.vrc", {}, 10);
  try {
    game.LoadLevelFile(path);
    FAIL();
  } catch (const plat::EReadError& e) {
    EXPECT_EQ(std::string(e.what()), "Read past the end of \"" + path + "\"");
  }
}

TEST_F(LoadLevelFileTest, MissingFileChangesNothing) {
  game.LoadLevelFile(dir.Write("Level2.vrl", SampleLevel()));
  TGameState before = game;
  std::string missing = dir.path() + "/levels/Level7.vrl";
  try {
    game.LoadLevelFile(missing);
    FAIL();
  } catch (const plat::EFOpenError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + missing + "\": No such file or directory");
  }
  EXPECT_EQ(game.Board, before.Board);
  EXPECT_EQ(game.Ground, before.Ground);
  EXPECT_EQ(game.AimCount, before.AimCount);
  EXPECT_EQ(game.LevelNumber, 2);
}

struct NameCase {
  const char* name;
  bool converts;
  int32_t number;  // LevelNumber afterwards (-1 for custom)
  bool custom;
};

TEST_F(LoadLevelFileTest, NameRules) {
  const NameCase cases[] = {
      {"Level12.vrl", true, 12, false}, {"LEVEL12.VRL", true, 12, false}, {"Level12.Vrl", true, 12, false},
      {"xxxxx7.vrl", true, 7, false},   {"Level0.vrl", true, 0, false},   {"Level-3.vrl", true, -3, false},
      {"Level 42.vrl", true, 42, false}, {"Lev1.vrl", false, 0, false},    {"Level1.2.vrl", false, 0, false},
      {"Level.vrl", false, 0, false},   {"Level12x.vrl", false, 0, false}, {"Level99999999999.vrl", false, 0, false},
      {"Level12.vrc", true, -1, true},  {"Level12", true, -1, true},     {"my.level.dat", true, -1, true},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestPuzzle g;
    g.LevelNumber = 55;
    g.CustomLevelPath = "/old/custom.vrc";
    std::vector<int32_t> cells(400, 3);
    std::string path = dir.Write(c.name, cells);
    if (c.converts) {
      g.LoadLevelFile(path);
      EXPECT_EQ(g.LevelNumber, c.number);
      EXPECT_EQ(g.CustomLevelPath, c.custom ? path : "/old/custom.vrc");
    } else {
      EXPECT_THROW(g.LoadLevelFile(path), plat::EConvertError);
      EXPECT_EQ(g.LevelNumber, 55);
      EXPECT_EQ(g.CustomLevelPath, "/old/custom.vrc");
    }
    // The layers and the aim count are new in every case.
    EXPECT_EQ(g.AimCount, 400);
    EXPECT_EQ(g.Board(20, 20), 3);
  }
}

TEST_F(LoadLevelFileTest, ConversionMessageNamesTheText) {
  // Four characters go at the first dot, whatever follows: a second dot leaves the tail behind.
  const std::pair<const char*, const char*> cases[] = {
      {"Level12x.vrl", "'12x' is not a valid integer value"},
      {"Level12.b.vrl", "'12rl' is not a valid integer value"},
  };
  for (const auto& [name, message] : cases) {
    SCOPED_TRACE(name);
    try {
      game.LoadLevelFile(dir.Write(name, std::vector<int32_t>(400, 0)));
      FAIL();
    } catch (const plat::EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

#ifndef _WIN32  // FIFOs and /dev/null are POSIX's
// Something that is not a regular file in a level's place is refused at once, naming the path, and
// changes nothing; a FIFO without a writer would otherwise hold the open forever.
TEST_F(LoadLevelFileTest, OnlyRegularFilesAreRead) {
  const std::string fifo = dir.path() + "/Level5.vrl";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::pair<std::string, std::string> cases[] = {
      {fifo, "Cannot open file \"" + fifo + "\": it is not a regular file"},
      {"/dev/null", "Cannot open file \"/dev/null\": it is not a regular file"},
      {dir.path(), "Cannot open file \"" + dir.path() + "\": Is a directory"},
  };
  for (const auto& [path, message] : cases) {
    SCOPED_TRACE(path);
    TestPuzzle g;
    g.LevelNumber = 8;
    g.Board(1, 1) = 44;
    try {
      g.LoadLevelFile(path);
      FAIL();
    } catch (const plat::EFOpenError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
    EXPECT_EQ(g.LevelNumber, 8);
    EXPECT_EQ(g.Board(1, 1), 44);
  }
}
#endif

TEST(WrappingIncrement, WrapsAroundLikeThirtyTwoBitIntegers) {
  EXPECT_EQ(WrappingIncrement(-1), 0);
  EXPECT_EQ(WrappingIncrement(41), 42);
  EXPECT_EQ(WrappingIncrement(INT32_MAX), INT32_MIN);
}

TEST_F(LoadLevelFileTest, WindowsSeparatorsInNames) {
  // A name made on the original system, with backslashes, is split the same way (on Windows the
  // backslash is a separator, so the file lands in the folder).
  std::filesystem::create_directory(dir.path() + "/sub");
  std::string path = dir.Write("sub\\Level9.vrl", std::vector<int32_t>(400, 0));
  game.LoadLevelFile(path);
  EXPECT_EQ(game.LevelNumber, 9);
}

TEST_F(LoadLevelFileTest, LettersCaseOfMissingFileIsResolved) {
  dir.Write("Level4.vrl", std::vector<int32_t>(400, 0));
  game.LoadLevelFile(dir.path() + "/level4.VRL");
  EXPECT_EQ(game.LevelNumber, 4);
}

}  // namespace
}  // namespace vellorin::test
