// vellorin-art: paints the game's pictures from the sources in assets/art.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "icon.h"
#include "image_sets.h"
#include "menu_picture.h"
#include "preview.h"

namespace {

// Goes to stdout when asked for and to stderr when the arguments do not fit.
constexpr const char* kUsage =
    "Usage:\n"
    "  vellorin-art sets ASSETS_DIR STAGE_DIR   paint the image sets listed in ASSETS_DIR/sets.txt into\n"
    "                                           STAGE_DIR/<set>/ (PNGs and a manifest for vellorin-dxg)\n"
    "  vellorin-art menu OUT.png [VERSION]      paint the menu picture (640x480, 256 greys); VERSION is\n"
    "                                           the mark under the title (default v1.0)\n"
    "  vellorin-art preview DATA_DIR OUT.png    every item of the four .dxg files enlarged, and a sample\n"
    "                                           room drawn the way the game draws the board\n"
    "  vellorin-art icon ASSETS_DIR OUT_DIR [N...]  paint ASSETS_DIR/icon.txt as OUT_DIR/NxN/vellorin.png for\n"
    "                                           every desktop size (or the sizes N given) and\n"
    "                                           OUT_DIR/scalable/vellorin.svg; without sizes also\n"
    "                                           OUT_DIR/windows/vellorin.ico (16 to 256 pixels)\n";

}  // namespace

// Returns 0 on success, 1 when the work itself fails and 2 for a wrong command line, so a calling
// script can tell them apart.
int main(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "--help" || command == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  try {
    // argc counts the program and the command too, so 4 means two arguments after "sets".
    if (command == "sets" && argc == 4) {
      vellorin::art::WriteStage(vellorin::art::PaintImageSets(argv[2]), argv[3]);
    } else if (command == "menu" && (argc == 3 || argc == 4)) {
      vellorin::art::WriteMenuPicture(argv[2], argc == 4 ? argv[3] : "v1.0");
    } else if (command == "icon" && argc >= 4) {
      std::vector<int> sizes;
      for (int i = 4; i < argc; ++i) {
        char* end = nullptr;
        long n = std::strtol(argv[i], &end, 10);
        // The first test catches a word without digits, the second trailing text such as "16px". A
        // number too large for long comes back as the largest long and fails the upper limit.
        // Every size is checked before anything is painted.
        if (end == argv[i] || *end != '\0' || n < 1 || n > 4096) {
          std::fprintf(stderr, "vellorin-art: not an icon size: %s\n", argv[i]);
          return 2;
        }
        sizes.push_back(static_cast<int>(n));
      }
      // Without sizes: the desktop's, and the Windows icon file of the same pictures.
      const bool desktop = sizes.empty();
      // `desktop` is taken before the list is filled, as afterwards it could not be told from
      // sizes given by hand. None of these exceeds 256, so all six enter the Windows icon.
      if (desktop) sizes = {16, 32, 48, 64, 128, 256};
      vellorin::art::WriteIcons(argv[2], argv[3], sizes, desktop);
    } else if (command == "preview" && argc == 4) {
      vellorin::art::WritePreview(argv[2], argv[3]);
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vellorin-art: %s\n", e.what());
    return 1;
  } catch (...) {
    // Catches what is not a std::exception, so the program still ends with a message and status 1.
    std::fprintf(stderr, "vellorin-art: an unexpected error\n");
    return 1;
  }
  return 0;
}
