// Level text: the common plain-text way of drawing box-pushing levels, read into level files and
// written back from them.
//
//   #  wall              $  box              &  moving wall (our own character)
//   .  aim               @  player           space, - or _  floor
//
// A digit count repeats the next character ("4#" is "####") and "|" starts a new row within a line.
// Levels are separated by blank lines; "Title:" and "Author:" lines belong to the level they stand
// beside (before it, or right after its rows); lines starting with ";" are comments. A level file
// holds one value per cell, so a box or the player on an aim ("*", "+") cannot be stored. The level
// is centred on the 20x20 board; cells the player cannot reach without crossing a wall (moving walls
// and boxes can be pushed, so they do not stop the fill) become black.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "solver/level_grid.h"

namespace vellorin::levels {

struct TextLevel {
  int index = 0;  // 1-based position in its text
  int line = 0;   // line of its first row
  std::string title;
  std::string author;
  std::optional<LevelGrid> grid;  // empty when the level was refused
  std::string problem;            // why it was refused: "FILE: level N ("Title"), line L, column C: ..."
};

struct LevelText {
  std::vector<TextLevel> levels;
  std::vector<std::string> problems;  // every refusal, and lines that belong to no level
};

// `label` names the text in problems (normally the file's name as given).
LevelText ParseLevelText(const std::string& text, const std::string& label);

// The level drawn as text with a "Title:" line after its rows. Placement is kept: when the level's
// bounding box does not sit where centring would put it, "-" cells outside the walls pad it so that
// ParseLevelText gives back the same 400 values. Returns false with a reason when a value has no
// character (decorative tiles) or the text would not read back the same (black cells inside the
// walls, floor the player cannot reach); `text` is still filled as well as it can be.
bool LevelToText(const LevelGrid& grid, const std::string& title, std::string& text, std::string& error);

}  // namespace vellorin::levels
