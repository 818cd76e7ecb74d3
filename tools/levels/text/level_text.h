// Level text: the common plain-text way of drawing box-pushing levels, read into level files and
// written back from them.
//
//   #  wall              $  box              &  moving wall (our own character)
//   .  aim               @  player           space, - or _  floor
//
// A digit count repeats the next character ("4#" is "####") and "|" starts a new row within a line.
// Levels are separated by blank lines; "Title:", "Author:" and "Solution:" lines belong to the level
// they stand beside (before it, or right after its rows; several "Solution:" lines are joined);
// lines starting with ";" are comments. A level file
// holds one value per cell, so a box or the player on an aim ("*", "+") cannot be stored. The level
// is centred on the 20x20 board; cells the player cannot reach without crossing a wall (moving walls
// and boxes can be pushed, so they do not stop the fill) become black.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "solver/level_grid.h"

namespace vellorin::levels {

// One reason to refuse a level, at the place in the text that shows it.
struct TextProblem {
  int line = 0;
  int column = 0;
  std::string what;  // a sentence without the file, level or place
};

struct TextLevel {
  int index = 0;  // 1-based position in its text
  int line = 0;   // line of its first row
  std::string title;
  std::string author;
  std::string solution;              // its "Solution:" lines joined: lurd steps, LURD pushes
  std::optional<LevelGrid> grid;     // empty when the level was refused
  std::vector<TextProblem> refusal;  // every reason it was refused, in text order (at most 50)
  int64_t more_reasons = 0;          // reasons beyond those, only counted
  // Read with `on_aims`: the aims under a box or the player ('*', '+') as (x, y) on the grid, whose
  // cells hold the box or the player (a level file has one value a cell; the solver takes both).
  std::vector<std::pair<int, int>> covered_aims;
};

// What one text may hold: a text longer than this is refused as a whole, and the reading stops after
// this many levels or problems, saying so, so that no text can make the tools use much memory.
constexpr size_t kMaxLevelTextBytes = 8u << 20;
constexpr size_t kMaxTextLevels = 20'000;
constexpr size_t kMaxTextProblems = 1'000;

struct LevelText {
  std::vector<TextLevel> levels;
  // Every refusal ("FILE: level N ("Title"), line L, column C: ...", one line per reason) and the
  // lines that belong to no level.
  std::vector<std::string> problems;
};

// `label` names the text in problems (normally the file's name as given). `layouts`: the text holds
// layouts for `generate`, which puts a box on every aim itself, so fewer boxes than aims is allowed.
// `on_aims`: boxes and the player may stand on aims (the levels go to the solver, not to a level
// file); see TextLevel::covered_aims.
LevelText ParseLevelText(const std::string& text, const std::string& label, bool layouts = false,
                         bool on_aims = false);

// Why a level file could not be stored as text and read back, or played as a level at all, each a
// sentence without the file name, in board order: a tile value that has no character, the number of
// players other than one, fewer boxes than aims, and a player who could walk to the board's edge
// (over every cell that is not a wall, black or outside the tile set: boxes and moving walls can be
// pushed away). Shared by export, solve and check so that they refuse alike.
std::vector<std::string> GridProblems(const LevelGrid& grid);

// "the level has 1 box for 2 aims; it can never be completed", or "" when boxes >= aims.
std::string TooFewBoxes(int boxes, int aims);

// The level drawn as text with a "Title:" line after its rows. Placement is kept: when the level's
// bounding box does not sit where centring would put it, "-" cells outside the walls pad it so that
// ParseLevelText gives back the same 400 values. Returns false with a reason when a value has no
// character (decorative tiles), any other of GridProblems, or the text would not read back the same
// (black cells inside the walls, floor the player cannot reach); `text` is still filled as well as it
// can be. `error` names no file.
bool LevelToText(const LevelGrid& grid, const std::string& title, std::string& text, std::string& error);

}  // namespace vellorin::levels
