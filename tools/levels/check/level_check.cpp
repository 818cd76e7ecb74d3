/*
 * Checks single levels and whole campaign folders, and reads the files they come from.
 * CheckCampaign takes its numbers from NumberedLevels, loads each level with ReadLevel and hands
 * the grid to CheckLevel, which tests the rules before it tries the solver. Problems come back as
 * sentences in a list, where an empty list means none were found; the readers instead return false
 * and fill an error text. Both readers open their files through OpenRegular.
 */
#include "check/level_check.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <set>

#include "platform/errors.h"
#include "platform/file_stream.h"
#include "platform/rtl.h"
#include "solver/puzzle_map.h"
#include "text/level_text.h"

namespace vellorin::levels {
namespace fs = std::filesystem;

std::vector<std::string> CheckLevel(const LevelGrid& grid, const SolverOptions& limits, SolveResult* solution,
                                    bool solve) {
  std::vector<std::string> problems = GridProblems(grid);
  PuzzleMap map;
  std::string error;
  // Without a map there is nothing to solve, so the build error joins whatever GridProblems found
  // and the check ends here.
  if (!BuildPuzzleMap(grid, StandardTileNames(), map, error)) {
    problems.push_back(error);
    return problems;
  }
  // The solver runs only on a grid that passed the rules. When it is skipped, the caller's
  // solution is left untouched.
  if (problems.empty() && solve) {
    // A weight above 1 asks for any solution, fast; otherwise the fewest pushes are tried first.
    SolveResult r = limits.weight > 1 ? Solve(map, limits) : SolveStaged(map, limits, 200'000);
    // Weighted A* alone runs out of states on the most crowded levels; the staged searches get the
    // time that is left before the level is called unsolved.
    if (limits.weight > 1 && r.status == SolveStatus::kLimitReached && r.seconds < limits.max_seconds) {
      // The second search gets only the unused time, and the total is reported: with a limit of 60
      // seconds and 20 spent, it may take 40, and if it needs 15 the result says 35.
      SolverOptions rest = limits;
      rest.weight = 1;
      rest.max_seconds = limits.max_seconds - r.seconds;
      const double spent = r.seconds;
      r = SolveStaged(map, rest, 200'000);
      r.seconds += spent;
    }
    if (r.status == SolveStatus::kNoSolution) problems.push_back("the level cannot be solved: " + r.reason);
    if (r.status == SolveStatus::kLimitReached)
      problems.push_back("no solution was found within the solver's limits (" + r.reason + ")");
    // Copied whatever the outcome, so a caller must look at the status before using it as a
    // solution.
    if (solution) *solution = r;
  }
  return problems;
}

namespace {

// Opens a file as the game opens its level files: letter case resolved, without blocking, and only a
// regular file (a FIFO or a device is refused before anything is read from it).
std::unique_ptr<plat::TFileStream> OpenRegular(const std::string& path, std::string& error) {
  // A failed open becomes a null pointer and a reason. The first handler takes the text from
  // Reason(), the second from what().
  try {
    return std::make_unique<plat::TFileStream>(path);
  } catch (const plat::EFOpenError& e) {
    error = "cannot be opened: " + e.Reason();
  } catch (const std::exception& e) {
    error = std::string("cannot be opened: ") + e.what();
  }
  return nullptr;
}

}  // namespace

bool ReadLevel(const std::string& path, LevelGrid& grid, std::string& error) {
  const std::unique_ptr<plat::TFileStream> in = OpenRegular(path, error);
  if (!in) return false;
  std::vector<uint8_t> bytes(kLevelFileBytes);
  const size_t got = in->Read(bytes.data(), bytes.size());
  // At most kLevelFileBytes were asked for, so a short file is refused while extra bytes at the
  // end of a longer one go unnoticed.
  if (got != kLevelFileBytes) {
    error = "holds " + std::to_string(got) + " bytes; a level file holds " + std::to_string(kLevelFileBytes);
    return false;
  }
  for (size_t i = 0; i < grid.cells.size(); ++i) {
    // Cells are stored lowest byte first: 05 01 00 00 gives 5 + 256 = 261, and four FF bytes give
    // -1. Building the value with shifts makes it independent of the machine's byte order, and
    // widening to unsigned first keeps the top shift from overflowing an int.
    const uint32_t u = static_cast<uint32_t>(bytes[4 * i]) | static_cast<uint32_t>(bytes[4 * i + 1]) << 8 |
                       static_cast<uint32_t>(bytes[4 * i + 2]) << 16 |
                       static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
    grid.cells[i] = static_cast<int32_t>(u);
  }
  return true;
}

bool ReadLevelText(const std::string& path, std::string& text, std::string& error) {
  const std::unique_ptr<plat::TFileStream> in = OpenRegular(path, error);
  if (!in) return false;
  // One byte more than a text may hold tells a text that is too long.
  text.assign(kMaxLevelTextBytes + 1, '\0');
  text.resize(in->Read(text.data(), text.size()));
  if (text.size() > kMaxLevelTextBytes) {
    text.clear();
    error = "is longer than a level text may be (" + std::to_string(kMaxLevelTextBytes) + " bytes)";
    return false;
  }
  return true;
}

std::vector<int> NumberedLevels(const std::string& dir) {
  std::vector<int> numbers;
  std::error_code ec;
  // With the error code given, a folder that cannot be opened yields no entries instead of an
  // exception, and so an empty list.
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
    if (!e.is_regular_file(ec)) continue;
    std::string name = e.path().filename().string();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    // Ten is the shortest name that fits: five letters, one digit and the four characters of the
    // ending.
    if (name.size() < 10 || name.rfind("level", 0) != 0 || name.substr(name.size() - 4) != ".vrl") continue;
    // The nine fixed characters are taken off: level12.vrl has 11, which leaves two digits from
    // position 5.
    const std::string digits = name.substr(5, name.size() - 9);
    // A leading zero is refused, so Level01.vrl does not pass for level 1. The limit of six digits
    // keeps std::stoi within an int.
    if (digits.empty() || digits.size() > 6 || digits[0] == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
      continue;
    numbers.push_back(std::stoi(digits));
  }
  std::sort(numbers.begin(), numbers.end());
  // Where letter case tells files apart, Level3.vrl and LEVEL3.VRL both give 3.
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

std::vector<std::string> CheckCampaign(const std::string& dir, const SolverOptions& limits, int* checked,
                                       bool solve) {
  std::vector<std::string> problems;
  const std::vector<int> numbers = NumberedLevels(dir);
  const std::set<int> present(numbers.begin(), numbers.end());
  int n = 1;
  // Stops with n at the first missing number: for levels 1, 2 and 4 it ends at 3, two count as
  // checked and 4 is reported below. A level that cannot be read is reported and counted, and does
  // not end the run.
  for (; present.count(n); ++n) {
    const std::string name = "Level" + std::to_string(n) + ".vrl";
    LevelGrid grid;
    std::string error;
    if (!ReadLevel((fs::path(dir) / name).string(), grid, error)) {
      problems.push_back(name + ": " + error);
      continue;
    }
    for (const std::string& p : CheckLevel(grid, limits, nullptr, solve)) problems.push_back(name + ": " + p);
  }
  if (checked) *checked = n - 1;
  if (n == 1) problems.push_back("Level1.vrl: missing: the campaign starts with it");
  for (int k : numbers)
    if (k > n)
      problems.push_back("Level" + std::to_string(k) + ".vrl: lies beyond the first missing number (Level" +
                         std::to_string(n) + ".vrl), so the campaign never reaches it");
  return problems;
}

}  // namespace vellorin::levels
