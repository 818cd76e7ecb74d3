#include "play/game_replay.h"

#include <cctype>

#include "core/game_state.h"
#include "platform/errors.h"
#include "solver/puzzle_map.h"

namespace vellorin::levels {
namespace {

// The game's puzzle without a window: nothing to draw, and the level-complete timer is a flag.
class ReplayPuzzle : public TPuzzle {
 public:
  bool completed = false;

 protected:
  const plat::IImageNames& TileNames() const override { return StandardTileNames(); }
  void RedrawBoard() override {}
  void EnableAnimTimer() override { completed = true; }
};

int FilledAims(const TPuzzle& p) {
  int n = 0;
  for (int y = 1; y <= kBoardSize; ++y)
    for (int x = 1; x <= kBoardSize; ++x) n += p.Board(x, y) == kRawBox && p.Ground(x, y) == kRawAim;
  return n;
}

std::string Quoted(char c) {
  return std::string("'") + c + "'";
}

}  // namespace

ReplayResult ReplayMoves(const std::string& level_path, const std::string& moves,
                         const ReplayOptions& options) {
  ReplayPuzzle puzzle;
  try {
    puzzle.LoadLevelFile(level_path);
  } catch (const plat::EConvertError&) {
    // A .vrl name without a level number (Castle.vrl): the game cannot number the level, but the
    // board, the ground and the aims are read before that, and a replay needs nothing else.
  }
  ReplayResult r;
  r.aims = puzzle.AimCount;
  int letter = 0;  // the number of the move being played, counting every move letter
  for (size_t i = 0; i < moves.size() && r.problem.empty(); ++i) {
    const char m = moves[i];
    if (std::isspace(static_cast<unsigned char>(m))) continue;
    ++letter;
    TDirection d = drLeft;
    switch (std::tolower(static_cast<unsigned char>(m))) {
      case 'l':
        d = drLeft;
        break;
      case 'r':
        d = drRight;
        break;
      case 'u':
        d = drUp;
        break;
      case 'd':
        d = drDown;
        break;
      default:
        r.problem = "move " + std::to_string(letter) + ": " + Quoted(m) +
                    " is not a move (l r u d, capitals for pushes)";
        continue;
    }
    if (r.complete_after > 0) {
      // The game ends the level here; whatever follows is never played.
      int left = 0;
      for (size_t k = i; k < moves.size(); ++k) left += !std::isspace(static_cast<unsigned char>(moves[k]));
      r.problem = "the level is complete after move " + std::to_string(r.complete_after) + "; " +
                  std::to_string(left) + (left == 1 ? " move follows" : " moves follow") +
                  " that would never be played";
      break;
    }
    const TLayer before = puzzle.Board;
    const auto from = puzzle.FindPlayer();
    puzzle.MovePlayer(d);
    const auto to = puzzle.FindPlayer();
    if (!from || !to || *to == *from) {
      r.problem = "move " + std::to_string(letter) + " (" + Quoted(m) + ") is blocked";
      // A blocked move can still find the level complete (a level without aims): it is not counted.
      continue;
    }
    int changed = 0;
    for (int y = 1; y <= kBoardSize; ++y)
      for (int x = 1; x <= kBoardSize; ++x) changed += before(x, y) != puzzle.Board(x, y);
    const bool pushed = changed > 2;
    const bool says_push = std::isupper(static_cast<unsigned char>(m)) != 0;
    ++r.moves;
    r.pushes += pushed;
    if (pushed != says_push) {
      if (options.strict_case) {
        r.problem = "move " + std::to_string(letter) + " (" + Quoted(m) + ") " +
                    (pushed ? "pushes" : "only steps") + ", but its letter is " +
                    (says_push ? "a capital" : "small");
        continue;
      }
      if (r.case_mismatches++ == 0) r.first_mismatch = letter;
    }
    if (puzzle.completed && r.complete_after == 0) r.complete_after = letter;
  }
  r.filled = FilledAims(puzzle);
  r.complete = r.complete_after > 0;
  return r;
}

}  // namespace vellorin::levels
