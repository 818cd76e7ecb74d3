// A backend without a screen: a virtual clock that moves only when the script says so, input from a
// script (see script_runner.h), windows that keep their last presented picture, and a trace of the
// run ("flip", "restore", "modal: menu", "message: TEXT", "quit") printed line by line.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "platform/backend.h"
#include "platform/headless/script_runner.h"

namespace plat {

class HeadlessBackend : public Backend {
 public:
  static constexpr int kScreenWidth = 1024;
  static constexpr int kScreenHeight = 768;

  // Reads commands from `script` as the program's loops wait for events and prints to `out`. Both
  // streams must outlive the backend.
  HeadlessBackend(std::istream& script, std::ostream& out);
  ~HeadlessBackend() override;
  HeadlessBackend(const HeadlessBackend&) = delete;
  HeadlessBackend& operator=(const HeadlessBackend&) = delete;

  // What the `state` command prints; the program installs it.
  void SetStateReporter(std::function<void(std::ostream&)> reporter) { reporter_ = std::move(reporter); }
  void SetScreenSize(int width, int height);
  // The time of day (ms since midnight) at virtual time 0; the clock's time of day moves with it.
  void SetTimeOfDayOrigin(uint64_t ms) { time_of_day_origin_ = ms; }

  uint64_t NowMs() override { return now_; }
  uint64_t TimeOfDayMs() override { return (time_of_day_origin_ + now_) % 86'400'000; }
  // Returns queued events first; otherwise runs script lines until one makes an event, reaching the
  // deadline (time moves to it) or the script's end (then a Quit event).
  bool WaitEvent(InputEvent& out, std::optional<uint64_t> deadline) override;
  // The next WaitEvent returns at once. A script line being read (a pipe that has nothing yet) is not
  // interrupted: work for this backend comes on the virtual clock (Schedule), not from threads.
  void Wake() override { woken_ = true; }

  WindowId CreateWindow(const std::string& title, int width, int height) override;
  void DestroyWindow(WindowId id) override;
  // A newly shown window takes the focus, as SDL gives it.
  void ShowWindow(WindowId id, int left, int top) override;
  // A hidden window that had the focus leaves it nowhere, as X does.
  void HideWindow(WindowId id) override;
  void MoveWindow(WindowId id, int left, int top) override;
  void FocusWindow(WindowId id) override;
  void Present(WindowId id, const Surface& picture) override;
  void SetPointerVisible(bool visible) override { pointer_visible_ = visible; }
  int ScreenWidth() override { return screen_width_; }
  int ScreenHeight() override { return screen_height_; }

  // Answers with the first answer the script queued (`dialog`), or cancels with `ignored: dialog`.
  void BeginOpenDialog(const OpenDialogRequest& request, std::function<void(DialogAnswer)> done) override;
  std::string ClipboardText() override { return clipboard_; }
  void SetClipboardText(const std::string& text) override { clipboard_ = text; }
  // The virtual-clock device when an application exists; otherwise one that cannot open.
  std::unique_ptr<MidiDevice> CreateMidiDevice() override;

  void Trace(const std::string& line) override { Print(line); }

  // ---- For the script runner and for tests ----
  void PushEvent(InputEvent ev) { events_.push_back(std::move(ev)); }
  // Moves the virtual clock forward at once (a test's slow handler).
  void AdvanceClock(uint64_t ms) { now_ += ms; }
  // The window with the keyboard focus (0: none), and the one that had it last.
  WindowId FocusedWindow() const { return focus_; }
  WindowId LastFocusedWindow() const { return last_focus_; }
  bool IsVisible(WindowId id) const;
  // Where the window was last shown or moved; {0, 0} for an unknown window.
  std::pair<int, int> WindowPosition(WindowId id) const;
  bool PointerVisible() const { return pointer_visible_; }
  // The last picture presented in the window; nullptr when none was.
  const Surface* LastPresented(WindowId id) const;
  // The request of the last open dialog.
  const OpenDialogRequest& LastDialogRequest() const { return last_dialog_; }
  void QueueDialogAnswer(DialogAnswer answer) { dialog_answers_.push_back(std::move(answer)); }
  // Gives the focus to `id` (0: to none), queueing FocusLost / FocusGained as a window system does.
  void SetFocus(WindowId id);
  // One line of output, flushed at once.
  void Print(const std::string& line);
  void ReportState();

 private:
  struct Window {
    std::string title;
    int width = 0, height = 0;
    int left = 0, top = 0;
    bool visible = false;
    std::optional<Surface> last;
  };

  std::ostream& out_;
  ScriptRunner runner_;
  std::function<void(std::ostream&)> reporter_;
  uint64_t now_ = 0;
  uint64_t time_of_day_origin_ = 0;
  std::atomic<bool> woken_ = false;
  std::deque<InputEvent> events_;
  bool script_ended_ = false;
  bool quit_sent_ = false;

  std::map<WindowId, Window> windows_;
  WindowId next_window_ = 1;
  WindowId focus_ = 0;
  WindowId last_focus_ = 0;
  bool pointer_visible_ = true;
  int screen_width_ = kScreenWidth;
  int screen_height_ = kScreenHeight;
  std::deque<DialogAnswer> dialog_answers_;
  OpenDialogRequest last_dialog_;
  std::string clipboard_;
};

}  // namespace plat
