// The game without a screen, driven by a script on a virtual clock:
//   vellorin-headless [--dir GAMEDIR] [SCRIPT]
//   vellorin-headless --help | --version
// GAMEDIR (default: this program's folder) plays the role of the game folder; the script comes from
// the file SCRIPT or from standard input.
#include <cstdio>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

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

// A script file read through the system's own open (wide paths on Windows).
class FileBuffer : public std::streambuf {
 public:
  explicit FileBuffer(std::FILE* file) : file_(file) {}
  ~FileBuffer() override { std::fclose(file_); }

 protected:
  int_type underflow() override {
    size_t n = std::fread(buffer_, 1, sizeof buffer_, file_);
    if (n == 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + n);
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  std::FILE* file_;
  char buffer_[4096];
};

}  // namespace

int main(int argc, char** argv) {
  // UTF-8 on every system: a folder or script with any name in it works on Windows too.
  const std::vector<std::string> args = plat::sys::ProgramArguments(argc, argv);
  std::string dir;
  std::string scriptPath;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--dir") {
      if (++i >= args.size()) return Usage("--dir needs a folder");
      dir = args[i];
    } else if (args[i] == "--help" || args[i] == "-h") {
      return Usage(nullptr);
    } else if (args[i] == "--version") {
      std::printf("vellorin-headless %s\n", VELLORIN_VERSION);
      return 0;
    } else if (args[i].rfind("--", 0) == 0) {
      return Usage(("unknown option " + args[i]).c_str());
    } else if (scriptPath.empty()) {
      scriptPath = args[i];
    } else {
      return Usage("too many arguments");
    }
  }
  if (!dir.empty()) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // The game takes its folder from the executable's path; pretend the program lives there.
    plat::SetExecutablePathOverride((dir == "/" ? "" : dir) + "/vellorin");
  }
  std::unique_ptr<FileBuffer> buffer;
  if (!scriptPath.empty()) {
    std::string reason;
    std::FILE* f = plat::sys::OpenForReading(scriptPath, reason);
    if (f == nullptr) {
      std::fprintf(stderr, "vellorin-headless: cannot open script \"%s\"\n", scriptPath.c_str());
      return 1;
    }
    buffer = std::make_unique<FileBuffer>(f);
  }
  std::istream file(buffer.get());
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
