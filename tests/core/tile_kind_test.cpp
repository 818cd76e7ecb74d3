/*
 * Checks that a tile index is classified by the name at that place in the tile set, not by the
 * number alone. Table rows each give a new TestPuzzle their own names and compare its TileKind and
 * IsSolid. A second test changes the names of a living puzzle.
 */
#include <gtest/gtest.h>

#include "puzzle_fixture.h"

namespace vellorin::test {
namespace {

struct KindCase {
  std::vector<std::string> names;
  int32_t index;
  TTileKind kind;
  bool solid;
};

TEST(TileKindTest, ClassifiesByNameInTestOrder) {
  const std::vector<std::string> std6 = StandardTileNames();
  std::vector<std::string> extended = std6;
  // These follow the six standard names, so they take indexes 6 to 10.
  extended.insert(extended.end(), {"Wall", "floor", "Floor ", "Box", "Unknown"});
  // -1 is the player even in an empty set; other indexes outside the set are black.
  const KindCase cases[] = {
      {std6, 0, tkFloor, false},       {std6, 1, tkWall, true},
      {std6, 2, tkBox, true},          {std6, 3, tkAim, false},
      {std6, 4, tkMoveWall, true},     {std6, 5, tkBlack, false},
      {std6, 6, tkBlack, false},       // index == count
      {std6, -1, tkPlayer, false},     {std6, -2, tkBlack, false},
      {std6, INT32_MIN, tkBlack, false}, {std6, INT32_MAX, tkBlack, false},
      {{}, -1, tkPlayer, false},       {{}, 0, tkBlack, false},
      {extended, 6, tkWall, true},     // a second wall image
      {extended, 7, tkBlack, false},   // case differs: no match
      {extended, 8, tkBlack, false},   // trailing blank: no match
      {extended, 9, tkBox, true},      {extended, 10, tkBlack, false},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "set of " << c.names.size() << ", index " << c.index);
    TestPuzzle g;
    g.tiles.names = c.names;
    EXPECT_EQ(g.TileKind(c.index), c.kind);
    EXPECT_EQ(g.IsSolid(c.index), c.solid);
  }
}

TEST(TileKindTest, FollowsTheSetInUseAtEveryCall) {
  TestPuzzle g;
  EXPECT_EQ(g.TileKind(1), tkWall);
  // Index 1 was "Wall" and is now "Aim", so a kind remembered from the first call would fail.
  g.tiles.names = {"Floor", "Aim"};
  EXPECT_EQ(g.TileKind(1), tkAim);
}

}  // namespace
}  // namespace vellorin::test
