// Figures for the level solver over public level collections (Debian's cavepacker-data, one .sok
// file per level with a .sol solution beside it). Each level is read as `solve` reads a level text
// (boxes and the player may stand on aims; levels wider or taller than 20 cells are refused), then
// solved in a child process of its own with a time limit and a memory cap, so that one level's
// search never disturbs the next one's figures.
//
// Usage: solver_collections MAPS_DIR [--seconds S] [--memory-mb M] [--set PREFIX]... [--levels A-B]
//            [--weight W | --packing | --features | --regions] [--revisit] [--macros] [--moves]
//            [--out-of-order N] [--safe-fills] [--hotspots 1|2] [--backward] [--journeys] [--threads N]
//            [--no-pairs] [--verbose]
//   --set picks the sets by file prefix (default: xsokoban, microban01_, microban02_); --levels
//   limits each set to level numbers A to B; --weight runs that one weighted search instead of the
//   staged solve the level tool runs, --packing the greedy search by packing order, --features the
//   feature-space search (--regions: with the player's regions as a second feature; --revisit:
//   expanding the positions advised moves pass through; --macros: storing each advised move as one
//   macro instead of the positions it passes through; --moves: one child built per turn of a cell,
//   the cell's best move; --out-of-order N: the extra weight of a box frozen on an aim out of
//   order; --safe-fills: aims filled out of the packing order count as packed while they cut no
//   empty aim off; --hotspots 1|2: with the hotspot advisor, whose push is progress where it does
//   not raise the bound, or always); --backward the backward search alone (pulls from the solved
//   position, ranked by g + W * bound with --weight W); --journeys the feature search with the
//   player's regions whose every move takes one box the whole way to a cell it can reach; --threads
//   N the staged solve's lanes (default 2, the two-lane portfolio; 3 adds the third lane; 1 runs the
//   searches one after another); --no-pairs leaves the two-box deadlock table out; --verbose prints
//   a line per level.
//
// Per set it prints: solved / readable, fewest-push proofs, median and maximum seconds of the
// solved levels, the peak memory of any one solve, and our pushes against the shipped solutions.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench_args.h"
#include "solver/puzzle_map.h"
#include "solver/solver.h"
#include "text/solver_levels.h"

using namespace vellorin::levels;
namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The shipped solutions are lurd strings with run lengths ("3l" is "lll", "2(lu)" is "lulu"); pushes
// may be written in either case, so the replay below decides what pushes.
std::string Expand(const std::string& rle, size_t& i, int depth) {
  std::string out;
  int count = 0;
  while (i < rle.size()) {
    const char c = rle[i++];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      count = std::min(count * 10 + (c - '0'), 10000);
      continue;
    }
    std::string piece;
    if (c == '(' && depth < 8) {
      piece = Expand(rle, i, depth + 1);
    } else if (c == ')') {
      break;
    } else if (std::strchr("lurdLURD", c) != nullptr) {
      piece.assign(1, c);
    }
    for (int k = 0; k < std::max(count, 1) && out.size() < 1'000'000; ++k) out += piece;
    count = 0;
  }
  return out;
}

std::string Expand(const std::string& rle) {
  size_t i = 0;
  return Expand(rle, i, 0);
}

// Plays `moves` on the solver's map: returns the pushes when every move is legal and the level ends
// complete, -1 otherwise.
int ReplayPushes(const PuzzleMap& map, const std::string& moves) {
  std::vector<uint8_t> occ(kMapCells, 0);
  for (MapCell b : map.boxes) occ[b] = 1;
  for (MapCell w : map.moving_walls) occ[w] = 2;
  int player = map.player, pushes = 0;
  for (char m : moves) {
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(m)));
    const size_t d = static_cast<size_t>(std::find(kStepLetter.begin(), kStepLetter.end(), lower) - kStepLetter.begin());
    if (d >= 4) return -1;
    const int next = player + kDirOffset[d];
    if (!map.open[static_cast<size_t>(next)]) return -1;
    if (occ[static_cast<size_t>(next)] != 0) {
      const int beyond = next + kDirOffset[d];
      if (!map.open[static_cast<size_t>(beyond)] || occ[static_cast<size_t>(beyond)] != 0) return -1;
      occ[static_cast<size_t>(beyond)] = occ[static_cast<size_t>(next)];
      occ[static_cast<size_t>(next)] = 0;
      ++pushes;
    }
    player = next;
  }
  for (MapCell a : map.aims)
    if (occ[a] != 1) return -1;
  return pushes;
}

struct Outcome {  // what a child reports through its pipe
  int status = -1;  // SolveStatus, or -1 when the child died
  int pushes = 0;
  int optimal = 0;
  int verified = 0;  // the moves replay to a complete level
  double seconds = 0;
  long long stored = 0;
  long peak_kb = 0;
  char stage[64] = {};  // the schedule's search that solved it
  double stage_start = 0;
};

Outcome SolveInChild(const PuzzleMap& map, const SolverOptions& options, long memory_mb) {
  int fds[2];
  Outcome o;
  if (pipe(fds) != 0) return o;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    rlimit lim{};
    lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(memory_mb) * 1024 * 1024;
    setrlimit(RLIMIT_AS, &lim);
    Outcome c;
    const SolveResult r = options.weight > 1 || options.packing || options.features || options.backward ? Solve(map, options) : SolveStaged(map, options);
    c.status = static_cast<int>(r.status);
    c.pushes = r.pushes;
    c.optimal = r.optimal ? 1 : 0;
    c.verified = r.status == SolveStatus::kSolved && ReplayPushes(map, r.moves) == r.pushes ? 1 : 0;
    c.seconds = r.seconds;
    c.stored = r.stored;
    std::snprintf(c.stage, sizeof c.stage, "%s", r.stage.c_str());
    c.stage_start = r.stage_start;
    const ssize_t w = write(fds[1], &c, sizeof c);
    _exit(w == static_cast<ssize_t>(sizeof c) ? 0 : 1);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return o;
  }
  Outcome c;
  const ssize_t got = read(fds[0], &c, sizeof c);
  close(fds[0]);
  int wstatus = 0;
  rusage usage{};
  wait4(pid, &wstatus, 0, &usage);
  if (got == static_cast<ssize_t>(sizeof c)) o = c;
  o.peak_kb = usage.ru_maxrss;
  return o;
}

struct LevelFile {
  int number;
  fs::path sok;
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: solver_collections MAPS_DIR [--seconds S] [--memory-mb M] [--set PREFIX]... "
                 "[--levels A-B] [--verbose]\n");
    return 2;
  }
  const fs::path dir = argv[1];
  double seconds = 60;
  long memory_mb = 2048;
  int first = 1, last = 1 << 30;
  bool verbose = false;
  bool packing = false;  // only the greedy search by packing order
  bool backward = false;  // only the backward search (pulls from the solved position)
  bool journeys = false;  // only the search by whole journeys of boxes
  int near_order = 0;     // ... the packing order only between near aims, in rooms with two doors
  bool features = false;  // only the feature-space search
  bool regions = false;   // ... with the player's regions as a second feature
  bool revisit = false;   // ... expanding what advised moves pass through
  int hotspots = 0;       // ... with the hotspot advisor (1: within the bound, 2: always)
  bool macros = false;    // ... storing advised moves as macros
  bool moves = false;     // ... building one child per turn of a cell
  bool safe_fills = false;  // ... counting safe fills out of order as packed
  int out_of_order = 0;   // ... the extra weight of a box frozen on an aim out of order
  double weight = 1;  // above 1: that one weighted search instead of the staged solve
  int threads = 2;    // the staged solve's lanes (1: one search after another)
  bool pairs = true;  // the two-box deadlock table
  std::vector<std::string> sets;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    double number = 0;
    auto read = [&](double low, double high) {
      return vellorin::bench::ReadNumber(argv[i - 1], argv[i], low, high, number);
    };
    if (a == "--seconds" && i + 1 < argc) {
      ++i;
      if (!read(0.001, 86400)) return 2;
      seconds = number;
    } else if (a == "--memory-mb" && i + 1 < argc) {
      ++i;
      if (!read(16, 1 << 20)) return 2;
      memory_mb = static_cast<long>(number);
    } else if (a == "--set" && i + 1 < argc) {
      sets.emplace_back(argv[++i]);
    } else if (a == "--levels" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%d-%d", &first, &last) != 2) last = first;
    } else if (a == "--weight" && i + 1 < argc) {
      ++i;
      if (!read(1, 1000)) return 2;
      weight = number;
    } else if (a == "--backward") {
      backward = true;
    } else if (a == "--packing") {
      packing = true;
    } else if (a == "--features") {
      features = true;
    } else if (a == "--regions") {
      features = regions = true;
    } else if (a == "--revisit") {
      features = revisit = true;
    } else if (a == "--macros") {
      features = macros = true;
    } else if (a == "--moves") {
      features = moves = true;
    } else if (a == "--hotspots" && i + 1 < argc) {
      features = true;
      ++i;
      if (!read(1, 2)) return 2;
      hotspots = static_cast<int>(number);
    } else if (a == "--safe-fills") {
      features = safe_fills = true;
    } else if (a == "--out-of-order" && i + 1 < argc) {
      features = true;
      ++i;
      if (!read(0, 1000)) return 2;
      out_of_order = static_cast<int>(number);
    } else if (a == "--threads" && i + 1 < argc) {
      ++i;
      if (!read(1, 64)) return 2;
      threads = static_cast<int>(number);
    } else if (a == "--near-order" && i + 1 < argc) {
      ++i;
      if (!read(0, 19)) return 2;
      near_order = static_cast<int>(number);
    } else if (a == "--journeys") {
      features = regions = journeys = true;
    } else if (a == "--no-pairs") {
      pairs = false;
    } else if (a == "--verbose") {
      verbose = true;
    } else {
      std::fprintf(stderr, "solver_collections: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  if (sets.empty()) sets = {"xsokoban", "microban01_", "microban02_"};

  std::map<std::string, std::vector<LevelFile>> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (e.path().extension() != ".sok") continue;
    const std::string stem = e.path().stem().string();
    size_t k = stem.size();
    while (k > 0 && std::isdigit(static_cast<unsigned char>(stem[k - 1]))) --k;
    const std::string prefix = stem.substr(0, k);
    if (k == stem.size() || std::find(sets.begin(), sets.end(), prefix) == sets.end()) continue;
    const int n = std::atoi(stem.c_str() + k);
    if (n >= first && n <= last) files[prefix].push_back({n, e.path()});
  }
  if (ec) {
    std::fprintf(stderr, "solver_collections: %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }

  SolverOptions options;
  options.max_seconds = seconds;
  options.weight = weight;
  options.packing = packing;
  options.backward = backward;
  options.journeys = journeys;
  options.near_order = near_order;
  options.features = features;
  options.regions = regions;
  options.revisit = revisit;
  options.advice_macros = macros;
  options.move_selection = moves;
  options.pair_deadlocks = pairs;
  options.safe_fills = safe_fills;
  options.hotspots = hotspots;
  options.frozen_out_of_order = out_of_order;
  options.threads = threads;
  // Stored states are bounded by memory: a state of a large level takes about 100 bytes.
  options.max_states = std::max<int64_t>(1'000'000, static_cast<int64_t>(memory_mb) * 1024 * 1024 / 140);
  std::printf("per level: %.0f s, %ld MB, %d %s\n\n", seconds, memory_mb, threads, threads == 1 ? "thread" : "threads");
  std::printf("%-12s %7s %10s %8s %8s %8s %9s %9s %24s\n", "set", "levels", "readable", "solved", "fewest",
              "median s", "max s", "peak MB", "pushes vs shipped (-/=/+)");
  for (const std::string& set : sets) {
    std::vector<LevelFile>& list = files[set];
    std::sort(list.begin(), list.end(), [](const LevelFile& a, const LevelFile& b) { return a.number < b.number; });
    int readable = 0, solved = 0, proofs = 0, fewer = 0, same = 0, more = 0, unverified = 0;
    long peak_kb = 0;
    std::vector<double> times;
    for (const LevelFile& f : list) {
      const SolverLevels text = SolverLevelsFromText(ReadAll(f.sok), f.sok.filename().string());
      if (text.levels.empty() || !text.levels[0].problems.empty()) {
        if (verbose) std::printf("  %s %d: refused\n", set.c_str(), f.number);
        continue;
      }
      const PuzzleMap& map = text.levels[0].map;
      ++readable;
      fs::path sol = f.sok;
      sol.replace_extension(".sol");
      const int shipped = fs::exists(sol) ? ReplayPushes(map, Expand(ReadAll(sol))) : -1;
      const Outcome o = SolveInChild(map, options, memory_mb);
      peak_kb = std::max(peak_kb, o.peak_kb);
      const bool ok = o.status == static_cast<int>(SolveStatus::kSolved) && o.verified;
      if (o.status == static_cast<int>(SolveStatus::kSolved) && !o.verified) ++unverified;
      if (ok) {
        ++solved;
        proofs += o.optimal;
        times.push_back(o.seconds);
        if (shipped >= 0) (o.pushes < shipped ? fewer : o.pushes == shipped ? same : more) += 1;
      }
      if (verbose) {
        // Which search of the schedule solved it, and when that search began (the staged solve only).
        char by[112] = "";
        if (ok && o.stage[0] != '\0')
          std::snprintf(by, sizeof by, "  by %s, from %.1f s", o.stage, o.stage_start);
        std::printf("  %s %3d: %-8s boxes %2zu pushes %4d%s shipped %4d  %7.2f s  %10lld states  %6ld MB%s\n",
                    set.c_str(), f.number,
                    ok                                                         ? "solved"
                    : o.status == static_cast<int>(SolveStatus::kLimitReached) ? "limit"
                    : o.status < 0                                             ? "died"
                                                                               : "failed",
                    map.boxes.size(), ok ? o.pushes : 0, o.optimal ? "*" : " ", shipped, o.seconds, o.stored,
                    o.peak_kb / 1024, by);
        std::fflush(stdout);
      }
    }
    char versus[64];
    std::snprintf(versus, sizeof versus, "%d/%d/%d", fewer, same, more);
    std::printf("%-12s %7zu %10d %8d %8d %8.2f %9.2f %9ld %24s\n", set.c_str(), list.size(), readable, solved,
                proofs, Median(times), times.empty() ? 0.0 : *std::max_element(times.begin(), times.end()),
                peak_kb / 1024, versus);
    if (unverified > 0) std::printf("  %d solutions did not replay to a complete level\n", unverified);
    std::fflush(stdout);
  }
  return 0;
}
