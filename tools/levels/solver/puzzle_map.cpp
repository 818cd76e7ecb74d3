/*
 * Turns raw tile values into the solver's map in one pass over the board. Each cell is classified
 * twice through the name table: once as the piece standing there and once as the ground left when
 * that piece moves away. The first decides the start lists, the second decides whether the cell is
 * open, so a cell under a box still counts as open and users of the map must track occupancy
 * themselves.
 */
#include "solver/puzzle_map.h"

#include <algorithm>

namespace vellorin::levels {
namespace {

enum class Kind { kFloor, kWall, kBox, kAim, kMoveWall, kBlack, kPlayer };

class StandardNames : public plat::IImageNames {
 public:
  int Count() const override { return static_cast<int>(names_.size()); }
  const std::string& Name(int index) const override { return names_.at(static_cast<size_t>(index)); }

 private:
  std::vector<std::string> names_{"Floor", "Wall", "Box", "Aim", "MoveWall", "Black"};
};

// The game's classification: out-of-set indices and unknown names let nothing in.
Kind KindOf(int32_t index, const plat::IImageNames& names) {
  // Has to precede the name lookup, because Name uses at(), which throws for an index past the
  // end.
  if (index > names.Count() - 1 || index < -1) return Kind::kBlack;
  if (index == kTilePlayer) return Kind::kPlayer;
  const std::string& n = names.Name(index);
  if (n == "Floor") return Kind::kFloor;
  if (n == "Wall") return Kind::kWall;
  if (n == "Box") return Kind::kBox;
  if (n == "Aim") return Kind::kAim;
  if (n == "MoveWall") return Kind::kMoveWall;
  return Kind::kBlack;
}

bool Enterable(Kind k) {
  return k == Kind::kFloor || k == Kind::kAim;
}

}  // namespace

const plat::IImageNames& StandardTileNames() {
  static const StandardNames names;
  return names;
}

bool BuildPuzzleMap(const LevelGrid& grid, const plat::IImageNames& names, PuzzleMap& map,
                    std::string& error) {
  // Starting from an empty map leaves every padding cell closed and lets a caller reuse the same
  // object. After a false return the map is only partly filled.
  map = PuzzleMap{};
  for (int y = 1; y <= kSide; ++y) {
    for (int x = 1; x <= kSide; ++x) {
      const int32_t v = grid.At(x, y);
      const int32_t ground = (v == kTileBox || v == kTilePlayer || v == kTileMoveWall) ? kTileFloor : v;
      const int cell = MapIndex(x, y);
      const auto mc = static_cast<MapCell>(cell);
      const Kind kind = KindOf(v, names);
      const Kind ground_kind = KindOf(ground, names);
      if (kind == Kind::kPlayer) {
        if (map.player >= 0) continue;  // a second mark never moves and blocks: not open
        map.player = cell;
      } else if (kind == Kind::kBox || kind == Kind::kMoveWall) {
        if (ground == v) {
          error = "tile " + std::to_string(v) + " at column " + std::to_string(x) + ", row " +
                  std::to_string(y) + " is pushable but stays behind as ground";
          return false;
        }
        // Only the raw value 2 counts for completion; any other pushable tile never counts.
        (v == kTileBox ? map.boxes : map.moving_walls).push_back(mc);
      }
      map.open[static_cast<size_t>(cell)] = Enterable(ground_kind);
      if (ground == kTileAim) {
        map.aim[static_cast<size_t>(cell)] = true;
        // The scan goes row by row, so aims come out in ascending cell order, and an aim's
        // position here is its number in PushDistances.
        map.aims.push_back(mc);
      }
    }
  }
  std::sort(map.boxes.begin(), map.boxes.end());
  std::sort(map.moving_walls.begin(), map.moving_walls.end());
  return true;
}

}  // namespace vellorin::levels
