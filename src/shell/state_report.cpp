/*
 * Writes a text snapshot of the game, single values first and then both layers, reading everything
 * through const references.
 */
#include "shell/state_report.h"

namespace vellorin {
namespace {

// Rows are the outer loop, so each line is one y; the space precedes every number but the first,
// leaving no trailing blank.
void ReportLayer(const char* name, const TLayer& layer, std::ostream& out) {
  out << name << ":\n";
  for (int y = 1; y <= kBoardSize; ++y) {
    for (int x = 1; x <= kBoardSize; ++x) out << (x > 1 ? " " : "") << layer(x, y);
    out << '\n';
  }
}

}  // namespace

void ReportState(const TMainForm& game, const plat::TApplication& app, std::ostream& out) {
  // The int casts keep booleans at 0 or 1 even if the stream has boolalpha set.
  out << "LevelNumber: " << game.LevelNumber << '\n'
      << "AimCount: " << game.AimCount << '\n'
      << "WaitingForKey: " << int(game.WaitingForKey) << '\n'
      << "AnimFrame: " << game.AnimFrame << '\n'
      << "CustomLevelPath: " << game.CustomLevelPath << '\n'
      << "ShowMenuOnRestore: " << int(game.ShowMenuOnRestore) << '\n'
      << "AnimTimer: " << int(game.AnimTimer.Enabled()) << '\n'
      << "Disapear2: " << int(game.Disapear2.Enabled()) << '\n'
      << "cursor: " << (app.Cursor() == plat::crNone ? "hidden" : "arrow") << '\n'
      << "modal: " << app.TopModalName() << '\n';
  ReportLayer("Board", game.Board, out);
  ReportLayer("Ground", game.Ground, out);
  // Hands the report over at once instead of leaving it in the stream's buffer.
  out.flush();
}

}  // namespace vellorin
