#include <filesystem>

#include "check/level_check.h"
#include "commands/commands.h"
#include "core/game_state.h"
#include "platform/image_list.h"
#include "platform/rtl.h"
#include "render/board_renderer.h"

namespace vellorin::levels {
namespace fs = std::filesystem;

namespace {

// A puzzle that only needs to be drawn: its kinds come from the loaded tile set.
class PicturePuzzle : public TPuzzle {
 public:
  explicit PicturePuzzle(const plat::TDXImageList& tiles) : tiles_(tiles) {}

 protected:
  const plat::IImageNames& TileNames() const override { return tiles_; }
  void RedrawBoard() override {}
  void EnableAnimTimer() override {}

 private:
  const plat::TDXImageList& tiles_;
};

// --data, else data/ beside this program, else the build's game folder.
std::string DataDir(const Arguments& args) {
  if (args.Has("--data")) return args.Get("--data");
  const fs::path beside = fs::path(plat::ExecutablePath()).parent_path() / "data";
  if (fs::exists(beside / "Tiles1.dxg")) return beside.string();
#ifdef VELLORIN_GAME_DIR
  return std::string(VELLORIN_GAME_DIR) + "/data";
#else
  return beside.string();
#endif
}

}  // namespace

int RunRender(const Arguments& args, std::ostream& out, std::ostream& err) {
  if (args.operands.size() != 1 || !args.Has("-o")) {
    err << "usage: vellorin-levels render FILE -o PNG [--data DIR]\n";
    return 2;
  }
  const std::string& path = args.operands[0];
  LevelGrid grid;
  std::string error;
  if (!ReadLevel(path, grid, error)) {
    err << path << ": " << error << "\n";
    return 1;
  }
  const std::string data = DataDir(args);
  try {
    plat::TDXImageList tiles, player, shadows;
    tiles.LoadFromFile(data + "/Tiles1.dxg");
    player.LoadFromFile(data + "/Player.dxg");
    shadows.LoadFromFile(data + "/Shading.dxg");
    PicturePuzzle puzzle(tiles);
    puzzle.LoadLevelFile(args.operands[0]);
    RenderBoardPicture(puzzle, tiles, player, shadows).SavePng(args.Get("-o"));
  } catch (const std::exception& e) {
    err << "cannot draw " << path << ": " << e.what() << "\n";  // the image sets' messages name their files
    return 1;
  }
  out << "drew " << args.operands[0] << " into " << args.Get("-o") << "\n";
  return 0;
}

}  // namespace vellorin::levels
