// Pictures drawn over a tile with colour-key transparency: the shadow overlays and the frames of
// the player's vanishing. Their background is the palette's "key" colour.
#pragma once

#include "palette.h"
#include "platform/surface.h"

namespace vellorin::art {

// The shadow a solid neighbour casts, by the game's shadow item number:
//   0 the whole left edge, 1 the whole top edge, 2 left and top, 3 the top-left corner only,
//   4 the left edge open at the top, 5 the top edge open at the left.
// Light falls from the upper left; the shadow is a band of dithered dark pixels, densest at the edge.
plat::Surface PaintShadow(const Palette& pal, int item);

// Frame `frame` (0 to 12) of the player vanishing: the figure breaks into sparkles that swirl
// inward and shrink to nothing. `player` is the player sprite, keyed with the same colour.
plat::Surface PaintVanish(const Palette& pal, const plat::Surface& player, int frame);
constexpr int kVanishFrames = 13;

}  // namespace vellorin::art
