#include "replay.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/puzzle_fixture.h"

namespace vellorin::levels::test {

std::string ReplayInGame(const LevelGrid& grid, const std::string& moves) {
  vellorin::test::TempDir dir;
  const std::string path = dir.path() + "/Replay.vrc";
  WriteLevelFile(grid, path);
  vellorin::test::TestPuzzle puzzle;
  puzzle.LoadLevelFile(path);
  for (size_t i = 0; i < moves.size(); ++i) {
    const char m = moves[i];
    TDirection d = drLeft;
    switch (m) {
      case 'l':
      case 'L':
        d = drLeft;
        break;
      case 'r':
      case 'R':
        d = drRight;
        break;
      case 'u':
      case 'U':
        d = drUp;
        break;
      case 'd':
      case 'D':
        d = drDown;
        break;
      default:
        return "unknown move '" + std::string(1, m) + "'";
    }
    const TLayer before = puzzle.Board;
    const auto from = puzzle.FindPlayer();
    if (puzzle.animTimer) return "the level was complete before move " + std::to_string(i + 1);
    puzzle.MovePlayer(d);
    int changed = 0;
    for (int y = 1; y <= kBoardSize; ++y)
      for (int x = 1; x <= kBoardSize; ++x) changed += before(x, y) != puzzle.Board(x, y);
    const bool push = m < 'a';
    if (!from || puzzle.FindPlayer() == from || changed != (push ? 3 : 2))
      return "move " + std::to_string(i + 1) + " ('" + std::string(1, m) + "') did not " +
             (push ? "push" : "step");
  }
  if (!puzzle.animTimer) return "the moves end without completing the level";
  return "";
}

}  // namespace vellorin::levels::test
