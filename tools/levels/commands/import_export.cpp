/*
 * Converts levels between text and the game's level files, in both directions. Import gathers the
 * levels of every text before it touches the directory, so the checks on names and numbers see the
 * full count; only then does it clear old files, write new ones and replay stored solutions.
 * Export handles its files one at a time and goes on past one it can't read. Both report problems
 * as they meet them and carry the failure in the exit status.
 */
#include <filesystem>

#include "check/level_check.h"
#include "commands/commands.h"
#include "play/game_replay.h"
#include "text/level_text.h"

namespace vellorin::levels {
namespace fs = std::filesystem;

int RunImport(const Arguments& args, std::ostream& out, std::ostream& err) {
  if (args.operands.empty() || !args.Has("-o")) {
    err << "usage: vellorin-levels import TEXT... -o DIR [--first K | --name NAME] [--replace]\n";
    return 2;
  }
  const std::string dir = args.Get("-o");
  // Numbers the game can reach: it counts levels in 32-bit integers.
  const long long first = args.Int("--first", 1, 0, kMaxLevelNumber);
  std::vector<TextLevel> levels;
  std::vector<std::string> labels;  // the text each level comes from
  int status = 0;
  for (const std::string& path : args.operands) {
    std::string text, error;
    // An unreadable text ends the import while nothing has been written yet. Parse problems only
    // set the status, and the levels that did parse are still imported.
    if (!ReadLevelText(path, text, error)) {
      err << path << ": " << error << "\n";
      return 1;
    }
    LevelText parsed = ParseLevelText(text, path);
    for (const std::string& p : parsed.problems) err << p << "\n";
    if (!parsed.problems.empty()) status = 1;
    if (parsed.levels.empty()) {
      err << path << ": no level found in the text\n";
      status = 1;
    }
    for (TextLevel& l : parsed.levels) {
      levels.push_back(std::move(l));
      labels.push_back(path);
    }
  }
  if (args.Has("--name") && levels.size() != 1) {
    err << "--name writes one level, but the text holds " << levels.size() << "\n";
    return 1;
  }
  // The last number is first + size - 1: from 2147483647 one level passes, two do not. The test
  // for an empty list must come first, or size - 1 would wrap around.
  if (!args.Has("--name") && !levels.empty() &&
      static_cast<unsigned long long>(first) + (levels.size() - 1) > static_cast<unsigned long long>(kMaxLevelNumber)) {
    err << "the texts hold " << levels.size() << " levels; numbered from " << first << " the last would be past Level"
        << kMaxLevelNumber << ".vrl, the highest number the game can reach\n";
    return 1;
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (args.Has("--replace")) {
    // The campaign runs while the next number exists: stale numbered files would extend it.
    for (int n : NumberedLevels(dir)) fs::remove(fs::path(dir) / ("Level" + std::to_string(n) + ".vrl"), ec);
  }
  int written = 0;
  for (size_t i = 0; i < levels.size(); ++i) {
    if (!levels[i].grid) continue;
    // The number follows the position in the list, not the count written: with --first 5 the third
    // level becomes Level7.vrl even if the second had no grid.
    const std::string name = args.Has("--name")
                                 ? args.Get("--name")
                                 : "Level" + std::to_string(first + static_cast<long long>(i)) + ".vrl";
    const std::string path = (fs::path(dir) / name).string();
    try {
      WriteLevelFile(*levels[i].grid, path);
      ++written;
    } catch (const std::exception& e) {
      err << e.what() << "\n";
      status = 1;
      continue;
    }
    // A stored solution must complete the level under the game's own rules.
    if (!levels[i].solution.empty()) {
      // Replays from the file just written, so the check covers what the game will load. A failed
      // solution sets the status but leaves the file in place.
      const ReplayResult r = ReplayMoves(path, levels[i].solution);
      if (!r.complete || !r.problem.empty()) {
        err << labels[i] << ": level " << levels[i].index
            << (levels[i].title.empty() ? "" : " (\"" + levels[i].title + "\")")
            << ": its solution does not complete it: "
            << (r.problem.empty()
                    ? std::to_string(r.filled) + " of " + std::to_string(r.aims) + " aims hold a box"
                    : r.problem)
            << "\n";
        status = 1;
      }
    }
  }
  out << "wrote " << written << " of " << levels.size() << " levels to " << dir << "\n";
  return status;
}

int RunExport(const Arguments& args, std::ostream& out, std::ostream& err) {
  if (args.operands.empty()) {
    err << "usage: vellorin-levels export FILE...\n";
    return 2;
  }
  int status = 0;
  for (size_t i = 0; i < args.operands.size(); ++i) {
    const std::string& path = args.operands[i];
    LevelGrid grid;
    std::string error;
    if (!ReadLevel(path, grid, error)) {
      err << path << ": " << error << "\n";
      status = 1;
      continue;
    }
    std::string text;
    std::vector<std::string> problems = GridProblems(grid);
    // The conversion error is added only when GridProblems found nothing, so one fault isn't
    // reported twice. The text is printed in either case.
    if (!LevelToText(grid, fs::path(path).filename().string(), text, error) && problems.empty())
      problems.push_back(error);
    for (const std::string& p : problems) err << path << ": " << p << "\n";
    if (!problems.empty()) status = 1;
    if (i > 0) out << "\n";
    out << text;
  }
  return status;
}

}  // namespace vellorin::levels
