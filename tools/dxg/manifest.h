// The text manifest of an image set: one item per line, in order.
//
//   # a comment; blank lines are ignored
//   NAME  PICTURE.png  [pattern=PW,PH,SW,SH]  [transparent=RRGGBB | opaque | opaque=RRGGBB]
//
// NAME and the picture path are single words or "quoted" (with \" \\ and \xHH escapes); the path is
// relative to the manifest's folder. Without a pattern the item is undivided (0,0,0,0). Without a
// transparency word the item is opaque with colour 000000. `opaque=RRGGBB` keeps a colour that is
// not used, so that any item can be written back exactly.
#pragma once

#include <string>
#include <vector>

#include "platform/image_list.h"

namespace vellorin::dxg {

struct ManifestLine {
  std::string name;
  std::string picture;  // as written, relative to the manifest
  int pattern[4] = {0, 0, 0, 0};
  bool transparent = false;
  plat::TColor color = 0;
  int line = 0;  // 1-based line number in the manifest
};

// Parses a manifest's text; raises plat::Exception naming `source` and the line on a bad line.
std::vector<ManifestLine> ParseManifest(const std::string& text, const std::string& source);
// One manifest line for an item whose picture is at `picture` (names quoted when needed).
std::string FormatManifestLine(const plat::TPictureCollectionItem& item, const std::string& picture);

// Reads the manifest at `path` and the pictures it names into items, in order.
std::vector<plat::TPictureCollectionItem> LoadManifest(const std::string& path);

// A word as a manifest writes it: unchanged, or in quotes with escapes when it needs them.
std::string Quoted(const std::string& word);
// A file-name-safe form of an item name (letters, digits, '-' and '_'; other bytes become '_').
std::string SafeFileName(const std::string& name);

}  // namespace vellorin::dxg
