// The cost of starting the headless game, as the script fuzzer pays it for every input: whole games
// (start-up, the menu, a few moves, quit) played one after another in one process. Prints games per
// second for a short script and for one that completes a level.
//
//   startup_bench [GAMES] [GAMEDIR]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "menu/menu_access.h"
#include "platform/application.h"
#include "platform/headless/headless_backend.h"
#include "platform/rtl.h"
#include "shell/main_form.h"

#ifndef VELLORIN_GAME_DIR
#define VELLORIN_GAME_DIR ""
#endif

namespace {

void PlayOnce(const std::string& text) {
  std::istringstream script(text);
  std::ostringstream trace;
  plat::HeadlessBackend backend(script, trace);
  plat::TApplication app(backend);
  app.Initialize();
  app.CreateForm<vellorin::TMainForm>();
  vellorin::CreateMenuWindow(app);
  app.Run();
}

}  // namespace

int main(int argc, char** argv) {
  const int games = argc > 1 ? std::atoi(argv[1]) : 200;
  const std::string dir = argc > 2 ? argv[2] : VELLORIN_GAME_DIR;
  plat::SetExecutablePathOverride(dir + "/vellorin");
  const std::pair<const char*, const char*> scripts[] = {
      {"quit at once", "quit\n"},
      {"close the menu, four moves, a wait", "key Escape\nkey Right\nkey Left\nkey Up\nkey Down\nwait 500\n"},
  };
  for (const auto& [name, text] : scripts) {
    PlayOnce(text);  // the first game decodes the image sets and the menu picture
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < games; ++i) PlayOnce(text);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("headless start-up, %s: %.0f games/s (%.2f ms each)\n", name, games / seconds, 1000 * seconds / games);
  }
  return 0;
}
