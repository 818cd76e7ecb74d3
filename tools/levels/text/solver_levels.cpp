/*
 * Turns a level file or a level text into maps for the solver, sorting refusals into those of the
 * whole file and those of one level. LoadSolverLevels picks the path: a level file becomes a grid
 * that SolverMapFromGrid checks and converts, while a text goes through SolverLevelsFromText,
 * where the parser has already checked each grid it hands over. Both paths end in BuildPuzzleMap.
 */
#include "text/solver_levels.h"

#include <algorithm>
#include <cctype>

#include "check/level_check.h"
#include "text/level_text.h"

namespace vellorin::levels {
namespace {

bool EndsWithLevelName(const std::string& path) {
  // Without this, size() - 4 would wrap around for a shorter path and substr would throw.
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".vrl" || ext == ".vrc";
}

}  // namespace

bool LooksLikeLevelFile(const std::string& path) {
  if (EndsWithLevelName(path)) return true;
  // Read as the game reads files (only a regular file, without blocking); what cannot be read as a
  // text is left to LoadSolverLevels to report.
  std::string text, error;
  // A failed read gives false, so LoadSolverLevels takes the text path, reads again and reports
  // the error there.
  return ReadLevelText(path, text, error) && text.find('\0') != std::string::npos;
}

std::vector<std::string> SolverMapFromGrid(const LevelGrid& grid, PuzzleMap& map) {
  std::vector<std::string> problems = GridProblems(grid);
  if (!problems.empty()) return problems;
  std::string error;
  if (!BuildPuzzleMap(grid, StandardTileNames(), map, error)) problems.push_back(error);
  return problems;
}

SolverLevels SolverLevelsFromText(const std::string& text, const std::string& label) {
  SolverLevels out;
  out.text = true;
  const LevelText parsed = ParseLevelText(text, label, /*layouts=*/false, /*on_aims=*/true);
  // The lines that belong to no level (a level's refusals are kept with it).
  for (const std::string& p : parsed.problems)
    if (p.rfind(label + ": level ", 0) != 0) out.problems.push_back(p);
  // Refused levels are kept too, with their reasons, so one bad level does not hide the others.
  for (const TextLevel& l : parsed.levels) {
    SolverLevel level;
    level.index = l.index;
    level.title = l.title;
    level.solution = l.solution;
    std::string name = label + ": level " + std::to_string(l.index);
    if (!l.title.empty()) name += " (\"" + l.title + "\")";
    for (const TextProblem& p : l.refusal)
      level.problems.push_back(name + ", line " + std::to_string(p.line) + ", column " + std::to_string(p.column) +
                               ": " + p.what);
    if (l.grid) {
      std::string error;
      if (!BuildPuzzleMap(*l.grid, StandardTileNames(), level.map, error)) {
        level.problems.push_back(name + ": " + error);
      } else {
        // The grid shows only the box or player on these cells, so the map built from it lacks
        // their aims; they are added here, then sorted back into cell order.
        for (const auto& [x, y] : l.covered_aims) {
          const auto cell = static_cast<MapCell>(MapIndex(x, y));
          level.map.aim[cell] = true;
          level.map.aims.push_back(cell);
        }
        std::sort(level.map.aims.begin(), level.map.aims.end());
        if (l.covered_aims.empty()) level.grid = l.grid;
      }
    }
    out.levels.push_back(std::move(level));
  }
  // Added only when nothing else explains the empty result, such as a text refused for its size.
  if (parsed.levels.empty() && out.problems.empty()) out.problems.push_back(label + ": holds no level");
  return out;
}

SolverLevels LoadSolverLevels(const std::string& path) {
  SolverLevels out;
  if (LooksLikeLevelFile(path)) {
    SolverLevel level;
    LevelGrid grid;
    std::string error;
    if (!ReadLevel(path, grid, error)) {
      out.problems.push_back(path + ": " + error);
      return out;
    }
    for (const std::string& p : SolverMapFromGrid(grid, level.map)) level.problems.push_back(path + ": " + p);
    // Kept even when the level was refused, unlike a text level's grid.
    level.grid = grid;
    out.levels.push_back(std::move(level));
    return out;
  }
  std::string text, error;
  if (!ReadLevelText(path, text, error)) {
    out.problems.push_back(path + ": " + error);
    return out;
  }
  return SolverLevelsFromText(text, path);
}

}  // namespace vellorin::levels
