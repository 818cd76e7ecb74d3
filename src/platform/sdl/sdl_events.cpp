// Events in: SDL's queue, waited on without polling, turned into the interface's input events.
#include <limits>

#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/virtual_keys.h"
#include "platform/text.h"

namespace plat {

void SdlBackend::Wake() {
  if (x11_wait_) {
    x11_wait_->Wake();
    return;
  }
  // One wake-up in the queue is enough; a wake arriving while one waits adds nothing.
  if (wake_pending_.exchange(true)) return;
  SDL_Event event{};
  event.type = wake_event_;
  if (SDL_PushEvent(&event) < 0) wake_pending_ = false;
}

bool SdlBackend::WaitEvent(InputEvent& out, std::optional<uint64_t> deadline) {
  for (;;) {
    if (!pending_.empty()) {
      out = std::move(pending_.front());
      pending_.pop_front();
      return true;
    }
    SDL_Event event;
    switch (WaitOnce(event, deadline)) {
      case WaitOutcome::kEvent:
        Translate(event);
        break;
      case WaitOutcome::kWoken:
        return false;
      case WaitOutcome::kInput:
        break;
      case WaitOutcome::kNothing:
        if (!deadline || NowMs() >= *deadline) return false;
        break;
    }
  }
}

// Events already queued come before the deadline, as a message queue delivers its messages before
// the idle processing; then the wait lasts only as long as the deadline allows.
SdlBackend::WaitOutcome SdlBackend::WaitOnce(SDL_Event& event, std::optional<uint64_t> deadline) {
  uint64_t now = NowMs();
  uint64_t left = deadline && *deadline > now ? *deadline - now : 0;
  int timeout = deadline ? static_cast<int>(std::min<uint64_t>(left, std::numeric_limits<int>::max())) : -1;
  if (x11_wait_) {
    if (SDL_PollEvent(&event)) return WaitOutcome::kEvent;
    if (timeout == 0) return WaitOutcome::kNothing;
    switch (x11_wait_->Wait(timeout)) {
      case X11EventWait::Result::kWoken:
        return WaitOutcome::kWoken;
      case X11EventWait::Result::kInput:
        return WaitOutcome::kInput;  // the next poll takes it (a signal becomes SDL's quit event)
      case X11EventWait::Result::kTimedOut:
        return WaitOutcome::kNothing;
    }
  }
  int got = timeout < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, timeout);
  if (!got) return WaitOutcome::kNothing;  // the deadline, or SDL's queue failed
  if (event.type == wake_event_) {
    wake_pending_ = false;
    return WaitOutcome::kWoken;
  }
  return WaitOutcome::kEvent;
}

void SdlBackend::Translate(const SDL_Event& event) {
  InputEvent ev;
  switch (event.type) {
    case SDL_KEYDOWN: {
      ev.key = VirtualKeyOf(event.key.keysym.sym, event.key.keysym.scancode);
      if (ev.key == 0) return;
      ev.kind = InputEvent::Kind::KeyDown;
      ev.window = IdOf(event.key.windowID);
      ev.shift = ShiftStateOf(event.key.keysym.mod, SDL_GetMouseState(nullptr, nullptr));
      ev.repeat = event.key.repeat != 0;
      break;
    }
    case SDL_TEXTINPUT:
      ev.text = Utf8ToCp1252(event.text.text);
      if (ev.text.empty()) return;
      ev.kind = InputEvent::Kind::Text;
      ev.window = IdOf(event.text.windowID);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      ev.kind = event.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::MouseDown : InputEvent::Kind::MouseUp;
      ev.window = IdOf(event.button.windowID);
      ev.x = event.button.x;
      ev.y = event.button.y;
      ev.button = event.button.button;
      ev.shift = ShiftStateOf(SDL_GetModState(), SDL_GetMouseState(nullptr, nullptr));
      break;
    case SDL_MOUSEMOTION:
      ev.kind = InputEvent::Kind::MouseMove;
      ev.window = IdOf(event.motion.windowID);
      ev.x = event.motion.x;
      ev.y = event.motion.y;
      ev.shift = ShiftStateOf(SDL_GetModState(), event.motion.state);
      break;
    case SDL_WINDOWEVENT:
      TranslateWindowEvent(event.window);
      return;
    case SDL_QUIT:
      ev.kind = InputEvent::Kind::Quit;
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      // Only renderers report these (we draw through window surfaces, which the display keeps);
      // should one arrive, every window's display restores itself.
      for (const auto& [id, w] : windows_) {
        InputEvent lost;
        lost.kind = InputEvent::Kind::SurfacesLost;
        lost.window = id;
        pending_.push_back(std::move(lost));
      }
      return;
    default:
      return;
  }
  pending_.push_back(std::move(ev));
}

void SdlBackend::TranslateWindowEvent(const SDL_WindowEvent& event) {
  WindowId id = IdOf(event.windowID);
  if (id == 0) return;
  InputEvent ev;
  ev.window = id;
  switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      ev.kind = InputEvent::Kind::FocusGained;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      ev.kind = InputEvent::Kind::FocusLost;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      // The window system keeps no copy of a covered window: put the last picture back at once. A
      // failure here is left to the present that the Exposed event leads to, which reports it.
      Repaint(windows_.at(id));
      ev.kind = InputEvent::Kind::Exposed;
      break;
    case SDL_WINDOWEVENT_CLOSE:
      ev.kind = InputEvent::Kind::CloseRequested;
      break;
    default:
      return;  // SHOWN/HIDDEN (a HIDDEN comes with every first showing), moves, enter/leave
  }
  pending_.push_back(std::move(ev));
}

}  // namespace plat
