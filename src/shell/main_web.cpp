// The game in a browser tab. The page preloads the game folder (levels/ and data/) at the root of
// the in-memory file system; the program pretends to live there.
#include <cstdio>
#include <exception>

#include "menu/menu_access.h"
#include "platform/application.h"
#include "platform/rtl.h"
#include "platform/web/web_backend.h"
#include "shell/main_form.h"

int main() {
  plat::SetExecutablePathOverride("/vellorin");
  plat::WebBackend backend;
  {
    plat::TApplication app(backend);
    app.Initialize();
    app.Title = "Vellorin";
    app.CreateForm<vellorin::TMainForm>();
    vellorin::CreateMenuWindow(app);
    app.Run();
  }
  backend.ShowEnded();
  return 0;
}
