// The game's four image sets, as assets/art/sets.txt lists them:
//
//   set NAME opaque|transparent     starts the set written to NAME.dxg
//   ITEM PAINTER [WORDS...]         one item, in order: its name and how it is painted
//
// Painters: floor [pebbles|cracked], wall [cracked|mossy], crate, aim, move-wall, fill COLOUR,
// pixmap FILE, shadow 0-5, vanish 0-12 PLAYER-PIXMAP. Files are relative to the assets folder.
// Items of a transparent set are keyed with the palette's "key" colour; opaque ones are not keyed.
#pragma once

#include <string>
#include <vector>

#include "palette.h"
#include "platform/image_list.h"

namespace vellorin::art {

struct ImageSet {
  std::string name;  // the file is NAME.dxg
  std::vector<plat::TPictureCollectionItem> items;
};

// Reads the list and paints every item; raises plat::Exception naming the list's line on an error.
std::vector<ImageSet> PaintImageSets(const std::string& assets_dir);

// Writes each set as STAGE/NAME/manifest.txt with one PNG per item, for vellorin-dxg to pack.
void WriteStage(const std::vector<ImageSet>& sets, const std::string& stage_dir);

}  // namespace vellorin::art
