/*
 * Paints the image sets named in a text list and stores them as folders of PNGs, each with a
 * manifest. PaintImageSets reads the list line by line: a "set" line opens a set, and the items
 * after it go into that set until the next one. Paint chooses the painter for an item and checks
 * its words; its errors carry no position, so PaintImageSets adds the line. WriteStage then saves
 * the result in the same order.
 */
#include "image_sets.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "manifest.h"
#include "overlays.h"
#include "pixel_map.h"
#include "platform/errors.h"
#include "text_file.h"
#include "tiles.h"

namespace vellorin::art {
namespace {

// A word that is no number leaves `used` at 0, which differs from its length. For an empty word
// both are 0, but n is still -1 and falls below `lo`, which is 0 in the calls here.
int Number(const std::string& word, int lo, int hi) {
  size_t used = 0;
  int n = -1;
  try {
    n = std::stoi(word, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != word.size() || n < lo || n > hi)
    throw plat::Exception("'" + word + "' is not a number from " + std::to_string(lo) + " to " +
                          std::to_string(hi));
  return n;
}

// words[0] is the painter and must exist; the rest are its arguments. In each return the comma
// runs `want` first, so a wrong count raises before anything is painted.
plat::Surface Paint(const std::vector<std::string>& words, const Palette& pal, const std::string& assets) {
  const std::string& painter = words[0];
  auto want = [&](size_t lo, size_t hi) {
    if (words.size() - 1 < lo || words.size() - 1 > hi)
      throw plat::Exception("painter '" + painter + "' takes " + std::to_string(lo) + " to " +
                            std::to_string(hi) + " words");
  };
  // A missing optional word becomes an empty string, so a plain "floor" reaches PaintFloor with
  // one.
  auto word = [&](size_t i) { return i < words.size() ? words[i] : std::string(); };
  if (painter == "floor") return want(0, 1), PaintFloor(pal, word(1));
  if (painter == "wall") return want(0, 1), PaintWall(pal, word(1));
  if (painter == "crate") return want(0, 0), PaintCrate(pal);
  if (painter == "aim") return want(0, 0), PaintAim(pal);
  if (painter == "move-wall") return want(0, 0), PaintMoveWall(pal);
  if (painter == "fill") return want(1, 1), plat::Surface(24, 24, pal[word(1)]);
  if (painter == "pixmap") return want(1, 1), LoadPixelMap(assets + "/" + word(1), pal);
  if (painter == "shadow") return want(1, 1), PaintShadow(pal, Number(word(1), 0, 5));
  if (painter == "vanish")
    return want(2, 2), PaintVanish(pal, LoadPixelMap(assets + "/" + word(2), pal), Number(word(1), 0, 12));
  throw plat::Exception("unknown painter '" + painter + "'");
}

}  // namespace

std::vector<ImageSet> PaintImageSets(const std::string& assets_dir) {
  const Palette pal = Palette::Load(assets_dir + "/palette.txt");
  const std::string list = assets_dir + "/sets.txt";
  std::istringstream in(ReadTextFile(list));
  std::vector<ImageSet> sets;
  bool transparent = false;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream split(line);
    std::vector<std::string> words;
    // Stops at the first word starting with '#', so a comment may follow an item on its line.
    for (std::string w; split >> w && w[0] != '#';) words.push_back(w);
    if (words.empty()) continue;
    const std::string where = list + ":" + std::to_string(number) + ": ";
    try {
      if (words[0] == "set") {
        if (words.size() != 3 || (words[2] != "opaque" && words[2] != "transparent"))
          throw plat::Exception("expected: set NAME opaque|transparent");
        sets.push_back({words[1], {}});
        // Holds for every item up to the next "set" line.
        transparent = words[2] == "transparent";
        continue;
      }
      // Without an open set, sets.back() below would have nothing to refer to.
      if (sets.empty()) throw plat::Exception("an item before the first 'set' line");
      if (words.size() < 2) throw plat::Exception("expected: ITEM PAINTER [WORDS...]");
      plat::TPictureCollectionItem item;
      item.Name = words[0];
      item.Picture = Paint(std::vector<std::string>(words.begin() + 1, words.end()), pal, assets_dir);
      item.Transparent = transparent;
      item.TransparentColor = transparent ? pal["key"] : 0;
      sets.back().items.push_back(std::move(item));
    } catch (const plat::Exception& e) {
      throw plat::Exception(where + e.what());
    }
  }
  return sets;
}

void WriteStage(const std::vector<ImageSet>& sets, const std::string& stage_dir) {
  for (const ImageSet& set : sets) {
    std::filesystem::path dir = std::filesystem::path(stage_dir) / set.name;
    std::filesystem::create_directories(dir);
    std::string manifest = "# " + set.name + ".dxg, painted by vellorin-art from assets/art.\n";
    for (size_t i = 0; i < set.items.size(); ++i) {
      char number[24];
      // The item's index leads the file name, 03- for the fourth, so two items whose names come
      // out alike still get separate files.
      std::snprintf(number, sizeof number, "%02zu-", i);
      std::string picture = number + dxg::SafeFileName(set.items[i].Name) + ".png";
      set.items[i].Picture.SavePng((dir / picture).string());
      manifest += dxg::FormatManifestLine(set.items[i], picture) + "\n";
    }
    // Written after the set's pictures, so a failed save leaves no new manifest naming files that
    // were not made.
    WriteTextFile((dir / "manifest.txt").string(), manifest);
  }
}

}  // namespace vellorin::art
