#include "solver/reverse_play.h"

#include <algorithm>
#include <random>

#include "solver/puzzle_map.h"

namespace vellorin::levels {
namespace {

struct Pull {
  int piece_cell;
  int dir;  // the player walks this way, drawing the piece after it
};

class ReverseGame {
 public:
  ReverseGame(const PuzzleMap& map, std::mt19937& rng) : map_(map), rng_(rng) {}

  // Plays up to `pulls` pulls from the solved position; false when no usable position came out.
  bool Play(int pulls, int player_hint, LevelGrid& out) {
    occ_.fill(0);
    for (MapCell a : map_.aims) occ_[a] = 1;
    for (MapCell w : map_.moving_walls) occ_[w] = 2;
    player_ = player_hint;
    if (player_ < 0 || occ_[static_cast<size_t>(player_)] || !map_.open[static_cast<size_t>(player_)]) {
      std::vector<int> free;
      for (int c = 0; c < kMapCells; ++c)
        if (map_.open[static_cast<size_t>(c)] && !occ_[static_cast<size_t>(c)]) free.push_back(c);
      if (free.empty()) return false;
      player_ = free[rng_() % free.size()];
    }
    int last_piece = -1, last_dir = -1;
    for (int n = 0; n < pulls; ++n) {
      Reach();
      std::vector<Pull> options;
      for (int c = 0; c < kMapCells; ++c) {
        if (!occ_[static_cast<size_t>(c)]) continue;
        for (int d = 0; d < 4; ++d) {
          const int off = kDirOffset[static_cast<size_t>(d)];
          const int stand = c + off, to = c + 2 * off;
          if (to < 0 || to >= kMapCells || !reach_[static_cast<size_t>(stand)] || !map_.open[static_cast<size_t>(to)] ||
              occ_[static_cast<size_t>(to)])
            continue;
          options.push_back({c, d});
        }
      }
      if (options.empty()) break;
      Pull pick = options[rng_() % options.size()];
      // Long straight pulls make long pushes; keep going the same way most of the time.
      for (const Pull& p : options)
        if (p.piece_cell == last_piece && p.dir == last_dir && rng_() % 100 < 70) pick = p;
      const int off = kDirOffset[static_cast<size_t>(pick.dir)];
      const int to = pick.piece_cell + off;
      occ_[static_cast<size_t>(to)] = occ_[static_cast<size_t>(pick.piece_cell)];
      occ_[static_cast<size_t>(pick.piece_cell)] = 0;
      player_ = to + off;
      last_piece = to;
      last_dir = pick.dir;
    }
    // A start position can hold nothing on an aim, and the player goes to any free cell it can reach.
    for (int c = 0; c < kMapCells; ++c)
      if (occ_[static_cast<size_t>(c)] && map_.aim[static_cast<size_t>(c)]) return false;
    Reach();
    std::vector<int> stands;
    for (int c = 0; c < kMapCells; ++c)
      if (reach_[static_cast<size_t>(c)] && !map_.aim[static_cast<size_t>(c)]) stands.push_back(c);
    if (stands.empty()) return false;
    const int player = stands[rng_() % stands.size()];
    for (int y = 1; y <= kSide; ++y) {
      for (int x = 1; x <= kSide; ++x) {
        int32_t& v = out.At(x, y);
        const int c = MapIndex(x, y);
        if (v == kTileBox || v == kTileMoveWall || v == kTilePlayer) v = kTileFloor;
        if (occ_[static_cast<size_t>(c)] == 1) v = kTileBox;
        if (occ_[static_cast<size_t>(c)] == 2) v = kTileMoveWall;
        if (c == player) v = kTilePlayer;
      }
    }
    return true;
  }

 private:
  void Reach() {
    reach_.fill(false);
    std::vector<int> queue{player_};
    reach_[static_cast<size_t>(player_)] = true;
    for (size_t head = 0; head < queue.size(); ++head) {
      for (int off : kDirOffset) {
        const int n = queue[head] + off;
        if (reach_[static_cast<size_t>(n)] || !map_.open[static_cast<size_t>(n)] || occ_[static_cast<size_t>(n)])
          continue;
        reach_[static_cast<size_t>(n)] = true;
        queue.push_back(n);
      }
    }
  }

  const PuzzleMap& map_;
  std::mt19937& rng_;
  std::array<uint8_t, kMapCells> occ_{};
  std::array<bool, kMapCells> reach_{};
  int player_ = -1;
};

}  // namespace

std::vector<Candidate> GenerateFromLayout(const LevelGrid& layout, const GenerateOptions& options, int keep) {
  std::vector<Candidate> best;
  PuzzleMap map;
  std::string error;
  if (!BuildPuzzleMap(layout, StandardTileNames(), map, error)) return best;
  std::mt19937 rng(options.seed);
  ReverseGame game(map, rng);
  for (int t = 0; t < options.tries; ++t) {
    LevelGrid grid = layout;
    const int pulls = options.pulls / 2 + static_cast<int>(rng() % static_cast<uint32_t>(options.pulls / 2 + 1));
    if (!game.Play(pulls, map.player, grid)) continue;
    if (std::any_of(best.begin(), best.end(), [&](const Candidate& c) { return c.grid == grid; })) continue;
    PuzzleMap start;
    if (!BuildPuzzleMap(grid, StandardTileNames(), start, error)) continue;
    const SolveResult r = Solve(start, options.solver);
    if (r.status != SolveStatus::kSolved) continue;
    best.push_back({grid, r.pushes, static_cast<int>(r.moves.size()), r.optimal, r.stored});
    std::sort(best.begin(), best.end(), [](const Candidate& a, const Candidate& b) {
      return a.pushes != b.pushes ? a.pushes > b.pushes : a.moves > b.moves;
    });
    if (static_cast<int>(best.size()) > keep) best.pop_back();
  }
  return best;
}

}  // namespace vellorin::levels
