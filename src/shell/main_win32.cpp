// The game in a real window on Windows.
#include <exception>
#include <memory>

#include "menu/menu_access.h"
#include "platform/application.h"
#include "platform/errors.h"
#include "platform/win32/win32_start.h"
#include "shell/main_form.h"

// Creates the Win32 backend before the application and its two windows, then enters Run. A backend
// failure ends the program with exit code 1.
int main() {
  // Declared before app, so it is destroyed after the application built on it.
  std::unique_ptr<plat::Backend> backend;
  try {
    backend = plat::CreateWin32Backend();
  } catch (const std::exception& e) {
    plat::ShowStartupError(std::string("vellorin: ") + e.what());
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
