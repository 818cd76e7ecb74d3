/*
 * Builds start positions by pulling pieces away from the solved layout, in two ways. The random
 * way plays many games on one ReverseGame, has Solve rate each resulting grid and keeps a short
 * sorted list. The exhaustive way searches breadth-first over all pulls and reads its answers from
 * the end of the stored positions. Both begin with BuildPuzzleMap, put a box on each aim instead
 * of using the drawn boxes, and finish by writing the pieces over a copy of the layout.
 */
#include "solver/reverse_play.h"

#include <algorithm>
#include <random>

#include "solver/push_distances.h"
#include "solver/puzzle_map.h"

namespace vellorin::levels {
namespace {

struct Pull {
  int piece_cell;
  int dir;  // the player walks this way, drawing the piece after it
};

// Plays random reverse games on one map. It keeps references to the map and the generator, so both
// must outlive it; Play resets the board state, while the distance tables are computed once and
// shared by all games.
class ReverseGame {
 public:
  ReverseGame(const PuzzleMap& map, std::mt19937& rng) : map_(map), rng_(rng), dist_(map) {
    for (int c = 0; c < kMapCells; ++c) {
      // near_ ends up as the fewest pushes from a cell to whichever aim is closest, and stays kFar
      // where no aim can be reached.
      for (size_t a = 0; a < map.aims.size(); ++a)
        near_[static_cast<size_t>(c)] = std::min<int>(near_[static_cast<size_t>(c)], dist_.To(a, c));
    }
  }

  // Plays up to `pulls` pulls from the solved position; false when no usable position came out.
  bool Play(int pulls, int player_hint, LevelGrid& out) {
    occ_.fill(0);
    for (MapCell a : map_.aims) occ_[a] = 1;
    for (MapCell w : map_.moving_walls) occ_[w] = 2;
    player_ = player_hint;
    // The hint is -1 when the layout has no player mark; then, or when the hinted cell is taken or
    // closed, a random free cell is drawn instead.
    if (player_ < 0 || occ_[static_cast<size_t>(player_)] || !map_.open[static_cast<size_t>(player_)]) {
      std::vector<int> free;
      for (int c = 0; c < kMapCells; ++c)
        if (map_.open[static_cast<size_t>(c)] && !occ_[static_cast<size_t>(c)]) free.push_back(c);
      if (free.empty()) return false;
      player_ = free[rng_() % free.size()];
    }
    int last_piece = -1, last_dir = -1;
    for (int n = 0; n < pulls; ++n) {
      // The previous pull moved both a piece and the player, so the reachable area must be rebuilt
      // before options are listed.
      Reach();
      std::vector<Pull> options;
      for (int c = 0; c < kMapCells; ++c) {
        if (!occ_[static_cast<size_t>(c)]) continue;
        for (int d = 0; d < 4; ++d) {
          const int off = kDirOffset[static_cast<size_t>(d)];
          // The player stands next to the piece at c + off and steps on to c + 2 * off, while the
          // piece follows into the cell just left. Both cells must therefore be free, and the
          // first one reachable.
          const int stand = c + off, to = c + 2 * off;
          if (to < 0 || to >= kMapCells || !reach_[static_cast<size_t>(stand)] ||
              !map_.open[static_cast<size_t>(to)] || occ_[static_cast<size_t>(to)])
            continue;
          options.push_back({c, d});
        }
      }
      if (options.empty()) break;
      // Mostly pull boxes away from the aims: far boxes make long solutions.
      std::vector<Pull> away;
      for (const Pull& p : options) {
        // Here the name means the cell the piece lands on, not the player's cell as in the loop
        // above.
        const int to = p.piece_cell + kDirOffset[static_cast<size_t>(p.dir)];
        if (occ_[static_cast<size_t>(p.piece_cell)] == 1 &&
            near_[static_cast<size_t>(to)] > near_[static_cast<size_t>(p.piece_cell)])
          away.push_back(p);
      }
      // In the other 25 of 100 cases the draw is from all options, which still include the ones
      // leading away.
      const std::vector<Pull>& pool = (!away.empty() && rng_() % 100 < 75) ? away : options;
      Pull pick = pool[rng_() % pool.size()];
      // Long straight pulls make long pushes; keep going the same way most of the time.
      for (const Pull& p : options)
        if (p.piece_cell == last_piece && p.dir == last_dir && rng_() % 100 < 70) pick = p;
      // For a piece at 100 pulled right, the piece goes to 101 and the player ends at 102.
      const int off = kDirOffset[static_cast<size_t>(pick.dir)];
      const int to = pick.piece_cell + off;
      occ_[static_cast<size_t>(to)] = occ_[static_cast<size_t>(pick.piece_cell)];
      occ_[static_cast<size_t>(pick.piece_cell)] = 0;
      player_ = to + off;
      // Stores the cell after the move, so the next round recognises the same piece by where it
      // now stands.
      last_piece = to;
      last_dir = pick.dir;
    }
    // A start position can hold nothing on an aim, and the player goes to any free cell it can reach.
    for (int c = 0; c < kMapCells; ++c)
      if (occ_[static_cast<size_t>(c)] && map_.aim[static_cast<size_t>(c)]) return false;
    // Stepping onto an aim is ruled out below because a cell holds one raw value: a player mark
    // there would replace the aim, and BuildPuzzleMap would read floor under it.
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
        // The layout's own pieces are wiped first, then the played ones are written. All failing
        // returns come earlier, so `out` is untouched when Play returns false.
        if (v == kTileBox || v == kTileMoveWall || v == kTilePlayer) v = kTileFloor;
        if (occ_[static_cast<size_t>(c)] == 1) v = kTileBox;
        if (occ_[static_cast<size_t>(c)] == 2) v = kTileMoveWall;
        if (c == player) v = kTilePlayer;
      }
    }
    return true;
  }

 private:
  // Flood fill of the cells the player can walk to without moving a piece. It needs no bounds
  // check as long as player_ is open, since the closed padding stops it before the array ends.
  void Reach() {
    reach_.fill(false);
    std::vector<int> queue{player_};
    reach_[static_cast<size_t>(player_)] = true;
    for (size_t head = 0; head < queue.size(); ++head) {
      for (int off : kDirOffset) {
        const int n = queue[head] + off;
        if (reach_[static_cast<size_t>(n)] || !map_.open[static_cast<size_t>(n)] ||
            occ_[static_cast<size_t>(n)])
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
  PushDistances dist_;
  std::array<int, kMapCells> near_ = [] {
    std::array<int, kMapCells> a{};
    a.fill(kFar);
    return a;
  }();
};

}  // namespace

// Each position is a fixed-length record in `arena`: the player's region, then the sorted boxes,
// then the sorted moving walls. Its record number is its id, used to index `depth` and stored in
// the hash table. Returns an empty list when the layout cannot be mapped.
std::vector<Candidate> FarthestFromLayout(const LevelGrid& layout, int64_t max_states, int keep) {
  std::vector<Candidate> found;
  PuzzleMap map;
  std::string error;
  if (!BuildPuzzleMap(layout, StandardTileNames(), map, error)) return found;
  const int nb = static_cast<int>(map.aims.size()), nw = static_cast<int>(map.moving_walls.size());
  const size_t stride = static_cast<size_t>(1 + nb + nw);
  std::vector<uint16_t> arena;
  std::vector<uint16_t> depth;
  std::vector<int32_t> table(1 << 20, -1);
  std::array<uint8_t, kMapCells> occ{};
  std::array<uint32_t, kMapCells> seen{};
  uint32_t stamp = 0;
  std::vector<int> queue;
  // Returns the smallest cell of the player's region, so positions that differ only by walking get
  // the same record. It also leaves the whole region in `queue` and marks it in `seen` with a
  // fresh stamp, which saves clearing the array on each call.
  auto reach = [&](int from) {
    ++stamp;
    queue.assign(1, from);
    seen[static_cast<size_t>(from)] = stamp;
    int smallest = from;
    for (size_t h = 0; h < queue.size(); ++h) {
      for (int off : kDirOffset) {
        const int n = queue[h] + off;
        if (seen[static_cast<size_t>(n)] == stamp || !map.open[static_cast<size_t>(n)] ||
            occ[static_cast<size_t>(n)])
          continue;
        seen[static_cast<size_t>(n)] = stamp;
        smallest = std::min(smallest, n);
        queue.push_back(n);
      }
    }
    return smallest;
  };
  auto hash = [&](const uint16_t* s) {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    // The comma keeps both operations in the loop body. The shift folds high bits down, which
    // matters because the slot is taken from the low bits.
    for (size_t i = 0; i < stride; ++i) h = (h ^ s[i]) * 0xFF51AFD7ED558CCDull, h ^= h >> 29;
    return static_cast<size_t>(h);
  };
  // Adds a position unless it is already stored. Records are compared in full, so a hash collision
  // costs only another probe. The table doubles once half full, first at 524288 records, which
  // keeps its size a power of two for the mask and guarantees an empty slot to end the probing.
  auto insert = [&](const std::vector<uint16_t>& s, uint16_t d) {
    if (arena.size() / stride * 2 >= table.size()) {
      std::vector<int32_t> bigger(table.size() * 2, -1);
      for (int32_t id : table) {
        if (id < 0) continue;
        size_t slot = hash(&arena[static_cast<size_t>(id) * stride]) & (bigger.size() - 1);
        while (bigger[slot] >= 0) slot = (slot + 1) & (bigger.size() - 1);
        bigger[slot] = id;
      }
      table.swap(bigger);
    }
    size_t slot = hash(s.data()) & (table.size() - 1);
    while (table[slot] >= 0) {
      if (std::equal(s.begin(), s.end(), &arena[static_cast<size_t>(table[slot]) * stride])) return;
      slot = (slot + 1) & (table.size() - 1);
    }
    table[slot] = static_cast<int32_t>(arena.size() / stride);
    arena.insert(arena.end(), s.begin(), s.end());
    depth.push_back(d);
  };
  auto load = [&](size_t id) {
    occ.fill(0);
    for (size_t i = 1; i < stride; ++i) occ[arena[id * stride + i]] = i <= static_cast<size_t>(nb) ? 1 : 2;
  };

  // Solved positions: a box on every aim, the player in each region it could be left in.
  std::vector<uint16_t> s(stride);
  for (int i = 0; i < nb; ++i) s[static_cast<size_t>(1 + i)] = map.aims[static_cast<size_t>(i)];
  std::sort(s.begin() + 1, s.begin() + 1 + nb);
  for (int i = 0; i < nw; ++i) s[static_cast<size_t>(1 + nb + i)] = map.moving_walls[static_cast<size_t>(i)];
  for (size_t i = 1; i < stride; ++i) occ[s[i]] = i <= static_cast<size_t>(nb) ? 1 : 2;
  // One solved position is stored per separate region, so walled-off parts of the board each get
  // their own starting record.
  std::vector<bool> covered(kMapCells, false);
  for (int c = 0; c < kMapCells; ++c) {
    if (!map.open[static_cast<size_t>(c)] || occ[static_cast<size_t>(c)] || covered[static_cast<size_t>(c)])
      continue;
    s[0] = static_cast<uint16_t>(reach(c));
    for (int q : queue) covered[static_cast<size_t>(q)] = true;
    insert(s, 0);
  }

  // The arena doubles as the search queue: records are expanded in the order they were added, so
  // depth never falls as id grows. The limit is checked only between expansions, so the last one
  // can overshoot max_states by up to four positions per piece.
  for (size_t id = 0; id * stride < arena.size() && static_cast<int64_t>(arena.size() / stride) < max_states;
       ++id) {
    load(id);
    // A copy is needed because insert can reallocate the arena while this position is still being
    // expanded.
    const std::vector<uint16_t> cur(arena.begin() + static_cast<std::ptrdiff_t>(id * stride),
                                    arena.begin() + static_cast<std::ptrdiff_t>((id + 1) * stride));
    const uint16_t d = depth[id];
    reach(cur[0]);
    const uint32_t here = stamp;
    // All pulls are collected before any is played, because each later call to reach changes the
    // stamp that `here` is compared with.
    std::vector<std::pair<int, int>> pulls;
    for (size_t i = 1; i < stride; ++i) {
      for (int off : kDirOffset) {
        const int c = cur[i], stand = c + off, to = c + 2 * off;
        if (to < 0 || to >= kMapCells || seen[static_cast<size_t>(stand)] != here ||
            !map.open[static_cast<size_t>(to)] || occ[static_cast<size_t>(to)])
          continue;
        pulls.emplace_back(static_cast<int>(i), off);
      }
    }
    for (const auto& [i, off] : pulls) {
      const int c = cur[static_cast<size_t>(i)];
      std::vector<uint16_t> next = cur;
      next[static_cast<size_t>(i)] = static_cast<uint16_t>(c + off);
      // Only the moved piece's own group is sorted again, since boxes and moving walls are not
      // interchangeable. With two boxes, indices 1 and 2 are sorted for a box, and index 3 onwards
      // for a wall.
      const auto lo = next.begin() + (i <= nb ? 1 : 1 + nb),
                 hi = i <= nb ? next.begin() + 1 + nb : next.end();
      std::sort(lo, hi);
      // occ is changed just long enough to find the player's new region, then put back so that it
      // matches `cur` for the next pull.
      const uint8_t piece = occ[static_cast<size_t>(c)];
      occ[static_cast<size_t>(c)] = 0;
      occ[static_cast<size_t>(c + off)] = piece;
      next[0] = static_cast<uint16_t>(reach(c + 2 * off));
      occ[static_cast<size_t>(c + off)] = 0;
      occ[static_cast<size_t>(c)] = piece;
      insert(next, static_cast<uint16_t>(d + 1));
    }
  }

  // The farthest positions that a level file can hold: nothing on an aim, the player off the aims.
  for (size_t id = arena.size() / stride; id-- > 0 && static_cast<int>(found.size()) < keep;) {
    load(id);
    bool ok = true;
    for (size_t i = 1; i < stride; ++i) ok = ok && !map.aim[arena[id * stride + i]];
    if (!ok) continue;
    // The stored player cell may itself be an aim, so the region is filled again and its first
    // cell off the aims is used. A region made up only of aims is skipped.
    reach(arena[id * stride]);
    int player = -1;
    for (int q : queue)
      if (!map.aim[static_cast<size_t>(q)]) player = player < 0 ? q : player;
    if (player < 0) continue;
    Candidate c;
    c.grid = layout;
    for (int y = 1; y <= kSide; ++y) {
      for (int x = 1; x <= kSide; ++x) {
        int32_t& v = c.grid.At(x, y);
        const auto cell = static_cast<size_t>(MapIndex(x, y));
        if (v == kTileBox || v == kTileMoveWall || v == kTilePlayer) v = kTileFloor;
        if (occ[cell] == 1) v = kTileBox;
        if (occ[cell] == 2) v = kTileMoveWall;
        if (static_cast<int>(cell) == player) v = kTilePlayer;
      }
    }
    c.pushes = depth[id];
    // This is the size of the whole search, so it is the same for all candidates of one call;
    // moves and optimal keep their defaults.
    c.states = static_cast<int64_t>(arena.size() / stride);
    found.push_back(c);
  }
  return found;
}

std::vector<Candidate> GenerateFromLayout(const LevelGrid& layout, const GenerateOptions& options, int keep) {
  std::vector<Candidate> best;
  PuzzleMap map;
  std::string error;
  if (!BuildPuzzleMap(layout, StandardTileNames(), map, error)) return best;
  std::mt19937 rng(options.seed);
  ReverseGame game(map, rng);
  for (int t = 0; t < options.tries; ++t) {
    LevelGrid grid = layout;
    // Draws between half and all of the allowed pulls: 150 to 300 for the default 300.
    const int pulls =
        options.pulls / 2 + static_cast<int>(rng() % static_cast<uint32_t>(options.pulls / 2 + 1));
    if (!game.Play(pulls, map.player, grid)) continue;
    // Looks only at the candidates still held, and comes before Solve so that a repeat of one of
    // them costs no search.
    if (std::any_of(best.begin(), best.end(), [&](const Candidate& c) { return c.grid == grid; })) continue;
    // The pieces have moved, so the solver needs a map built from the new grid rather than the
    // layout's.
    PuzzleMap start;
    if (!BuildPuzzleMap(grid, StandardTileNames(), start, error)) continue;
    const SolveResult r = Solve(start, options.solver);
    if (r.status != SolveStatus::kSolved) continue;
    best.push_back({grid, r.pushes, static_cast<int>(r.moves.size()), r.optimal, r.stored});
    std::sort(best.begin(), best.end(), [](const Candidate& a, const Candidate& b) {
      return a.pushes != b.pushes ? a.pushes > b.pushes : a.moves > b.moves;
    });
    // The list has just been sorted, so the entry dropped is the one with the fewest pushes, or
    // the fewest moves among equals.
    if (static_cast<int>(best.size()) > keep) best.pop_back();
  }
  return best;
}

}  // namespace vellorin::levels
