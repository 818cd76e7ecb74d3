#include "platform/sdl/sdl_backend.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "platform/errors.h"
#include "platform/text.h"

namespace plat {
namespace {

std::string DisplayErrorText() {
  return std::string("Cannot open the display: ") + SDL_GetError() +
         ". Vellorin needs a graphical session (X11 or Wayland); set DISPLAY, or run vellorin-headless for "
         "scripted play.";
}

}  // namespace

SdlBackend::SdlBackend() {
  // Closing a window asks the game (CloseRequested); it never ends the session by itself.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // A puzzle that waits for a key must not keep the screen saver away.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // A click that activates the menu window also counts as a click, as on the original desktop.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Pictures go to the window through the window system's own shared-memory images: exact, cheap,
  // and quick to start. Left to itself SDL would back the window with an OpenGL texture, which on
  // a machine without a graphics card loads a software renderer (0.6 s at start-up, 2.5 ms of
  // processor time per picture). SDL_FRAMEBUFFER_ACCELERATION still overrides.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  // Only drivers that put a picture on a screen: without a session SDL would otherwise fall back to
  // its invisible "offscreen" driver and the game would run unseen. SDL_VIDEODRIVER still overrides.
  // Wayland is only tried inside a session (XDG_RUNTIME_DIR), where it cannot complain about it.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER,
                          std::getenv("XDG_RUNTIME_DIR") ? "x11,wayland,KMSDRM" : "x11,KMSDRM",
                          SDL_HINT_DEFAULT);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) throw EDisplayError(DisplayErrorText());
  wake_event_ = SDL_RegisterEvents(1);
  // A window that lives as long as the backend: on X11 it gives our own wait its connection; with
  // other drivers SDL sleeps in the window system's wait only while some window exists (it polls
  // every millisecond otherwise), so it keeps that wait a real one before the first form and after
  // the last.
  if (wake_event_ != static_cast<uint32_t>(-1)) {
    wait_window_.reset(SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS));
  }
  if (!wait_window_) {
    std::string error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw EDisplayError("Cannot set up the event queue: " + error);
  }
  x11_wait_ = std::make_unique<X11EventWait>(wait_window_.get());
  if (!x11_wait_->Usable()) x11_wait_.reset();
}

SdlBackend::~SdlBackend() {
  choosers_.clear();  // before SDL goes: a chooser's answer may still be on its way
  windows_.clear();
  x11_wait_.reset();
  wait_window_.reset();
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

uint64_t SdlBackend::NowMs() {
  return SDL_GetTicks64();
}

uint64_t SdlBackend::TimeOfDayMs() {
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return ((static_cast<uint64_t>(local.tm_hour) * 60 + static_cast<uint64_t>(local.tm_min)) * 60 +
          static_cast<uint64_t>(local.tm_sec)) *
             1000 +
         static_cast<uint64_t>(ms);
}

SdlBackend::Window* SdlBackend::Find(WindowId id) {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : &it->second;
}

WindowId SdlBackend::IdOf(uint32_t sdl_window_id) const {
  WindowId id = static_cast<WindowId>(sdl_window_id);
  return windows_.count(id) ? id : 0;
}

WindowId SdlBackend::CreateWindow(const std::string& title, int width, int height) {
  SdlWindowPtr window(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       std::max(1, width), std::max(1, height),
                                       SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN));
  if (!window) throw EDisplayError(std::string("Cannot create the window: ") + SDL_GetError());
  WindowId id = static_cast<WindowId>(SDL_GetWindowID(window.get()));
  windows_[id].window = std::move(window);
  return id;
}

void SdlBackend::DestroyWindow(WindowId id) {
  windows_.erase(id);
  // Events already queued for it would name a window that no longer exists.
  std::erase_if(pending_, [id](const InputEvent& ev) { return ev.window == id; });
}

void SdlBackend::ShowWindow(WindowId id, int left, int top) {
  if (Window* w = Find(id)) {
    SDL_SetWindowPosition(w->window.get(), left, top);
    SDL_ShowWindow(w->window.get());
    SDL_RaiseWindow(w->window.get());
  }
}

void SdlBackend::HideWindow(WindowId id) {
  if (Window* w = Find(id)) SDL_HideWindow(w->window.get());
}

void SdlBackend::MoveWindow(WindowId id, int left, int top) {
  if (Window* w = Find(id)) SDL_SetWindowPosition(w->window.get(), left, top);
}

void SdlBackend::FocusWindow(WindowId id) {
  if (Window* w = Find(id)) {
    SDL_RaiseWindow(w->window.get());
    SDL_SetWindowInputFocus(w->window.get());
  }
}

void SdlBackend::Present(WindowId id, const Surface& picture) {
  Window* w = Find(id);
  if (!w || picture.Empty()) return;
  w->last = picture;
  if (!Repaint(*w)) throw EDisplayError(std::string("Cannot draw into the window: ") + SDL_GetError());
}

bool SdlBackend::Repaint(Window& w) {
  if (w.last.Empty()) return true;
  // The window's surface may change between calls (SDL remakes it when it must), so it is asked for
  // every time; it belongs to the window.
  SDL_Surface* screen = SDL_GetWindowSurface(w.window.get());
  SdlSurfacePtr source(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<TColor*>(w.last.Data()), w.last.Width(),
                                                          w.last.Height(), 32, w.last.Width() * 4,
                                                          SDL_PIXELFORMAT_RGB888));
  if (!screen || !source) return false;
  // The picture is copied unscaled to the top-left corner; whatever it does not cover is black.
  if (screen->w > w.last.Width() || screen->h > w.last.Height()) SDL_FillRect(screen, nullptr, 0);
  return SDL_BlitSurface(source.get(), nullptr, screen, nullptr) == 0 &&
         SDL_UpdateWindowSurface(w.window.get()) == 0;
}

void SdlBackend::SetPointerVisible(bool visible) {
  SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

int SdlBackend::ScreenWidth() {
  SDL_Rect bounds{};
  if (SDL_GetDisplayBounds(0, &bounds) != 0) throw EDisplayError(std::string("No screen: ") + SDL_GetError());
  return bounds.w;
}

int SdlBackend::ScreenHeight() {
  SDL_Rect bounds{};
  if (SDL_GetDisplayBounds(0, &bounds) != 0) throw EDisplayError(std::string("No screen: ") + SDL_GetError());
  return bounds.h;
}

void SdlBackend::BeginOpenDialog(const OpenDialogRequest& request, std::function<void(DialogAnswer)> done) {
  std::erase_if(choosers_, [](const auto& chooser) { return chooser->Finished(); });
  // The dialog belongs to the window that has the keyboard (the one that asked for it).
  choosers_.push_back(
      std::make_unique<FileChooser>(request, std::move(done), PortalParentWindow(SDL_GetKeyboardFocus())));
}

std::string SdlBackend::ClipboardText() {
  SdlStringPtr text(SDL_GetClipboardText());
  return text ? Utf8ToCp1252(text.get()) : std::string();
}

void SdlBackend::SetClipboardText(const std::string& text) {
  SDL_SetClipboardText(Cp1252ToUtf8(text).c_str());
}

std::unique_ptr<MidiDevice> SdlBackend::CreateMidiDevice() {
  return MakeFluidSynthMidiDevice();
}

}  // namespace plat
