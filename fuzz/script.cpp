// The whole game on the headless backend, driven by a fuzzed script. The game folder is a copy, made
// once per process in the harness's scratch folder, of VELLORIN_FUZZ_GAME (default: the release
// build's game folder). Paths the script names (`shot`, `dialog`) are confined to the scratch folder,
// and each `wait` or `hold` is cut to ten virtual seconds, so an input costs bounded time.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "menu/menu_access.h"
#include "platform/application.h"
#include "platform/headless/headless_backend.h"
#include "platform/rtl.h"
#include "shell/main_form.h"
#include "shell/state_report.h"

#ifndef VELLORIN_FUZZ_DEFAULT_GAME
#define VELLORIN_FUZZ_DEFAULT_GAME ""
#endif

namespace {

namespace fs = std::filesystem;

constexpr unsigned long kLongestWaitMs = 10'000;

// A file name of the scratch folder's game made from whatever the script wrote: its last part, with
// only letters, digits, '.', '-' and '_' kept.
std::string Confined(const std::string& path, const char* folder) {
  std::string name = path.substr(path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1);
  std::string safe;
  for (char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_') safe += c;
  }
  if (safe.empty() || safe == "." || safe == "..") safe = "none";
  return fuzz::ScratchDir() + "/game/" + folder + "/" + safe;
}

// The script as the game will read it: paths confined and long waits cut.
std::string Confine(const std::string& text) {
  std::istringstream in(text);
  std::ostringstream out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string cmd;
    words >> cmd;
    if (cmd == "shot") {
      std::string file, menu;
      words >> file >> menu;
      out << "shot " << fuzz::ScratchDir() << "/shot.png" << (menu.empty() ? "" : " " + menu) << '\n';
    } else if (cmd == "dialog") {
      std::string path;
      words >> path;
      out << "dialog " << (path == "cancel" ? path : Confined(path, path.size() % 2 ? "levels" : "data")) << '\n';
    } else if (cmd == "wait" || cmd == "hold") {
      std::string a, b;
      words >> a >> b;
      std::string& ms = cmd == "wait" ? a : b;
      if (ms.size() > 5 || (!ms.empty() && std::strtoul(ms.c_str(), nullptr, 10) > kLongestWaitMs)) ms = "10000";
      out << cmd << ' ' << a << (b.empty() ? "" : " " + b) << '\n';
    } else {
      out << line << '\n';
    }
  }
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* env = std::getenv("VELLORIN_FUZZ_GAME");
  const fs::path source = env != nullptr && *env != '\0' ? env : VELLORIN_FUZZ_DEFAULT_GAME;
  if (!fs::is_regular_file(source / "data" / "Tiles1.dxg")) {
    std::fprintf(stderr, "fuzz-script: no game folder at \"%s\" (set VELLORIN_FUZZ_GAME)\n", source.c_str());
    std::exit(1);
  }
  const fs::path game = fs::path(fuzz::ScratchDir()) / "game";
  fs::create_directories(game);
  fs::copy(source / "levels", game / "levels", fs::copy_options::recursive);
  fs::copy(source / "data", game / "data", fs::copy_options::recursive);
  plat::SetExecutablePathOverride((game / "vellorin").string());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream script(Confine(std::string(reinterpret_cast<const char*>(data), size)));
  std::ostringstream trace;
  plat::HeadlessBackend backend(script, trace);
  plat::TApplication app(backend);
  app.Initialize();
  app.Title = "Vellorin";
  backend.SetStateReporter([&](std::ostream& out) {
    if (vellorin::MainForm != nullptr) vellorin::ReportState(*vellorin::MainForm, app, out);
  });
  app.CreateForm<vellorin::TMainForm>();
  vellorin::CreateMenuWindow(app);
  app.Run();
  return 0;
}
