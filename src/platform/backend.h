// The edges of the toolkit: events in, pixels out, audio out, the clock. Everything else (the
// message loop, modal showing, idle timers, notices) is written once above this interface; the SDL2
// backend and the headless backend only fill in these calls.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/surface.h"

namespace plat {

using WindowId = int;

// Modifier and mouse-button state of an input event, as the key handlers receive it.
enum ShiftFlag : uint16_t {
  ssShift = 1 << 0,
  ssAlt = 1 << 1,
  ssCtrl = 1 << 2,
  ssLeft = 1 << 3,
  ssRight = 1 << 4,
  ssMiddle = 1 << 5,
};
using TShiftState = uint16_t;

// Windows virtual-key codes of the keys the game and its controls name.
namespace vk {
constexpr uint16_t Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18, Escape = 27,
                   Space = 32, Prior = 33, Next = 34, End = 35, Home = 36, Left = 37, Up = 38, Right = 39,
                   Down = 40, Insert = 45, Delete = 46, F1 = 112;
}

struct InputEvent {
  enum class Kind {
    KeyDown,         // key (virtual-key code), shift, repeat
    Text,            // text: typed characters as one-byte Windows-1252 codes
    MouseDown,       // x, y in client pixels of `window`; button 1 = left
    MouseUp,
    MouseMove,
    FocusGained,     // the window became the active one
    FocusLost,
    Exposed,         // the window's area must be painted again
    SurfacesLost,    // the display's surfaces are gone (a display-mode change)
    CloseRequested,  // the user asked to close the window
    Quit,            // the session ends (end of a script, the system shutting the program)
  };
  Kind kind = Kind::Quit;
  WindowId window = 0;
  uint16_t key = 0;
  TShiftState shift = 0;
  bool repeat = false;
  std::string text;
  int x = 0, y = 0;
  int button = 0;
};

struct OpenDialogRequest {
  std::string initialDir;
  // Filter entries as (description, patterns separated by ';'), the first selected.
  std::vector<std::pair<std::string, std::string>> filters;
};

// Answer of the file chooser: a full path, or nothing when the player cancelled.
using DialogAnswer = std::optional<std::string>;

// Audio out: plays one MIDI file. Implemented with a real synthesizer by the SDL2 backend and with a
// virtual clock by the headless one.
class MidiDevice {
 public:
  virtual ~MidiDevice() = default;
  // Opens the file; raises EMCIDeviceError with the device's error text. Holds no file on failure.
  virtual void Open(const std::string& path) = 0;
  virtual void Close() = 0;
  // Plays the open file from the start and returns at once; `onEnd` runs once when the piece has
  // played to its end (possibly on another thread; the media player hands it to the message loop).
  virtual void Play(std::function<void()> onEnd) = 0;
  virtual bool IsOpen() const = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Monotonic milliseconds; virtual in the headless backend.
  virtual uint64_t NowMs() = 0;
  // Milliseconds since midnight, for seeding the random generator.
  virtual uint64_t TimeOfDayMs() = 0;

  // The next input event. Blocks until one arrives, Wake() is called or the clock reaches `deadline`
  // (no deadline: wait for an event or a wake). Returns false when it returns without an event.
  virtual bool WaitEvent(InputEvent& out, std::optional<uint64_t> deadline) = 0;
  // Interrupts a WaitEvent in progress; safe from any thread.
  virtual void Wake() = 0;

  // Windows: borderless, of a fixed client size, hidden until shown.
  virtual WindowId CreateWindow(const std::string& title, int width, int height) = 0;
  virtual void DestroyWindow(WindowId id) = 0;
  virtual void ShowWindow(WindowId id, int left, int top) = 0;
  virtual void HideWindow(WindowId id) = 0;
  virtual void MoveWindow(WindowId id, int left, int top) = 0;
  // Gives the window the keyboard focus explicitly (window systems may leave it nowhere).
  virtual void FocusWindow(WindowId id) = 0;
  // Copies the picture into the window's client area, waiting for the vertical blank where the
  // screen has one. The headless backend keeps it as the window's last presented picture.
  virtual void Present(WindowId id, const Surface& picture) = 0;
  virtual void SetPointerVisible(bool visible) = 0;
  virtual int ScreenWidth() = 0;
  virtual int ScreenHeight() = 0;

  // Starts the file chooser; `done` receives the answer later, possibly on another thread. Raises
  // plat::Exception with a clear message when no chooser is available.
  virtual void BeginOpenDialog(const OpenDialogRequest& request, std::function<void(DialogAnswer)> done) = 0;

  virtual std::string ClipboardText() = 0;  // Windows-1252 bytes
  virtual void SetClipboardText(const std::string& text) = 0;

  virtual std::unique_ptr<MidiDevice> CreateMidiDevice() = 0;

  // One line of the run's trace ("flip", "restore", "modal: menu", "message: TEXT", "quit"), in UTF-8;
  // the headless backend prints it, the real one ignores it.
  virtual void Trace(const std::string& line) { (void)line; }
};

}  // namespace plat
