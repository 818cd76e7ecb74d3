// The level loader, then moves and drawing. The input's first byte picks the file's name (a numbered
// level, odd .vrl names, a custom level) and the tile names; the next 1600 bytes are the level file;
// every further byte is a move (its low two bits the direction; bit 2 draws the board, at most four
// times an input).
// Moves never create or destroy players, boxes or moving walls, and never change Ground.
#include <array>
#include <cstdint>
#include <cstring>
#include <map>

#include "core/game_state.h"
#include "fuzz_support.h"
#include "platform/errors.h"
#include "platform/image_list.h"
#include "render/board_renderer.h"

namespace {

class Names : public plat::IImageNames {
 public:
  std::vector<std::string> names;
  int Count() const override { return static_cast<int>(names.size()); }
  const std::string& Name(int index) const override {
    if (index < 0 || index >= Count()) throw plat::EListError(index);
    return names[static_cast<size_t>(index)];
  }
};

plat::TDXImageList MakeSet(const std::vector<std::string>& names, int side) {
  plat::TDXImageList set;
  uint32_t colour = 0x203040;
  for (const std::string& name : names) {
    plat::TPictureCollectionItem item;
    item.Name = name;
    item.Picture = plat::Surface(side, side, colour);
    colour += 0x101010;
    set.Items().push_back(std::move(item));
  }
  return set;
}

class Puzzle : public vellorin::TPuzzle {
 public:
  Names tiles;
  bool completed = false;

 protected:
  const plat::IImageNames& TileNames() const override { return tiles; }
  void RedrawBoard() override {}
  void EnableAnimTimer() override { completed = true; }
};

struct Counts {
  int players = 0, boxes = 0, movingWalls = 0;
  bool operator==(const Counts&) const = default;
};

Counts Count(const vellorin::TLayer& board) {
  Counts c;
  for (int y = 1; y <= vellorin::kBoardSize; ++y) {
    for (int x = 1; x <= vellorin::kBoardSize; ++x) {
      int32_t v = board(x, y);
      c.players += v == vellorin::PLAYER_MARK;
      c.boxes += v == vellorin::kRawBox;
      c.movingWalls += v == vellorin::kRawMoveWall;
    }
  }
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kNames[] = {"Level1.vrl", "Level2147483647.vrl", "Level-5.VRL", "Level1.b.vrl",
                                       "Lev.vrl",    "custom.vrc",          "noextension", "Level0.vrl"};
  static const std::vector<std::string> kStandard = {"Floor", "Wall", "Box", "Aim", "MoveWall", "Black"};
  static const plat::TDXImageList tileSet = MakeSet(kStandard, 24);
  static const plat::TDXImageList playerSet = MakeSet({"Player"}, 24);
  static const plat::TDXImageList shadowSet = MakeSet({"L", "U", "LU", "D", "l", "u"}, 24);
  static plat::Surface picture(680, 492);

  fuzz::Input in(data, size);
  const uint8_t head = in.Byte();
  const std::string level = in.Bytes(1600);
  const std::string path = fuzz::ScratchDir() + "/" + kNames[head & 7];
  fuzz::WriteFile(path, reinterpret_cast<const uint8_t*>(level.data()), level.size());

  Puzzle game;
  // The standard names, or a set whose names disagree with the raw roles (only then may the named
  // view create what the raw view moves).
  const bool standard = (head & 0x08) == 0;
  game.tiles.names = kStandard;
  if (!standard) game.tiles.names = {"Box", "Aim", "Floor", "Wall", "Player", "MoveWall", "Box"};
  // Ground is derived only by a load that read all 1600 bytes (a name without a number fails after
  // that); after a short file the layers hold raw values and the move rules promise nothing.
  bool derived = true;
  try {
    game.LoadLevelFile(path);
  } catch (const plat::EConvertError&) {
  } catch (const plat::Exception&) {
    derived = false;
  }
  const vellorin::TLayer ground = game.Ground;
  const Counts before = Count(game.Board);
  int draws = 0;  // a few pictures per input: drawing costs far more than a move
  while (!in.AtEnd()) {
    const uint8_t move = in.Byte();
    game.MovePlayer(static_cast<vellorin::TDirection>(move & 3));
    if (game.Ground != ground) __builtin_trap();
    if (standard && derived && Count(game.Board) != before) __builtin_trap();
    if ((move & 4) && draws++ < 4) {
      try {
        vellorin::DrawBoardOnto(game, tileSet, playerSet, shadowSet, &picture);
      } catch (const plat::EListError&) {
        // A tile index outside the set: the game reports it in a message box.
      }
    }
  }
  return 0;
}
