#include "play/game_replay.h"

#include <algorithm>
#include <cctype>
#include <vector>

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

// What one move did: moved the player at all, pushed a piece, left the level complete.
struct Step {
  bool moved = false;
  bool pushed = false;
  bool complete = false;
};

// The letters of `moves` played one by one through `play` (a direction in TDirection order: left,
// right, up, down), with the counting, the checks of letter case and the stops described in the
// header.
template <typename Play>
ReplayResult PlayLetters(const std::string& moves, const ReplayOptions& options, Play play) {
  ReplayResult r;
  int letter = 0;  // the number of the move being played, counting every move letter
  for (size_t i = 0; i < moves.size() && r.problem.empty(); ++i) {
    const char m = moves[i];
    if (std::isspace(static_cast<unsigned char>(m))) continue;
    ++letter;
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(m)));
    const auto d = static_cast<int>(std::find(kStepLetter.begin(), kStepLetter.end(), lower) - kStepLetter.begin());
    if (d >= 4) {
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
    const Step step = play(d);
    if (!step.moved) {
      r.problem = "move " + std::to_string(letter) + " (" + Quoted(m) + ") is blocked";
      // A blocked move can still find the level complete (a level without aims): it is not counted.
      continue;
    }
    const bool says_push = std::isupper(static_cast<unsigned char>(m)) != 0;
    ++r.moves;
    r.pushes += step.pushed;
    if (step.pushed != says_push) {
      if (options.strict_case) {
        r.problem = "move " + std::to_string(letter) + " (" + Quoted(m) + ") " +
                    (step.pushed ? "pushes" : "only steps") + ", but its letter is " +
                    (says_push ? "a capital" : "small");
        continue;
      }
      if (r.case_mismatches++ == 0) r.first_mismatch = letter;
    }
    if (step.complete && r.complete_after == 0) r.complete_after = letter;
  }
  r.complete = r.complete_after > 0;
  return r;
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
  static constexpr TDirection kDirections[] = {drLeft, drRight, drUp, drDown};
  ReplayResult r = PlayLetters(moves, options, [&](int d) {
    const TLayer before = puzzle.Board;
    const auto from = puzzle.FindPlayer();
    puzzle.MovePlayer(kDirections[d]);
    const auto to = puzzle.FindPlayer();
    Step step;
    if (!from || !to || *to == *from) return step;
    int changed = 0;
    for (int y = 1; y <= kBoardSize; ++y)
      for (int x = 1; x <= kBoardSize; ++x) changed += before(x, y) != puzzle.Board(x, y);
    step.moved = true;
    step.pushed = changed > 2;
    step.complete = puzzle.completed;
    return step;
  });
  r.aims = puzzle.AimCount;
  r.filled = FilledAims(puzzle);
  return r;
}

ReplayResult ReplayOnMap(const PuzzleMap& map, const std::string& moves, const ReplayOptions& options) {
  // The game's rules on the solver's map: the player steps onto open cells and pushes one piece
  // onto an open, empty cell; the level is complete when every aim holds a counting box.
  enum : uint8_t { kNone, kBox, kWall };
  std::vector<uint8_t> occ(kMapCells, kNone);
  for (MapCell b : map.boxes) occ[b] = kBox;
  for (MapCell w : map.moving_walls) occ[w] = kWall;
  int player = map.player;
  auto filled = [&] {
    return static_cast<int>(std::count_if(map.aims.begin(), map.aims.end(), [&](MapCell a) { return occ[a] == kBox; }));
  };
  ReplayResult r = PlayLetters(moves, options, [&](int d) {
    Step step;
    const int off = kDirOffset[static_cast<size_t>(d)];
    const int next = player + off;
    if (player < 0 || !map.open[static_cast<size_t>(next)]) return step;
    if (occ[static_cast<size_t>(next)] != kNone) {
      const int beyond = next + off;
      if (!map.open[static_cast<size_t>(beyond)] || occ[static_cast<size_t>(beyond)] != kNone) return step;
      occ[static_cast<size_t>(beyond)] = occ[static_cast<size_t>(next)];
      occ[static_cast<size_t>(next)] = kNone;
      step.pushed = true;
    }
    player = next;
    step.moved = true;
    step.complete = filled() == static_cast<int>(map.aims.size());
    return step;
  });
  r.aims = static_cast<int>(map.aims.size());
  r.filled = filled();
  return r;
}

}  // namespace vellorin::levels
