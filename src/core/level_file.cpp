/*
 * Fills both layers from the file row by row, then reduces Ground to what lies beneath movable
 * things, so that MovePlayer can restore a vacated cell from it and LevelComplete can compare
 * covered aims with AimCount.
 */
#include "core/game_state.h"
#include "platform/file_stream.h"
#include "platform/rtl.h"

namespace vellorin {

void TPuzzle::LoadLevelFile(const std::string& FileName) {
  {
    plat::TFileStream file(FileName);
    for (int y = 1; y <= kBoardSize; ++y) {
      for (int x = 1; x <= kBoardSize; ++x) {
        int32_t v = file.ReadInt32();
        Board(x, y) = v;
        Ground(x, y) = v;
      }
    }
  }  // closed here; bytes after the first 1600 are never read

  AimCount = 0;
  for (int y = 1; y <= kBoardSize; ++y) {
    for (int x = 1; x <= kBoardSize; ++x) {
      int32_t& g = Ground(x, y);
      if (g == kRawAim) {
        ++AimCount;
      } else if (g == kRawBox || g == PLAYER_MARK || g == kRawMoveWall) {
        g = kRawFloor;
      }
    }
  }

  if (plat::UpperCase(plat::ExtractFileExt(FileName)) == ".VRL") {
    std::string name = plat::ExtractFileName(FileName);
    plat::Delete(name, 1, 5);  // "Level", or whatever five characters stand there
    // Level12.vrl is 12.vrl by now; the dot is character 3, and removing four from there leaves
    // 12.
    plat::Delete(name, plat::Pos('.', name), 4);
    LevelNumber = plat::StrToInt(name);
  } else {
    LevelNumber = -1;
    CustomLevelPath = FileName;
  }
}

}  // namespace vellorin
