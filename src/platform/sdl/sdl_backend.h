// The real desktop: SDL2 windows, keyboard and mouse, the clipboard, the desktop's file chooser and the
// FluidSynth MIDI device. One instance per program, created and used on the main thread; only Wake()
// may be called from other threads.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/sdl/file_chooser.h"
#include "platform/sdl/sdl_handles.h"
#include "platform/sdl/x11_event_wait.h"

namespace plat {

// The FluidSynth MIDI device (midi_fluidsynth.cpp). There is deliberately no weak stand-in: from a
// static library the linker keeps the first definition it comes across, which was the stand-in.
std::unique_ptr<MidiDevice> MakeFluidSynthMidiDevice();

// The window as the desktop portal names a dialog's parent ("x11:1c00007"); empty where it has no
// such name (Wayland, the offscreen driver).
std::string PortalParentWindow(SDL_Window* window);

class SdlBackend : public Backend {
 public:
  // Opens the display; raises EDisplayError with a message for the player when there is none.
  SdlBackend();
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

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

  void BeginOpenDialog(const OpenDialogRequest& request, std::function<void(DialogAnswer)> done) override;
  std::string ClipboardText() override;
  void SetClipboardText(const std::string& text) override;
  std::unique_ptr<MidiDevice> CreateMidiDevice() override;

 private:
  // A window and the last picture presented in it, for repaints.
  struct Window {
    SdlWindowPtr window;
    Surface last;
  };

  Window* Find(WindowId id);
  WindowId IdOf(uint32_t sdl_window_id) const;
  // One pass of the wait, ours on X11 and SDL's own elsewhere: an SDL event, a wake-up, input to
  // poll for, or nothing (the deadline came).
  enum class WaitOutcome { kEvent, kWoken, kInput, kNothing };
  WaitOutcome WaitOnce(SDL_Event& event, std::optional<uint64_t> deadline);
  // Copies the last picture to the window again; false (with SDL's error) when it could not.
  bool Repaint(Window& w);
  // Turns one SDL event into the events of the interface (none, one, or one per window).
  void Translate(const SDL_Event& event);
  void TranslateWindowEvent(const SDL_WindowEvent& event);

  uint32_t wake_event_ = 0;
  SdlWindowPtr wait_window_;
  std::unique_ptr<X11EventWait> x11_wait_;  // the wait on X11; SDL's own elsewhere
  std::atomic<bool> wake_pending_ = false;  // SDL's wait: a wake-up event is already queued
  std::map<WindowId, Window> windows_;
  std::deque<InputEvent> pending_;
  std::vector<std::unique_ptr<FileChooser>> choosers_;
};

}  // namespace plat
