// The board's tiles, each 24x24 and opaque.
#pragma once

#include <string>

#include "palette.h"
#include "platform/surface.h"

namespace vellorin::art {

// Dark slate slab with a bevelled edge; variants "" (plain), "pebbles", "cracked".
plat::Surface PaintFloor(const Palette& pal, const std::string& variant);
// Courses of warm sandstone blocks; variants "" (plain), "cracked", "mossy".
plat::Surface PaintWall(const Palette& pal, const std::string& variant);
// A wooden crate with a frame, planks, a diagonal brace and nails, on the floor.
plat::Surface PaintCrate(const Palette& pal);
// The floor with a glowing ring mark where a crate belongs.
plat::Surface PaintAim(const Palette& pal);
// A grey-blue stone block with bevelled edges, a carved groove and four arrows: it can be pushed.
plat::Surface PaintMoveWall(const Palette& pal);

}  // namespace vellorin::art
