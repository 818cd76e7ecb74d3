// The edit box on its own: keys with modifiers, typed bytes, clicks and drags, the clipboard and
// painting, in any order. Its caret and selection always stay inside the text.
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "platform/application.h"
#include "platform/edit.h"
#include "platform/forms.h"
#include "platform/headless/headless_backend.h"

// The script stays empty and Run is not called: each event goes straight to the edit box, and the
// backend supplies only the clipboard and the clock.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly sixteen keys, so the mask 15 below reaches each one and never indexes past the end.
  static const uint16_t kKeys[] = {plat::vk::Back,  plat::vk::Delete, plat::vk::Left,  plat::vk::Right,
                                   plat::vk::Home,  plat::vk::End,    plat::vk::Insert, plat::vk::Return,
                                   plat::vk::Escape, plat::vk::Tab,   'A', 'C', 'V', 'X', 'Z', plat::vk::Space};
  std::istringstream script;
  std::ostringstream trace;
  plat::HeadlessBackend backend(script, trace);
  plat::TApplication app(backend);
  plat::TForm form(app, 200, 40);
  plat::TEdit edit(form, plat::Rect{20, 10, 137, 21});
  plat::Surface client(form.Width(), form.Height());

  fuzz::Input in(data, size);
  while (!in.AtEnd()) {
    const uint8_t op = in.Byte();
    // The high four bits of op carry the modifiers, the low three pick the action.
    const plat::TShiftState shift = static_cast<plat::TShiftState>((op >> 4) & (plat::ssShift | plat::ssAlt | plat::ssCtrl));
    switch (op & 7) {
      case 0:
      case 1: {
        uint16_t key = kKeys[in.Byte() & 15];
        edit.KeyDown(key, shift);
        break;
      }
      case 2:
        edit.TextInput(in.Bytes(in.Byte() & 31));
        break;
      case 3: {
        // x runs from -68 to 187, so presses and drags with negative coordinates occur too.
        int x = static_cast<int8_t>(in.Byte()) + 60, y = in.Byte() & 31;
        edit.MouseDown(x, y, 1, shift);
        edit.MouseMove(x + static_cast<int8_t>(in.Byte()), y, shift | plat::ssLeft);
        edit.MouseUp(x, y, 1, shift);
        break;
      }
      case 4:
        backend.SetClipboardText(in.Bytes(in.Byte()));
        break;
      case 5:
        // Both values range from -128 to 127, so negative ones reach SetSel as well.
        edit.SetSel(static_cast<int8_t>(in.Byte()), static_cast<int8_t>(in.Byte()));
        break;
      case 6:
        // Bit 3 lies outside the action mask, so it is free to choose between gaining and losing
        // focus.
        edit.FocusChanged((op & 8) != 0);
        backend.AdvanceClock(in.Byte() * 4);
        break;
      case 7:
        edit.Paint(client);
        break;
    }
    // Tested after each action, so a trap points at the one that broke the bounds. The caret may
    // equal length, just behind the last character.
    const int length = static_cast<int>(edit.Text().size());
    if (edit.CaretPos() < 0 || edit.CaretPos() > length || edit.SelStart() < 0 ||
        edit.SelStart() + edit.SelLength() > length || edit.SelLength() < 0) {
      __builtin_trap();
    }
  }
  edit.Paint(client);
  return 0;
}
