// The browser: each window is a <canvas> on the page, keys and clicks come from the page's events,
// the file chooser is an <input type=file>, the clipboard is the page's asynchronous clipboard and
// the music plays recordings of the MIDI files. The program runs on the page's one thread; a wait
// for the next event suspends it (Emscripten's ASYNCIFY) and gives the browser back its loop, so an
// idle tab costs nothing. The page side lives in web_backend.js.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/backend.h"

namespace plat {

// The device that plays the recordings (midi_recording.cpp).
std::unique_ptr<MidiDevice> MakeRecordingMidiDevice(class WebBackend& backend);

// The text the page left as the answer of its last asynchronous call.
std::string PageAnswer();

class WebBackend : public Backend {
 public:
  WebBackend();
  ~WebBackend() override;
  WebBackend(const WebBackend&) = delete;
  WebBackend& operator=(const WebBackend&) = delete;

  uint64_t NowMs() override;
  uint64_t TimeOfDayMs() override;
  bool WaitEvent(InputEvent& out, std::optional<uint64_t> deadline) override;
  void Wake() override { woken_ = true; }

  WindowId CreateWindow(const std::string& title, int width, int height) override;
  void DestroyWindow(WindowId id) override;
  // A newly shown window takes the focus, as a desktop gives it.
  void ShowWindow(WindowId id, int left, int top) override;
  // A hidden window that had the focus leaves it nowhere; the toolkit gives it on.
  void HideWindow(WindowId id) override;
  void MoveWindow(WindowId id, int left, int top) override;
  void FocusWindow(WindowId id) override;
  void Present(WindowId id, const Surface& picture) override;
  void SetPointerVisible(bool visible) override;
  int ScreenWidth() override { return screen_width_; }
  int ScreenHeight() override { return screen_height_; }

  void BeginOpenDialog(const OpenDialogRequest& request, std::function<void(DialogAnswer)> done) override;
  std::string ClipboardText() override;
  void SetClipboardText(const std::string& text) override;
  std::unique_ptr<MidiDevice> CreateMidiDevice() override;

  // Keeps the line in the page's VL.trace (the last few hundred), for tests and for a look from the
  // browser's developer tools.
  void Trace(const std::string& line) override;

  // Shows the page that says the game has ended, with a button that starts it again.
  void ShowEnded();

  // For the recording device: `onEnd` runs (from a wait, on the program's thread) when the page
  // reports the end of the recording played under `token`.
  void OnRecordingEnd(int token, std::function<void()> onEnd);
  void ForgetRecording(int token);

 private:
  // One record of the page's queue: an input event, or the page's answer to something we began.
  bool PullFromPage(InputEvent& out);
  void SetFocus(WindowId id);

  bool woken_ = false;
  std::deque<InputEvent> pending_;
  std::map<WindowId, bool> visible_;
  WindowId focus_ = 0;
  WindowId blurred_focus_ = 0;  // had the focus when the page lost it
  WindowId next_window_ = 1;
  int screen_width_ = 0, screen_height_ = 0;
  uint64_t last_yield_ = 0;
  std::function<void(DialogAnswer)> dialog_done_;
  std::map<int, std::function<void()>> recording_ends_;
};

}  // namespace plat
