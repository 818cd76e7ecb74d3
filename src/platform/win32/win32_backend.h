// The real desktop on Windows, through the Win32 API alone: borderless popup windows painted from
// their last picture, keys and mouse from the message queue, the loop asleep in
// MsgWaitForMultipleObjectsEx, the common file dialog, the clipboard and the MCI sequencer. One
// instance per program, created and used on the main thread; only Wake() may be called from others.
#pragma once

#include "platform/win32/windows_api.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/backend.h"

namespace plat {

class Win32Backend : public Backend {
 public:
  // Registers the window class; raises EDisplayError when Windows refuses.
  Win32Backend();
  ~Win32Backend() override;
  Win32Backend(const Win32Backend&) = delete;
  Win32Backend& operator=(const Win32Backend&) = delete;

  uint64_t NowMs() override;
  uint64_t TimeOfDayMs() override;
  bool WaitEvent(InputEvent& out, std::optional<uint64_t> deadline) override;
  void Wake() override;

  WindowId CreateWindow(const std::string& title, int width, int height) override;
  void DestroyWindow(WindowId id) override;
  void ShowWindow(WindowId id, int left, int top) override;
  void HideWindow(WindowId id) override;
  void MoveWindow(WindowId id, int left, int top) override;
  void FocusWindow(WindowId id) override;
  void Present(WindowId id, const Surface& picture) override;
  void SetPointerVisible(bool visible) override;
  int ScreenWidth() override;
  int ScreenHeight() override;

  // Shows GetOpenFileNameW at once (modal, as Windows' own dialogs are) and hands over its answer.
  void BeginOpenDialog(const OpenDialogRequest& request, std::function<void(DialogAnswer)> done) override;
  std::string ClipboardText() override;
  void SetClipboardText(const std::string& text) override;
  std::unique_ptr<MidiDevice> CreateMidiDevice() override;

  // The hidden window that receives the sequencer's notices.
  HWND MessageWindow() const { return message_window_; }

 private:
  struct Window {
    HWND hwnd = nullptr;
    Surface last;  // the last picture presented, for WM_PAINT
  };

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK MessageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  // Turns one message for a game window into events; false when Windows should handle it.
  bool Translate(WindowId id, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
  void Paint(const Window& w, HDC dc);
  Window* Find(WindowId id);
  void Push(InputEvent::Kind kind, WindowId id);
  void AllWindowsLost();

  HINSTANCE instance_ = nullptr;
  HANDLE wake_event_ = nullptr;
  HWND message_window_ = nullptr;
  bool session_notices_ = false;
  bool pointer_visible_ = true;
  WindowId next_id_ = 1;
  std::map<WindowId, Window> windows_;
  std::deque<InputEvent> pending_;
};

// The MCI sequencer (midi_mci.cpp).
std::unique_ptr<MidiDevice> MakeMciMidiDevice(HWND notify_window);
// Hands an MM_MCINOTIFY message to the device that asked for it.
void DeliverMciNotify(WPARAM flags, LPARAM device_id);

}  // namespace plat
