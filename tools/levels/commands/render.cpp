/*
 * Draws level files with the game's own tile pictures and saves the result as a PNG. RunRender
 * draws a single file at full size and hands two or more to RenderSheet, which draws each board,
 * halves it and places it in a grid. Both first read the file through ReadLevel, to get a message
 * that names it, and then load it again into a PicturePuzzle for the renderer. The image sets must
 * be loaded before the puzzle is, since the puzzle takes its tile names from them.
 */
#include <algorithm>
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
  // Keeps a reference, so the tile set must outlive the puzzle.
  explicit PicturePuzzle(const plat::TDXImageList& tiles) : tiles_(tiles) {}

 protected:
  const plat::IImageNames& TileNames() const override { return tiles_; }
  // Nothing is shown on screen, so redrawing and the animation timer do nothing; the picture is
  // drawn once from outside.
  void RedrawBoard() override {}
  void EnableAnimTimer() override {}

 private:
  const plat::TDXImageList& tiles_;
};

// --data, else data/ beside this program, else the build's game folder.
std::string DataDir(const Arguments& args) {
  if (args.Has("--data")) return args.Get("--data");
  const fs::path beside = fs::path(plat::ExecutablePath()).parent_path() / "data";
  // One known file stands for the whole folder, so an empty data/ beside the program isn't chosen
  // while another folder is available.
  if (fs::exists(beside / "Tiles1.dxg")) return beside.string();
#ifdef VELLORIN_GAME_DIR
  return std::string(VELLORIN_GAME_DIR) + "/data";
#else
  return beside.string();
#endif
}

}  // namespace

// Several levels side by side, each at half size (every other pixel), `columns` to a row, on black
// with a gap between them: a contact sheet to compare outlines at a glance.
int RenderSheet(const Arguments& args, std::ostream& out, std::ostream& err) {
  const long long columns = args.Int("--columns", 10);
  if (columns < 1 || columns > 100) {
    err << "--columns wants a whole number from 1 to 100\n";
    return 2;
  }
  const std::string data = DataDir(args);
  // Declared outside the try block because the sheet is put together after the image sets are
  // gone.
  std::vector<plat::Surface> pictures;
  try {
    plat::TDXImageList tiles, player, shadows;
    tiles.LoadFromFile(data + "/Tiles1.dxg");
    player.LoadFromFile(data + "/Player.dxg");
    shadows.LoadFromFile(data + "/Shading.dxg");
    for (const std::string& path : args.operands) {
      LevelGrid grid;
      std::string error;
      if (!ReadLevel(path, grid, error)) {
        err << path << ": " << error << "\n";
        return 1;
      }
      PicturePuzzle puzzle(tiles);
      puzzle.LoadLevelFile(path);
      pictures.push_back(RenderBoardPicture(puzzle, tiles, player, shadows));
    }
  } catch (const std::exception& e) {
    err << "cannot draw the sheet: " << e.what() << "\n";
    return 1;
  }
  // The first picture sets the size of every place on the sheet. Indexing it needs at least one
  // operand, which RunRender ensures by calling this only for two or more.
  const int w = pictures[0].Width() / 2, h = pictures[0].Height() / 2, gap = 8;
  // Fewer pictures than columns narrow the sheet, so no empty columns are drawn.
  const int cols = static_cast<int>(std::min<long long>(columns, static_cast<long long>(pictures.size())));
  // Rounds up: 25 pictures in 10 columns give (25 + 9) / 10 = 3 rows.
  const int rows = static_cast<int>((pictures.size() + static_cast<size_t>(cols) - 1) / static_cast<size_t>(cols));
  plat::Surface sheet(cols * (w + gap) + gap, rows * (h + gap) + gap, 0x404040);
  for (size_t i = 0; i < pictures.size(); ++i) {
    // Pictures fill the sheet row by row: with 10 columns, index 12 lands in column 2 of row 1,
    // both counted from 0.
    const int ox = gap + static_cast<int>(i % static_cast<size_t>(cols)) * (w + gap);
    const int oy = gap + static_cast<int>(i / static_cast<size_t>(cols)) * (h + gap);
    const plat::Surface& p = pictures[i];
    // The tests against p's own size matter when a picture is smaller than the first one; a larger
    // one is cut off at w and h.
    for (int y = 0; y < h && 2 * y < p.Height(); ++y)
      for (int x = 0; x < w && 2 * x < p.Width(); ++x) sheet.SetPixel(ox + x, oy + y, p.Pixel(2 * x, 2 * y));
  }
  try {
    sheet.SavePng(args.Get("-o"));
  } catch (const std::exception& e) {
    err << "cannot write " << args.Get("-o") << ": " << e.what() << "\n";
    return 1;
  }
  out << "drew " << pictures.size() << " levels into " << args.Get("-o") << "\n";
  return 0;
}

int RunRender(const Arguments& args, std::ostream& out, std::ostream& err) {
  if (args.operands.empty() || !args.Has("-o")) {
    err << "usage: vellorin-levels render FILE... -o PNG [--data DIR] [--columns N]\n";
    return 2;
  }
  if (args.operands.size() > 1) return RenderSheet(args, out, err);
  const std::string& path = args.operands[0];
  LevelGrid grid;
  std::string error;
  // The grid itself isn't used for drawing; reading it catches a bad file before the image sets
  // are loaded.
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
