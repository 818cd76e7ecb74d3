// The wait for input on X11, done here instead of in SDL. SDL 2.26 wakes its own wait by sending an
// event to its newest window over a second connection, and it sends one for every event it queues
// while waiting. A busy server may handle such a send after the program has destroyed that window
// (the requests travel on different connections), and the BadWindow error that follows ends the
// process through Xlib's default handler. Waiting on the connection's descriptor ourselves, with an
// eventfd for wake-ups, means SDL never sends them: it is only ever asked to poll.
#pragma once

#include <SDL.h>

namespace plat {

class X11EventWait {
 public:
  // Prepares the wait on the X connection of `window`; Usable() tells whether it is an X11 window
  // and everything needed was found.
  explicit X11EventWait(SDL_Window* window);
  ~X11EventWait();
  X11EventWait(const X11EventWait&) = delete;
  X11EventWait& operator=(const X11EventWait&) = delete;

  bool Usable() const { return wake_fd_ >= 0 && x_fd_ >= 0 && pending_ != nullptr; }

  enum class Result { kInput, kWoken, kTimedOut };
  // Sends what the program has queued for the server, then sleeps until the connection has input
  // (events already read and waiting in Xlib count), a signal arrives, Wake() is called, or
  // `timeout_ms` passes (negative: no limit). A wake-up is consumed by the wait that reports it;
  // one given while nobody waits ends the next wait.
  Result Wait(int timeout_ms);
  // Safe from any thread.
  void Wake();

 private:
  void* library_ = nullptr;
  int (*pending_)(void* display) = nullptr;
  void* display_ = nullptr;
  int x_fd_ = -1;
  int wake_fd_ = -1;
};

}  // namespace plat
