#include "platform/sdl/virtual_keys.h"

#include <cstddef>
#include <utility>

namespace plat {
namespace {

// The code a table gives `from`, or 0.
template <class From, size_t N>
uint16_t Lookup(const std::pair<From, uint16_t> (&table)[N], From from) {
  for (const auto& [key, vk] : table) {
    if (key == from) return vk;
  }
  return 0;
}

// Keys that type a punctuation character: the code of the key whose US-layout character it is.
constexpr std::pair<SDL_Keycode, uint16_t> kOemCharacters[] = {
    {';', 186}, {'=', 187}, {',', 188},  {'-', 189}, {'.', 190}, {'/', 191},
    {'`', 192}, {'[', 219}, {'\\', 220}, {']', 221}, {'\'', 222}};

// Keys whose identity is the keycode: control characters, navigation, the keypad, modifiers and
// function keys. With Num Lock off the keypad reports the navigation keycodes, as Windows does.
// clang-format off
constexpr std::pair<SDL_Keycode, uint16_t> kKeycodes[] = {
    {SDLK_BACKSPACE, 8}, {SDLK_TAB, 9}, {SDLK_CLEAR, 12}, {SDLK_RETURN, 13}, {SDLK_RETURN2, 13},
    {SDLK_KP_ENTER, 13}, {SDLK_ESCAPE, 27}, {SDLK_SPACE, 32}, {SDLK_DELETE, 46},
    {SDLK_LSHIFT, 16}, {SDLK_RSHIFT, 16}, {SDLK_LCTRL, 17}, {SDLK_RCTRL, 17},
    {SDLK_LALT, 18}, {SDLK_RALT, 18}, {SDLK_MODE, 18},
    {SDLK_PAUSE, 19}, {SDLK_CAPSLOCK, 20}, {SDLK_NUMLOCKCLEAR, 144}, {SDLK_SCROLLLOCK, 145},
    {SDLK_PAGEUP, 33}, {SDLK_PAGEDOWN, 34}, {SDLK_END, 35}, {SDLK_HOME, 36},
    {SDLK_LEFT, 37}, {SDLK_UP, 38}, {SDLK_RIGHT, 39}, {SDLK_DOWN, 40},
    {SDLK_SELECT, 41}, {SDLK_EXECUTE, 43}, {SDLK_PRINTSCREEN, 44}, {SDLK_INSERT, 45}, {SDLK_HELP, 47},
    {SDLK_LGUI, 91}, {SDLK_RGUI, 92}, {SDLK_APPLICATION, 93}, {SDLK_SLEEP, 95},
    {SDLK_KP_0, 96}, {SDLK_KP_MULTIPLY, 106}, {SDLK_KP_PLUS, 107}, {SDLK_KP_MINUS, 109},
    {SDLK_KP_PERIOD, 110}, {SDLK_KP_DECIMAL, 110}, {SDLK_KP_DIVIDE, 111},
    {SDLK_AC_BACK, 166}, {SDLK_AC_FORWARD, 167}, {SDLK_AC_REFRESH, 168}, {SDLK_AC_STOP, 169},
    {SDLK_AC_SEARCH, 170}, {SDLK_AC_BOOKMARKS, 171}, {SDLK_AC_HOME, 172},
    {SDLK_MUTE, 173}, {SDLK_AUDIOMUTE, 173}, {SDLK_VOLUMEDOWN, 174}, {SDLK_VOLUMEUP, 175},
    {SDLK_AUDIONEXT, 176}, {SDLK_AUDIOPREV, 177}, {SDLK_AUDIOSTOP, 178}, {SDLK_AUDIOPLAY, 179},
    {SDLK_MAIL, 180}, {SDLK_MEDIASELECT, 181}, {SDLK_CALCULATOR, 183}};
// clang-format on

uint16_t VirtualKeyOfKeycode(SDL_Keycode sym) {
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return static_cast<uint16_t>(112 + (sym - SDLK_F1));
  if (sym >= SDLK_F13 && sym <= SDLK_F24) return static_cast<uint16_t>(124 + (sym - SDLK_F13));
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return static_cast<uint16_t>(97 + (sym - SDLK_KP_1));
  return Lookup(kKeycodes, sym);
}

// Keys known only by position (a layout whose letters are not Latin, or whose punctuation keys type
// characters of their own): the code of the US-layout key at that position.
constexpr std::pair<SDL_Scancode, uint16_t> kPositions[] = {
    {SDL_SCANCODE_SEMICOLON, 186},     {SDL_SCANCODE_EQUALS, 187},       {SDL_SCANCODE_COMMA, 188},
    {SDL_SCANCODE_MINUS, 189},         {SDL_SCANCODE_PERIOD, 190},       {SDL_SCANCODE_SLASH, 191},
    {SDL_SCANCODE_GRAVE, 192},         {SDL_SCANCODE_LEFTBRACKET, 219},  {SDL_SCANCODE_BACKSLASH, 220},
    {SDL_SCANCODE_NONUSHASH, 220},     {SDL_SCANCODE_RIGHTBRACKET, 221}, {SDL_SCANCODE_APOSTROPHE, 222},
    {SDL_SCANCODE_NONUSBACKSLASH, 226}};

uint16_t VirtualKeyOfPosition(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return static_cast<uint16_t>('A' + (scancode - SDL_SCANCODE_A));
  }
  return Lookup(kPositions, scancode);
}

}  // namespace

uint16_t VirtualKeyOf(SDL_Keycode sym, SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
    return static_cast<uint16_t>('1' + (scancode - SDL_SCANCODE_1));
  }
  if (scancode == SDL_SCANCODE_0) return '0';
  if (sym >= 'a' && sym <= 'z') return static_cast<uint16_t>(sym - 'a' + 'A');
  if (sym >= 'A' && sym <= 'Z') return static_cast<uint16_t>(sym);
  if (uint16_t oem = Lookup(kOemCharacters, sym)) return oem;
  if (uint16_t key = VirtualKeyOfKeycode(sym)) return key;
  return VirtualKeyOfPosition(scancode);
}

TShiftState ShiftStateOf(uint16_t modifiers, uint32_t buttons) {
  TShiftState shift = 0;
  if (modifiers & KMOD_SHIFT) shift |= ssShift;
  if (modifiers & KMOD_CTRL) shift |= ssCtrl;
  if (modifiers & KMOD_ALT) shift |= ssAlt;
  if (buttons & SDL_BUTTON_LMASK) shift |= ssLeft;
  if (buttons & SDL_BUTTON_RMASK) shift |= ssRight;
  if (buttons & SDL_BUTTON_MMASK) shift |= ssMiddle;
  return shift;
}

}  // namespace plat
