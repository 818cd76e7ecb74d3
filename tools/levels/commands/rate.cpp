/*
 * Measures how demanding a puzzle level is and prints the figures as a table or as JSON. RunRate
 * loads the levels and passes those without problems to RateLevel, which solves the map, weighs
 * the result against a stored solution and solves again with each moving wall frozen. WalkSolution
 * replays a move string to gather counts such as box runs, and AssignmentBound gives the figure
 * the detour share is measured against. Results are collected first and printed last, because the
 * table's column width and its medians need the full set.
 */
#include "commands/rate.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "check/level_check.h"
#include "commands/commands.h"
#include "solver/assignment.h"
#include "solver/push_distances.h"
#include "text/level_text.h"
#include "text/solver_levels.h"

namespace vellorin::levels {

// Plays the moves on a private board of piece numbers and leaves the map as it was. A move that
// can't be played returns at once with `complete` still false, and the counts then cover only the
// moves before it.
SolutionWalk WalkSolution(const PuzzleMap& map, const std::string& moves) {
  SolutionWalk w;
  w.entered.assign(kMapCells, false);
  w.wall_pushes.assign(map.moving_walls.size(), 0);
  const int boxes = static_cast<int>(map.boxes.size());
  // Who stands where: -1 nobody, boxes first, then the moving walls.
  std::vector<int> piece(kMapCells, -1);
  for (size_t i = 0; i < map.boxes.size(); ++i) piece[map.boxes[i]] = static_cast<int>(i);
  for (size_t i = 0; i < map.moving_walls.size(); ++i) piece[map.moving_walls[i]] = boxes + static_cast<int>(i);
  // Starting cells count as entered, so a box that never moves doesn't leave its own cell in the
  // unentered list.
  for (int c = 0; c < kMapCells; ++c)
    if (piece[static_cast<size_t>(c)] >= 0) w.entered[static_cast<size_t>(c)] = true;
  int player = map.player;
  if (player < 0) return w;
  w.entered[static_cast<size_t>(player)] = true;
  std::vector<bool> pushed(map.boxes.size(), false);
  int last = -1;  // the piece pushed last
  for (char m : moves) {
    // Setting bit 0x20 turns an upper-case letter into its lower-case form, 'R' (0x52) into 'r'
    // (0x72). The case of a letter is thus ignored, and whether a step is a push depends on the
    // board alone.
    const char lower = static_cast<char>(m | 0x20);
    const auto d = std::find(kStepLetter.begin(), kStepLetter.end(), lower);
    if (d == kStepLetter.end()) {
      // Line breaks and blanks may split a solution; other unknown characters end the walk as
      // unplayable.
      if (m == ' ' || m == '\n' || m == '\r' || m == '\t') continue;
      return w;
    }
    const int off = kDirOffset[static_cast<size_t>(d - kStepLetter.begin())];
    const int next = player + off;
    // Closed cells must surround the board: they stop the player here and so keep `next` and
    // `beyond` inside the arrays.
    if (!map.open[static_cast<size_t>(next)]) return w;
    const int p = piece[static_cast<size_t>(next)];
    if (p >= 0) {
      const int beyond = next + off;
      // A piece moves only onto an open cell that holds no other piece, so two in a row can't be
      // pushed, whether boxes or moving walls.
      if (!map.open[static_cast<size_t>(beyond)] || piece[static_cast<size_t>(beyond)] >= 0) return w;
      piece[static_cast<size_t>(beyond)] = p;
      piece[static_cast<size_t>(next)] = -1;
      w.entered[static_cast<size_t>(beyond)] = true;
      ++w.pushes;
      if (p < boxes) {
        // A run starts when the pushed piece differs from the last one pushed; walking in between
        // doesn't end it. Pushes of box 0, box 0, a moving wall and box 0 again give two runs,
        // because the wall also sets `last`.
        if (p != last) ++w.box_runs;
        if (!pushed[static_cast<size_t>(p)]) ++w.boxes_pushed;
        pushed[static_cast<size_t>(p)] = true;
      } else {
        ++w.wall_pushes[static_cast<size_t>(p - boxes)];
      }
      last = p;
    }
    player = next;
    w.entered[static_cast<size_t>(player)] = true;
  }
  // An aim counts only when a box stands on it; a moving wall there leaves the level incomplete. A
  // map without aims passes at once.
  w.complete = std::all_of(map.aims.begin(), map.aims.end(), [&](MapCell a) {
    const int p = piece[a];
    return p >= 0 && p < boxes;
  });
  return w;
}

// Matches each aim with a different box at the least total push distance. With no aims the result
// is 0, and with fewer boxes than aims no matching exists, so it is -1. Boxes beyond the number of
// aims simply stay unmatched.
int AssignmentBound(const PuzzleMap& map) {
  if (map.aims.empty()) return 0;
  if (map.boxes.size() < map.aims.size()) return -1;
  const PushDistances distances(map);
  const int rows = static_cast<int>(map.aims.size()), cols = static_cast<int>(map.boxes.size());
  std::vector<int32_t> cost(static_cast<size_t>(rows * cols));
  for (int a = 0; a < rows; ++a)
    for (int b = 0; b < cols; ++b) {
      const uint16_t d = distances.To(static_cast<size_t>(a), map.boxes[static_cast<size_t>(b)]);
      // One row per aim and one column per box, laid out row by row: with 3 boxes, aim 1 and box 2
      // land at index 5. The far marker becomes a cost that the test on the total can recognise.
      cost[static_cast<size_t>(a * cols + b)] = d == kFar ? kUnreachableCost : d;
    }
  const int32_t total = MinAssignment(cost, rows, cols);
  // Distances are never negative, so a single unreachable pair lifts the whole sum to
  // kUnreachableCost or more. Testing the total is therefore enough to tell that some aim had no
  // usable box.
  return total >= kNoAssignment || total >= kUnreachableCost ? -1 : total;
}

namespace {

// Cells the player can reach when every piece could be pushed out of the way.
std::vector<bool> Floor(const PuzzleMap& map) {
  // A flood fill from the player over open cells that ignores pieces. A map without a player
  // yields no floor.
  std::vector<bool> seen(kMapCells, false);
  if (map.player < 0) return seen;
  std::vector<int> todo{map.player};
  seen[static_cast<size_t>(map.player)] = true;
  while (!todo.empty()) {
    const int c = todo.back();
    todo.pop_back();
    for (int off : kDirOffset) {
      const int n = c + off;
      // A cell is marked when it is put on the list, not when it is taken off, so it can't be
      // queued twice.
      if (map.open[static_cast<size_t>(n)] && !seen[static_cast<size_t>(n)]) {
        seen[static_cast<size_t>(n)] = true;
        todo.push_back(n);
      }
    }
  }
  return seen;
}

}  // namespace

LevelRating RateLevel(const PuzzleMap& map, const std::string& stored, const SolverOptions& limits) {
  LevelRating r;
  r.boxes = static_cast<int>(map.boxes.size());
  r.aims = static_cast<int>(map.aims.size());
  const std::vector<bool> floor = Floor(map);
  r.floor = static_cast<int>(std::count(floor.begin(), floor.end(), true));
  r.bound = AssignmentBound(map);

  // Each moving wall adds another search with the same limits further down, so a level with two
  // walls calls SolveStaged three times.
  const SolveResult s = SolveStaged(map, limits);
  r.searched = s.expanded;
  if (s.status == SolveStatus::kSolved) {
    r.solved = true;
    r.moves = s.moves;
    r.pushes = s.pushes;
    r.proven = s.optimal;
  } else {
    r.reason = s.reason;
    r.limit_reached = s.status == SolveStatus::kLimitReached;
  }
  if (!stored.empty()) {
    const SolutionWalk w = WalkSolution(map, stored);
    // The stored moves win when the solver found nothing or needed more pushes; on a tie the
    // solver's result stays, along with its proof. Taking them clears `proven`, since a replay
    // shows that they work but not that nothing is shorter. `reason` and `limit_reached` may still
    // hold the solver's failure, so readers must look at `solved` first.
    if (w.complete && (!r.solved || w.pushes < r.pushes)) {
      r.solved = true;
      r.stored = true;
      r.proven = false;
      r.moves = stored;
      r.pushes = w.pushes;
    }
  }
  if (!r.solved) return r;

  // Walks whichever solution was chosen, so the figures below describe the same moves as r.pushes.
  const SolutionWalk walk = WalkSolution(map, r.moves);
  r.box_runs = walk.box_runs;
  r.boxes_pushed = walk.boxes_pushed;
  for (int c = 0; c < kMapCells; ++c)
    if (floor[static_cast<size_t>(c)] && !walk.entered[static_cast<size_t>(c)]) r.unentered.push_back(c);

  for (size_t i = 0; i < map.moving_walls.size(); ++i) {
    MovingWallRating m;
    m.cell = map.moving_walls[i];
    m.pushes = walk.wall_pushes[i];
    PuzzleMap frozen = map;
    // Both edits are needed: the wall leaves the list of pieces and its cell is closed. Without
    // the second the cell would become plain floor, which is the opposite of freezing.
    frozen.moving_walls.erase(frozen.moving_walls.begin() + static_cast<std::ptrdiff_t>(i));
    frozen.open[static_cast<size_t>(m.cell)] = false;
    const SolveResult f = SolveStaged(frozen, limits);
    // Only a search that ended without a solution shows that the wall is needed; one stopped by
    // the limits leaves the question open.
    if (f.status == SolveStatus::kNoSolution) {
      m.frozen = FrozenEffect::kUnsolvable;
    } else if (f.status == SolveStatus::kLimitReached) {
      m.frozen = FrozenEffect::kNoSolution;
    } else {
      m.frozen_pushes = f.pushes;
      m.frozen_proven = f.optimal;
      // A solution with the wall frozen can also be played on the level as it stands, so freezing
      // can't truly save pushes. A lower figure, say 38 against 40, means that the first result
      // was not the minimum.
      m.frozen = f.pushes > r.pushes    ? FrozenEffect::kLonger
                 : f.pushes == r.pushes ? FrozenEffect::kNoChange
                                        : FrozenEffect::kShorter;
    }
    r.walls.push_back(m);
  }
  return r;
}

namespace {

struct RatedLevel {
  std::string label;
  LevelRating rating;
};

std::string Fixed(double v, int digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

// Takes a fraction: 0.256 gives "26 %".
std::string Percent(double share) {
  return Fixed(share * 100, 0) + " %";
}

std::string Place(int cell) {
  return "column " + std::to_string(MapX(cell)) + ", row " + std::to_string(MapY(cell));
}

std::string FrozenWords(const MovingWallRating& m, int pushes) {
  switch (m.frozen) {
    case FrozenEffect::kUnsolvable: return "unsolvable";
    case FrozenEffect::kNoSolution: return "no solution found within the limits";
    case FrozenEffect::kNoChange: return "no change";
    case FrozenEffect::kLonger:
      // The increase is given relative to the level's own best: 50 pushes frozen against 40 gives
      // "10 pushes longer (25 %)".
      return Counted(m.frozen_pushes - pushes, "push", "pushes") + " longer (" + Percent(
                 static_cast<double>(m.frozen_pushes - pushes) / pushes) + ")";
    case FrozenEffect::kShorter:
      return Counted(pushes - m.frozen_pushes, "push", "pushes") +
             " shorter (the level's best was not the fewest)";
  }
  return "";
}

const char* FrozenKey(FrozenEffect e) {
  switch (e) {
    case FrozenEffect::kUnsolvable: return "unsolvable";
    case FrozenEffect::kNoSolution: return "limit";
    case FrozenEffect::kLonger: return "longer";
    case FrozenEffect::kNoChange: return "same";
    case FrozenEffect::kShorter: return "shorter";
  }
  return "";
}

std::string Quoted(const std::string& s) {
  std::string q = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') {
      q += '\\';
      q += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      q += buf;
    } else {
      q += c;
    }
  }
  return q + "\"";
}

void PrintTable(const std::vector<RatedLevel>& levels, std::ostream& out) {
  if (levels.empty()) return;
  // Starts at 5, the length of the heading "level", so short labels can't push the heading out of
  // line.
  size_t width = 5;
  for (const RatedLevel& l : levels) width = std::max(width, l.label.size());
  char line[256];
  std::snprintf(line, sizeof line, "%-*s %5s %4s %5s %5s %5s %6s %-6s %6s %8s %9s %9s\n", static_cast<int>(width),
                "level", "boxes", "aims", "floor", "/box", "bound", "pushes", "best", "detour", "runs/box",
                "searched", "unentered");
  out << line;
  for (const RatedLevel& l : levels) {
    const LevelRating& r = l.rating;
    const std::string best = !r.solved ? "none" : r.proven ? "proven" : r.stored ? "stored" : "found";
    // The strings behind c_str() are temporaries that live until this call ends, so the pointers
    // can't be stored beforehand. Figures that depend on a solution show "-" for an unsolved
    // level.
    std::snprintf(line, sizeof line, "%-*s %5d %4d %5d %5s %5s %6s %-6s %6s %8s %9lld %9s\n",
                  static_cast<int>(width), l.label.c_str(), r.boxes, r.aims, r.floor, Fixed(r.FloorPerBox(), 1).c_str(),
                  r.bound < 0 ? "-" : std::to_string(r.bound).c_str(),
                  r.solved ? std::to_string(r.pushes).c_str() : "-", best.c_str(),
                  r.solved ? Percent(r.DetourShare()).c_str() : "-",
                  r.solved ? Fixed(r.RunsPerBox(), 1).c_str() : "-", static_cast<long long>(r.searched),
                  r.solved ? std::to_string(r.unentered.size()).c_str() : "-");
    out << line;
  }
  if (levels.size() > 1) {
    // The medians of the solved levels: what a campaign's chapter is like.
    std::vector<double> floor, detour, runs;
    for (const RatedLevel& l : levels) {
      if (!l.rating.solved) continue;
      floor.push_back(l.rating.FloorPerBox());
      detour.push_back(l.rating.DetourShare());
      runs.push_back(l.rating.RunsPerBox());
    }
    // Takes its vector by value because it sorts it. An even count averages the middle two, so 1,
    // 2, 4 and 10 give 3; an empty list gives 0.
    auto median = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      const size_t n = v.size();
      return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    };
    const std::string label = "median of " + std::to_string(floor.size());
    std::snprintf(line, sizeof line, "%-*s %5s %4s %5s %5s %5s %6s %-6s %6s %8s\n", static_cast<int>(width),
                  label.c_str(), "", "", "", Fixed(median(floor), 1).c_str(), "", "", "",
                  Percent(median(detour)).c_str(), Fixed(median(runs), 1).c_str());
    out << line;
  }
  for (const RatedLevel& l : levels) {
    const LevelRating& r = l.rating;
    // The wording separates a search that was cut short from one that showed there is no solution.
    if (!r.solved)
      out << l.label << ": no solution " << (r.limit_reached ? "found within the limits" : "exists") << ": "
          << r.reason << "\n";
    for (const MovingWallRating& m : r.walls)
      out << l.label << ": moving wall at " << Place(m.cell) << ": "
          << (m.pushes ? "pushed " + std::string(m.pushes == 1 ? "once" : std::to_string(m.pushes) + " times")
                       : std::string("never pushed"))
          << "; frozen: " << FrozenWords(m, r.pushes) << "\n";
    if (!r.unentered.empty()) {
      out << l.label << ": cells no solution enters:";
      for (int c : r.unentered) out << " (" << MapX(c) << "," << MapY(c) << ")";
      out << "\n";
    }
  }
}

// Writes one object per level. Keys for pushes, runs and the solution appear only when the level
// is solved, and `reason` takes their place otherwise; a bound of -1 becomes null.
void PrintJson(const std::vector<RatedLevel>& levels, std::ostream& out) {
  out << "[";
  for (size_t i = 0; i < levels.size(); ++i) {
    const LevelRating& r = levels[i].rating;
    out << (i ? ",\n " : "\n ") << "{\"level\": " << Quoted(levels[i].label) << ", \"boxes\": " << r.boxes
        << ", \"aims\": " << r.aims << ", \"floor\": " << r.floor << ", \"floor_per_box\": "
        << Fixed(r.FloorPerBox(), 2) << ", \"bound\": " << (r.bound < 0 ? "null" : std::to_string(r.bound))
        << ", \"solved\": " << (r.solved ? "true" : "false");
    if (r.solved) {
      out << ", \"pushes\": " << r.pushes << ", \"moves\": " << r.moves.size()
          << ", \"proven\": " << (r.proven ? "true" : "false") << ", \"stored\": " << (r.stored ? "true" : "false")
          << ", \"detour_share\": " << Fixed(r.DetourShare(), 3) << ", \"box_runs\": " << r.box_runs
          << ", \"boxes_pushed\": " << r.boxes_pushed << ", \"runs_per_box\": " << Fixed(r.RunsPerBox(), 2);
    } else {
      out << ", \"reason\": " << Quoted(r.reason);
    }
    out << ", \"searched\": " << r.searched << ", \"unentered\": [";
    for (size_t k = 0; k < r.unentered.size(); ++k)
      out << (k ? ", " : "") << "[" << MapX(r.unentered[k]) << ", " << MapY(r.unentered[k]) << "]";
    out << "], \"moving_walls\": [";
    for (size_t k = 0; k < r.walls.size(); ++k) {
      const MovingWallRating& m = r.walls[k];
      out << (k ? ", " : "") << "{\"column\": " << MapX(m.cell) << ", \"row\": " << MapY(m.cell)
          << ", \"pushes\": " << m.pushes << ", \"frozen\": \"" << FrozenKey(m.frozen) << "\"";
      // The two other outcomes have no frozen solution, so their zero is left out rather than
      // shown as a push count.
      if (m.frozen == FrozenEffect::kLonger || m.frozen == FrozenEffect::kNoChange ||
          m.frozen == FrozenEffect::kShorter)
        out << ", \"frozen_pushes\": " << m.frozen_pushes;
      out << "}";
    }
    out << "]";
    if (r.solved) out << ", \"solution\": " << Quoted(r.moves);
    out << "}";
  }
  out << "\n]\n";
}

}  // namespace

int RunRate(const Arguments& args, std::ostream& out, std::ostream& err) {
  if (args.operands.empty()) {
    err << "usage: vellorin-levels rate LEVEL... [--seconds S] [--states N] [--json]\n";
    return 2;
  }
  SolverOptions limits = LimitsFrom(args);
  // Applied after LimitsFrom so that rating has its own default time limit, while a given
  // --seconds still counts.
  if (!args.Has("--seconds")) limits.max_seconds = 10;
  int status = 0;
  std::vector<RatedLevel> rated;
  for (const std::string& path : args.operands) {
    const SolverLevels file = LoadSolverLevels(path);
    for (const std::string& p : file.problems) err << p << "\n";
    if (!file.problems.empty()) status = 1;
    for (const SolverLevel& l : file.levels) {
      for (const std::string& p : l.problems) err << p << "\n";
      if (!l.problems.empty()) {
        status = 1;
        continue;
      }
      std::string label = path;
      if (file.levels.size() > 1) label += ": level " + std::to_string(l.index);
      if (!l.title.empty()) label += " (" + l.title + ")";
      RatedLevel r{label, RateLevel(l.map, l.solution, limits)};
      // The highest status wins: 1 for a level without a solution, 3 for one where the limits
      // stopped the search. A later 1 can't hide an earlier 3.
      if (!r.rating.solved) status = std::max(status, r.rating.limit_reached ? 3 : 1);
      rated.push_back(std::move(r));
    }
  }
  if (args.Has("--json"))
    PrintJson(rated, out);
  else
    PrintTable(rated, out);
  return status;
}

}  // namespace vellorin::levels
