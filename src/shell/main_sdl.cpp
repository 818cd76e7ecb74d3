// The game in a real window.
#include <cstdio>
#include <exception>
#include <memory>

#include "menu/menu_access.h"
#include "platform/application.h"
#include "platform/errors.h"
#include "platform/sdl/sdl_backend.h"
#include "shell/main_form.h"

// Creates the SDL backend, then the application, the game window and the menu window, and enters
// Run. If the backend cannot be created, the reason goes to standard error and the exit code is 1.
int main() {
  std::unique_ptr<plat::SdlBackend> backend;
  try {
    backend = std::make_unique<plat::SdlBackend>();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vellorin: %s\n", e.what());
    return 1;
  }
  plat::TApplication app(*backend);
  app.Initialize();
  app.Title = "Vellorin";
  app.CreateForm<vellorin::TMainForm>();
  vellorin::CreateMenuWindow(app);
  app.Run();
  return 0;
}
