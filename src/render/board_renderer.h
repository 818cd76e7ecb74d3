// Drawing the board: a black fill, then per cell its tile, at most one shadow and the player sprite.
#pragma once

#include "core/game_state.h"
#include "platform/image_list.h"
#include "platform/surface.h"

namespace vellorin {

// Draws the whole board onto `surface`; with no surface (the display cannot draw) nothing is drawn
// but every item is still looked up, so a tile index outside a set raises EListError all the same.
// Drawing stops at the failing cell; the cells before it stay drawn.
void DrawBoardOnto(const TPuzzle& puzzle, const plat::TDXImageList& tiles, const plat::TDXImageList& player,
                   const plat::TDXImageList& shadows, plat::Surface* surface);

// The board as the game window shows it: a 680x492 picture (tools and tests).
plat::Surface RenderBoardPicture(const TPuzzle& puzzle, const plat::TDXImageList& tiles,
                                 const plat::TDXImageList& player, const plat::TDXImageList& shadows);

}  // namespace vellorin
