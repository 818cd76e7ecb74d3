#include "platform/sdl/x11_event_wait.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <SDL_syswm.h>

#include <cerrno>
#include <cstdint>

namespace plat {

X11EventWait::X11EventWait(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  // SDL loads the X library itself at run time; this takes another reference to the same copy.
  library_ = SDL_LoadObject("libX11.so.6");
  if (!library_) return;
  pending_ = reinterpret_cast<int (*)(void*)>(SDL_LoadFunction(library_, "XPending"));
  auto connection_number = reinterpret_cast<int (*)(void*)>(SDL_LoadFunction(library_, "XConnectionNumber"));
  if (!pending_ || !connection_number) return;
  display_ = info.info.x11.display;
  x_fd_ = connection_number(display_);
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

X11EventWait::~X11EventWait() {
  if (wake_fd_ >= 0) close(wake_fd_);
  if (library_) SDL_UnloadObject(library_);
}

X11EventWait::Result X11EventWait::Wait(int timeout_ms) {
  // Sends what is queued for the server; events that some call since SDL's last poll has already
  // read from the connection (presenting waits for the server and reads them) wait in Xlib, not
  // in the descriptor, so they end the wait at once.
  if (pending_(display_) > 0) return Result::kInput;
  pollfd fds[2] = {{x_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  int ready = poll(fds, 2, timeout_ms < 0 ? -1 : timeout_ms);
  if (ready < 0) return Result::kInput;  // a signal: SDL turns it into an event when it next polls
  if (ready == 0) return Result::kTimedOut;
  if (fds[1].revents & POLLIN) {
    uint64_t count;
    while (read(wake_fd_, &count, sizeof count) < 0 && errno == EINTR) {
    }
    return Result::kWoken;
  }
  return Result::kInput;
}

void X11EventWait::Wake() {
  uint64_t one = 1;
  while (write(wake_fd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

}  // namespace plat
