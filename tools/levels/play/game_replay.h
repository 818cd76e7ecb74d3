// Plays a move string through the game's own rules: the level file is loaded by the game's loader
// into a puzzle with the standard tile names, and every letter is one MovePlayer.
#pragma once

#include <string>

#include "solver/puzzle_map.h"

namespace vellorin::levels {

struct ReplayResult {
  int moves = 0;           // moves that moved the player (steps and pushes)
  int pushes = 0;          // moves that pushed a box or moving wall
  bool complete = false;   // the level is complete (the game ends it at the move that completes it)
  int complete_after = 0;  // the move after which the level was first complete; 0 when never
  int aims = 0;            // the level's aims, and how many hold a box after the last move played
  int filled = 0;
  int case_mismatches = 0;  // pushes written in lower case and steps in capitals (when not strict)
  int first_mismatch = 0;   // the move of the first of them
  std::string problem;      // why the replay stopped early, or "" (a sentence without the file name)
};

struct ReplayOptions {
  // A letter's case must say what the move does: a capital pushes, a small letter steps. When
  // false, the case is counted but the move is still played.
  bool strict_case = false;
};

// Plays `moves` (l r u d, capitals for pushes; blanks and line ends are skipped) on the level file
// at `level_path`. The replay stops at a letter that is no move, at a move that is blocked, at a
// case that lies (when strict) and when the level is complete with moves left over, each with
// `problem` set. Raises the platform's exception when the level file cannot be read.
ReplayResult ReplayMoves(const std::string& level_path, const std::string& moves,
                         const ReplayOptions& options = {});

// The same on the solver's map, by the same rules, for levels no level file can hold (a box or the
// player on an aim).
ReplayResult ReplayOnMap(const PuzzleMap& map, const std::string& moves, const ReplayOptions& options = {});

}  // namespace vellorin::levels
