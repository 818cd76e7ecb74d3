// The game without a screen, driven by a script on a virtual clock:
//   vellorin-headless [--dir GAMEDIR] [SCRIPT]
//   vellorin-headless --help | --version
// GAMEDIR (default: this program's folder) plays the role of the game folder; the script comes from
// the file SCRIPT or from standard input.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "menu/menu_access.h"
#include "platform/application.h"
#include "platform/headless/headless_backend.h"
#include "platform/rtl.h"
#include "platform/sys_files.h"
#include "shell/main_form.h"
#include "shell/state_report.h"

namespace {

// Usage on standard output for --help (exit 0), on standard error with the reason otherwise (exit 2).
int Usage(const char* why) {
  if (why) std::fprintf(stderr, "vellorin-headless: %s\n", why);
  std::fprintf(why ? stderr : stdout,
               "usage: vellorin-headless [--dir GAMEDIR] [SCRIPT]\n"
               "       vellorin-headless --help | --version\n");
  return why ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  std::string scriptPath;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dir") == 0) {
      if (++i >= argc) return Usage("--dir needs a folder");
      dir = argv[i];
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      return Usage(nullptr);
    } else if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("vellorin-headless %s\n", VELLORIN_VERSION);
      return 0;
    } else if (std::strncmp(argv[i], "--", 2) == 0) {
      return Usage((std::string("unknown option ") + argv[i]).c_str());
    } else if (scriptPath.empty()) {
      scriptPath = argv[i];
    } else {
      return Usage("too many arguments");
    }
  }
  if (!dir.empty()) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // The game takes its folder from the executable's path; pretend the program lives there.
    plat::SetExecutablePathOverride((dir == "/" ? "" : dir) + "/vellorin");
  }
  std::ifstream file;
  if (!scriptPath.empty()) {
    file.open(scriptPath);
    if (!file) {
      std::fprintf(stderr, "vellorin-headless: cannot open script \"%s\"\n", scriptPath.c_str());
      return 1;
    }
  }
  std::istream& script = scriptPath.empty() ? std::cin : file;
  plat::sys::UseBinaryStandardStreams();  // the trace is compared byte for byte

  plat::HeadlessBackend backend(script, std::cout);
  plat::TApplication app(backend);
  app.Initialize();
  app.Title = "Vellorin";
  // The reporter comes first, so `state` answers at every moment, inside the message boxes of the
  // game window's creation too (the window object exists from before its creation handler runs).
  backend.SetStateReporter([&](std::ostream& out) {
    if (vellorin::MainForm == nullptr) {
      out << "error: no state report\n";
      return;
    }
    vellorin::ReportState(*vellorin::MainForm, app, out);
  });
  app.CreateForm<vellorin::TMainForm>();
  vellorin::CreateMenuWindow(app);
  app.Run();
  return 0;
}
