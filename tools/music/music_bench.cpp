// music-bench: what the background music costs. Plays each of the game's pieces for a while through
// the real synthesizer while the message loop idles, and prints the process's CPU time as a share
// of one core; also the cost with no music and the time an open takes.
//   music-bench [SECONDS_PER_PIECE] [DATA_FOLDER]
// Audio goes to SDL's `dummy` driver (real time, no sound card) unless SDL_AUDIODRIVER says else.
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/application.h"
#include "platform/errors.h"
#include "platform/media_player.h"
#include "platform/sdl/sdl_backend.h"
#include "real_clock_backend.h"

namespace {

double CpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  if (!(seconds > 0) || !std::isfinite(seconds)) seconds = 10.0;  // nan and inf would never end
  std::string data = argc > 2 ? argv[2] : std::string(VELLORIN_GAME_DIR) + "/data";
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);

  music::RealClockBackend backend([] { return plat::MakeFluidSynthMidiDevice(); }, UINT64_MAX / 2);
  plat::TApplication app(backend);
  plat::TMediaPlayer player(app);
  auto idle = [&](double s) {
    uint64_t until = backend.NowMs() + static_cast<uint64_t>(s * 1000);
    app.Schedule(until, [] {});
    app.RunNestedLoop([&] { return backend.NowMs() >= until; });
  };

  double cpu0 = CpuSeconds(), wall0 = WallSeconds();
  idle(seconds / 2);
  std::printf("music: %.1f %% of one core with no music\n",
              100 * (CpuSeconds() - cpu0) / (WallSeconds() - wall0));

  double totalCpu = 0, totalWall = 0;
  for (int n = 1; n <= 5; ++n) {
    std::string file = data + "/Music" + std::to_string(n) + ".mid";
    player.FileName = file;
    double openStart = WallSeconds();
    try {
      player.Open();
    } catch (const plat::Exception& e) {
      std::fprintf(stderr, "music-bench: %s\n", e.what());
      return 1;
    }
    double openMs = (WallSeconds() - openStart) * 1000;
    player.Play();
    cpu0 = CpuSeconds();
    wall0 = WallSeconds();
    idle(seconds);
    double cpu = CpuSeconds() - cpu0, wall = WallSeconds() - wall0;
    totalCpu += cpu;
    totalWall += wall;
    std::printf("music: Music%d.mid: %.1f %% of one core while the game idles (open took %.0f ms%s)\n", n,
                100 * cpu / wall, openMs, n == 1 ? ", with loading the soundfont" : "");
    player.Close();
  }
  std::printf(
      "music: %.1f %% of one core while the game idles (all five pieces, %.0f s each, SDL audio driver %s)\n",
      100 * totalCpu / totalWall, seconds, std::getenv("SDL_AUDIODRIVER"));
  return 0;
}
