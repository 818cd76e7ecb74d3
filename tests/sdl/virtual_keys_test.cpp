#include <gtest/gtest.h>

#include "platform/sdl/virtual_keys.h"

namespace plat {
namespace {

TEST(VirtualKeysTest, KeysMapToWindowsCodes) {
  struct Case {
    const char* what;
    SDL_Keycode sym;
    SDL_Scancode scancode;
    uint16_t vk;
  };
  const Case cases[] = {
      {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, 13},
      {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 13},
      {"Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 27},
      {"Space", SDLK_SPACE, SDL_SCANCODE_SPACE, 32},
      {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, 37},
      {"Up", SDLK_UP, SDL_SCANCODE_UP, 38},
      {"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, 39},
      {"Down", SDLK_DOWN, SDL_SCANCODE_DOWN, 40},
      {"a", SDLK_a, SDL_SCANCODE_A, 65},
      {"z", SDLK_z, SDL_SCANCODE_Z, 90},
      {"AZERTY: the key that types a", SDLK_a, SDL_SCANCODE_Q, 65},
      {"AZERTY: the key that types a comma", SDLK_COMMA, SDL_SCANCODE_M, 188},
      {"Cyrillic letter: by position", 0x444, SDL_SCANCODE_A, 65},
      {"1", SDLK_1, SDL_SCANCODE_1, 49},
      {"0", SDLK_0, SDL_SCANCODE_0, 48},
      {"AZERTY: top-row 1 types &", SDLK_AMPERSAND, SDL_SCANCODE_1, 49},
      {"AZERTY: top-row 6 types -", SDLK_MINUS, SDL_SCANCODE_6, 54},
      {"keypad 0", SDLK_KP_0, SDL_SCANCODE_KP_0, 96},
      {"keypad 9", SDLK_KP_9, SDL_SCANCODE_KP_9, 105},
      {"keypad 4 without Num Lock", SDLK_LEFT, SDL_SCANCODE_KP_4, 37},
      {"F1", SDLK_F1, SDL_SCANCODE_F1, 112},
      {"F12", SDLK_F12, SDL_SCANCODE_F12, 123},
      {"left Shift", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 16},
      {"right Shift", SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, 16},
      {"right Ctrl", SDLK_RCTRL, SDL_SCANCODE_RCTRL, 17},
      {"AltGr", SDLK_RALT, SDL_SCANCODE_RALT, 18},
      {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, 9},
      {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 8},
      {"Delete", SDLK_DELETE, SDL_SCANCODE_DELETE, 46},
      {"Insert", SDLK_INSERT, SDL_SCANCODE_INSERT, 45},
      {"Home", SDLK_HOME, SDL_SCANCODE_HOME, 36},
      {"End", SDLK_END, SDL_SCANCODE_END, 35},
      {"Page Up", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 33},
      {"Page Down", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 34},
      {"semicolon", SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, 186},
      {"backquote", SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, 192},
      {"left bracket", SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, 219},
      {"quote", SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, 222},
      {"German o-umlaut: by position", 0xF6, SDL_SCANCODE_SEMICOLON, 186},
      {"Caps Lock", SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, 20},
      {"Pause", SDLK_PAUSE, SDL_SCANCODE_PAUSE, 19},
      {"left Windows", SDLK_LGUI, SDL_SCANCODE_LGUI, 91},
      {"right Windows", SDLK_RGUI, SDL_SCANCODE_RGUI, 92},
      {"Apps", SDLK_APPLICATION, SDL_SCANCODE_APPLICATION, 93},
      {"keypad *", SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, 106},
      {"keypad +", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 107},
      {"keypad -", SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, 109},
      {"keypad .", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 110},
      {"keypad /", SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, 111},
      {"Num Lock", SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR, 144},
      {"Scroll Lock", SDLK_SCROLLLOCK, SDL_SCANCODE_SCROLLLOCK, 145},
      {"Print Screen", SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, 44},
      {"a key without a code", SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VirtualKeyOf(c.sym, c.scancode), c.vk) << c.what;
  }
}

TEST(VirtualKeysTest, ShiftStateNamesModifiersAndButtons) {
  EXPECT_EQ(ShiftStateOf(KMOD_NONE, 0), 0);
  EXPECT_EQ(ShiftStateOf(KMOD_RSHIFT, 0), ssShift);
  EXPECT_EQ(ShiftStateOf(KMOD_LCTRL | KMOD_RALT, 0), ssCtrl | ssAlt);
  // Lock keys are no modifiers of the game's.
  EXPECT_EQ(ShiftStateOf(KMOD_NUM | KMOD_CAPS, 0), 0);
  EXPECT_EQ(ShiftStateOf(KMOD_NONE, SDL_BUTTON_LMASK | SDL_BUTTON_RMASK), ssLeft | ssRight);
  EXPECT_EQ(ShiftStateOf(KMOD_LSHIFT, SDL_BUTTON_MMASK), ssShift | ssMiddle);
}

}  // namespace
}  // namespace plat
