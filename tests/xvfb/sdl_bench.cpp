// Figures of the SDL2 backend on the current display (run it under Xvfb with measure.sh):
// the time and processor time of one present of the game's 680x492 picture, and the processor
// time of an idle window waiting with no deadline and with a 100 ms timer deadline.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/sdl/sdl_backend.h"

namespace {

double CpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

double WallMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// Waits in the backend for `seconds`, as the message loop does when nothing is due (or with a
// deadline every `tick_ms`), and returns the share of one core it used.
double IdleCpuShare(plat::SdlBackend& backend, int seconds, int tick_ms) {
  auto start = std::chrono::steady_clock::now();
  double cpu = CpuMs();
  std::thread waker([&backend, seconds] {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    backend.Wake();
  });
  for (;;) {
    plat::InputEvent ev;
    std::optional<uint64_t> deadline;
    if (tick_ms > 0) deadline = backend.NowMs() + static_cast<uint64_t>(tick_ms);
    bool got = backend.WaitEvent(ev, deadline);
    if (!got && WallMs(start) >= seconds * 1000.0 - 1) break;
  }
  waker.join();
  return (CpuMs() - cpu) / WallMs(start) * 100.0;
}

}  // namespace

int main() {
  try {
    auto start_up = std::chrono::steady_clock::now();
    plat::SdlBackend backend;
    std::printf("idle before any window, no deadline, 5 s: %.2f %% of one core\n",
                IdleCpuShare(backend, 5, 0));
    plat::WindowId window = backend.CreateWindow("Vellorin bench", 680, 492);
    backend.ShowWindow(window, 172, 138);
    std::printf("start-up (display and window, less the idle): %.0f ms\n", WallMs(start_up) - 5000);

    plat::Surface frames[2] = {plat::Surface(680, 492, 0x203040), plat::Surface(680, 492, 0x405060)};
    backend.Present(window, frames[0]);
    const int presents = 120;
    double cpu = CpuMs();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < presents; ++i) backend.Present(window, frames[i % 2]);
    double wall = WallMs(start);
    std::printf("present 680x492: %.2f ms each (%.2f ms of processor time), %.1f per second\n",
                wall / presents, (CpuMs() - cpu) / presents, presents * 1000.0 / wall);

    std::printf("idle, no deadline, 10 s: %.2f %% of one core\n", IdleCpuShare(backend, 10, 0));
    std::printf("idle, 100 ms deadlines, 10 s: %.2f %% of one core\n", IdleCpuShare(backend, 10, 100));
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
