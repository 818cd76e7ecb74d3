/*
 * Writes the grid to a level file in a temporary directory and replays the moves from it with
 * strict case; a reported problem is returned ahead of an unfinished level.
 */
#include "replay.h"

#include "core/puzzle_fixture.h"
#include "play/game_replay.h"

namespace vellorin::levels::test {

std::string ReplayInGame(const LevelGrid& grid, const std::string& moves) {
  vellorin::test::TempDir dir;
  const std::string path = dir.path() + "/Replay.vrc";
  WriteLevelFile(grid, path);
  ReplayOptions strict;
  strict.strict_case = true;
  const ReplayResult r = ReplayMoves(path, moves, strict);
  if (!r.problem.empty()) return r.problem;
  if (!r.complete) return "the moves end without completing the level";
  return "";
}

}  // namespace vellorin::levels::test
