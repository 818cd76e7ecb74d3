// vellorin-dxg: makes, lists and takes apart the game's image-set files (.dxg).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "manifest.h"
#include "platform/dxg_file.h"
#include "platform/errors.h"

namespace {

constexpr const char* kUsage =
    "Usage:\n"
    "  vellorin-dxg pack MANIFEST -o OUT.dxg   make an image-set file from a manifest and PNG pictures\n"
    "  vellorin-dxg list FILE.dxg              one line per item: index, name, size, patterns, transparency\n"
    "  vellorin-dxg unpack FILE.dxg -o DIR     write each item's PNG and a manifest.txt that packs back\n"
    "                                          to an identical file\n"
    "  vellorin-dxg --help | --version\n"
    "\n"
    "Manifest: one item per line, in order; '#' starts a comment.\n"
    "  NAME PICTURE.png [pattern=PW,PH,SW,SH] [transparent=RRGGBB | opaque | opaque=RRGGBB]\n"
    "Names and paths with blanks go in double quotes (escapes \\\" \\\\ \\xHH); paths are relative to\n"
    "the manifest. Defaults: undivided (pattern=0,0,0,0), opaque with colour 000000.\n";

// A null problem means help was asked for, so the text goes to stdout with status 0. Otherwise the
// problem comes first and both go to stderr with status 2, which sets a wrong command line apart
// from the 1 that main returns when the work itself fails.
int Usage(const char* problem) {
  if (problem) std::fprintf(stderr, "vellorin-dxg: %s\n\n", problem);
  std::fputs(kUsage, problem ? stderr : stdout);
  return problem ? 2 : 0;
}

// Parses "CMD INPUT -o OUTPUT" (the -o may come first).
bool InputAndOutput(int argc, char** argv, std::string& input, std::string& output) {
  // argv[0] is the program and argv[1] the command, so the words to sort out start at 2.
  for (int i = 2; i < argc; ++i) {
    // The word after -o is taken whatever it looks like. A second -o, or one with nothing after
    // it, fails both tests and ends in false, as does a second input.
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc && output.empty()) {
      output = argv[++i];
    } else if (input.empty() && argv[i][0] != '\0' && std::strcmp(argv[i], "-o") != 0) {
      input = argv[i];
    } else {
      return false;
    }
  }
  return !input.empty() && !output.empty();
}

// LoadManifest reads the whole manifest and its pictures before SaveDxg is given the output path,
// so a bad line or picture ends the run before that.
int Pack(const std::string& manifest, const std::string& out) {
  std::vector<plat::TPictureCollectionItem> items = vellorin::dxg::LoadManifest(manifest);
  plat::SaveDxg(out, items);
  return 0;
}

int List(const std::string& file) {
  std::vector<plat::TPictureCollectionItem> items = plat::LoadDxg(file);
  for (size_t i = 0; i < items.size(); ++i) {
    const plat::TPictureCollectionItem& item = items[i];
    std::printf("%3zu  %-12s %4dx%-4d pattern=%d,%d,%d,%d (%d)  ", i,
                vellorin::dxg::Quoted(item.Name).c_str(), item.Picture.Width(), item.Picture.Height(),
                item.PatternWidth, item.PatternHeight, item.SkipWidth, item.SkipHeight, item.PatternCount());
    if (item.Transparent)
      std::printf("transparent=%06X\n", item.TransparentColor);
    else
      std::printf("opaque\n");
  }
  return 0;
}

int Unpack(const std::string& file, const std::string& dir) {
  std::vector<plat::TPictureCollectionItem> items = plat::LoadDxg(file);
  std::filesystem::create_directories(dir);
  std::string manifest = "# Items of " + std::filesystem::path(file).filename().string() + ", in order.\n";
  for (size_t i = 0; i < items.size(); ++i) {
    char prefix[32];
    // The index keeps file names apart when items share a name or SafeFileName makes them equal:
    // items 1 and 2 named "a b" and "a_b" become 001-a_b.png and 002-a_b.png.
    std::snprintf(prefix, sizeof prefix, "%03zu-", i);
    std::string picture = prefix + vellorin::dxg::SafeFileName(items[i].Name) + ".png";
    items[i].Picture.SavePng((std::filesystem::path(dir) / picture).string());
    // The picture is named without the folder because LoadManifest looks it up relative to the
    // manifest, which is written to the same folder.
    manifest += vellorin::dxg::FormatManifestLine(items[i], picture) + "\n";
  }
  std::string path = (std::filesystem::path(dir) / "manifest.txt").string();
  std::ofstream out(path, std::ios::binary);
  out << manifest;
  // The stream reports failure by its state, not by throwing, so this one test covers a failed
  // open, write or flush.
  if (!out.flush()) throw plat::Exception("Cannot write \"" + path + "\"");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage("a command is needed");
  std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") return Usage(nullptr);
  if (command == "--version") {
    std::printf("vellorin-dxg %s\n", VELLORIN_VERSION);
    return 0;
  }
  try {
    if (command == "list") {
      if (argc != 3) return Usage("list takes one file");
      return List(argv[2]);
    }
    std::string input, output;
    // Tested before the arguments, so that a mistyped command is named instead of drawing a
    // complaint about its INPUT and OUTPUT.
    if (command != "pack" && command != "unpack") return Usage(("unknown command '" + command + "'").c_str());
    if (!InputAndOutput(argc, argv, input, output))
      return Usage((command + " takes INPUT -o OUTPUT").c_str());
    return command == "pack" ? Pack(input, output) : Unpack(input, output);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vellorin-dxg: %s\n", e.what());
    return 1;
  } catch (...) {
    std::fprintf(stderr, "vellorin-dxg: an unexpected error\n");
    return 1;
  }
}
