// The headless backend's input: a script of commands, one a line, run by whichever message loop is
// waiting for an event. `#` at the start of a line or after a blank starts a comment.
//
//   key NAME [shift] [ctrl] [alt]   a key press to the focused window (letters and digits also type)
//   hold NAME MS                    a held key: repeats after 500 ms, then every 33 ms, for MS ms
//   wait MS                         the clock moves MS ms; timers and scheduled work run on the way
//   click X Y                       left button pressed and released at client pixel X,Y
//   type TEXT                       typed text; \xNN is a byte, \\ a backslash
//   dialog PATH | dialog cancel     the answer for the next open dialog
//   ok                              presses OK on the open message box
//   activate | deactivate           the application gains / loses the focus
//   lose-surfaces                   the display's surfaces are lost (restored at the next flip)
//   state                           prints the program's state report
//   shot FILE [menu|message]        the last picture of the game (or menu, or top message box)
//                                   window as PNG
//   quit                            terminates the application
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>

#include "platform/backend.h"

namespace plat {

class HeadlessBackend;

// The virtual-key code of a script key name (Left, Return, A, 7, F5, vk:65, ...); nothing for an
// unknown name.
std::optional<uint16_t> ParseKeyName(const std::string& name);
// The bytes of a `type` text: \xNN is the byte NN (two hex digits), \\ a backslash; any other
// backslash stays as it is.
std::string DecodeTypedText(const std::string& text);

class ScriptRunner {
 public:
  ScriptRunner(HeadlessBackend& backend, std::istream& script) : backend_(backend), script_(script) {}

  // Reads and runs the next command; false when the script has ended.
  bool RunNextLine();
  // Runs one command line (comments and blank lines do nothing).
  void Execute(const std::string& line);

  // The time a command in progress (`wait`, `hold`) wants the clock to reach next, if any.
  std::optional<uint64_t> NextTime() const;
  // The clock has reached NextTime(): produces what is due then (a key repeat) and moves on.
  void TimeReached(uint64_t now);

 private:
  struct Hold {
    uint16_t key = 0;
    std::string text;
    uint64_t end = 0;
    uint64_t next_repeat = 0;
  };

  // A key press (and the character it types) to the focused window.
  void PressKey(uint16_t key, TShiftState shift, const std::string& text, bool repeat);
  // The focused window when it is visible, else 0.
  WindowId Target() const;

  HeadlessBackend& backend_;
  std::istream& script_;
  std::optional<uint64_t> wait_until_;
  std::optional<Hold> hold_;
};

}  // namespace plat
