// SDL's key identities turned into the Windows virtual-key codes and shift state the key handlers
// receive. Pure functions: no SDL state is read here, so the tables can be tested without a display.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/backend.h"

namespace plat {

// The virtual-key code of a key, or 0 for a key that has none. Letters follow the layout (the key
// that types "a" is 65 whatever its position); digits of the top row follow the position (as on
// layouts whose top row types symbols); the keypad and the rest follow the key itself.
uint16_t VirtualKeyOf(SDL_Keycode sym, SDL_Scancode scancode);

// Shift, Ctrl and Alt of a modifier state, plus the mouse buttons held (an SDL_BUTTON mask).
TShiftState ShiftStateOf(uint16_t modifiers, uint32_t buttons);

}  // namespace plat
