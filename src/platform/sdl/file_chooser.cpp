#include "platform/sdl/file_chooser.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/errors.h"
#include "platform/sdl/portal_chooser.h"

extern char** environ;

namespace plat {
namespace {

constexpr const char* kNoChooser =
    "No file chooser is available. To load custom levels, install your desktop's file-chooser portal "
    "(xdg-desktop-portal with xdg-desktop-portal-gtk or -kde), zenity or kdialog.";

// "*.vrl;*.vrc" as the chooser wants it: "*.vrl *.vrc".
std::string ChooserPatterns(const std::string& patterns) {
  std::string out;
  for (const std::string& glob : FilterGlobs(patterns)) {
    if (!out.empty()) out += ' ';
    out += glob;
  }
  return out;
}

// The chooser splits a filter at '|'; a bar inside the description would cut it short.
std::string WithoutBars(std::string text) {
  for (char& c : text) {
    if (c == '|') c = '/';
  }
  return text;
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
  }
  return false;
}

// The chooser program to fall back on: kdialog first on KDE, zenity first elsewhere; empty when
// neither is installed.
std::string ChooserProgram() {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  bool kde = desktop != nullptr && std::string(desktop).find("KDE") != std::string::npos;
  for (const char* program : kde ? std::vector{"kdialog", "zenity"} : std::vector{"zenity", "kdialog"}) {
    if (OnPath(program)) return program;
  }
  return {};
}

struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

struct SpawnAttributes {
  posix_spawnattr_t attributes;
  SpawnAttributes() { posix_spawnattr_init(&attributes); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
};

}  // namespace

std::vector<std::string> ZenityArguments(const OpenDialogRequest& request) {
  std::vector<std::string> args = {"zenity", "--file-selection", "--title=Open"};
  if (!request.initialDir.empty()) {
    std::string dir = request.initialDir;
    if (dir.back() != '/') dir += '/';
    args.push_back("--filename=" + dir);
  }
  for (const auto& [description, patterns] : request.filters) {
    args.push_back("--file-filter=" + WithoutBars(description) + " | " + ChooserPatterns(patterns));
  }
  return args;
}

std::vector<std::string> KdialogArguments(const OpenDialogRequest& request) {
  std::string filter;
  for (const auto& [description, patterns] : request.filters) {
    std::string name = description;
    for (char& c : name) {
      if (c == '\n') c = ' ';
    }
    if (!filter.empty()) filter += '\n';
    filter += ChooserPatterns(patterns) + "|" + name;
  }
  std::vector<std::string> args = {"kdialog", "--title", "Open", "--getopenfilename",
                                   request.initialDir.empty() ? "." : request.initialDir};
  if (!filter.empty()) args.push_back(filter);
  return args;
}

FileChooser::FileChooser(const OpenDialogRequest& request, std::function<void(DialogAnswer)> done,
                         const std::string& parent_window)
    : done_(std::move(done)) {
  portal_ = PortalRequest::Open(request, parent_window);
  if (portal_) {
    waiter_ = std::thread([this, request] { WaitForPortal(request); });
    return;
  }
  const int output = StartProgram(request);
  waiter_ = std::thread([this, output] { WaitForAnswer(output); });
}

int FileChooser::StartProgram(const OpenDialogRequest& request) {
  std::string program = ChooserProgram();
  if (program.empty()) throw Exception(kNoChooser);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    throw Exception(std::string("Cannot start the file chooser: ") + strerror(errno));
  FileActions file_actions;
  posix_spawn_file_actions_adddup2(&file_actions.actions, fds[1], STDOUT_FILENO);

  std::vector<std::string> args = program == "kdialog" ? KdialogArguments(request) : ZenityArguments(request);
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // A process group of its own, so that ending the chooser also ends any helper it started (which
  // would otherwise keep the pipe open).
  SpawnAttributes spawn_attributes;
  posix_spawnattr_setflags(&spawn_attributes.attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&spawn_attributes.attributes, 0);

  int rc = posix_spawnp(&pid_, program.c_str(), &file_actions.actions, &spawn_attributes.attributes, argv.data(),
                        environ);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    if (rc == ENOENT || rc == EACCES) throw Exception(kNoChooser);
    throw Exception(std::string("Cannot start the file chooser: ") + strerror(rc));
  }
  return fds[0];
}

void FileChooser::WaitForAnswer(int output_fd) {
  std::string output;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(output_fd, buffer, sizeof buffer);
    if (n > 0) {
      output.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(output_fd);

  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  DialogAnswer answer;
  // Exit 0 with a path: chosen. Exit 1 is Cancel; anything else (killed, no display) counts as Cancel.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    if (!output.empty() && output.back() == '\n') output.pop_back();
    if (!output.empty()) answer = std::move(output);
  }
  Answer(std::move(answer));
}

void FileChooser::WaitForPortal(const OpenDialogRequest& request) {
  DialogAnswer answer = portal_->Wait(stop_);
  if (!portal_->Refused()) {
    Answer(std::move(answer));
    return;
  }
  // A portal the bus had to start did not take the request after all: the chooser program instead.
  // Started under the lock, so that the destructor either finds it to end or keeps it from starting.
  int output = -1;
  {
    std::lock_guard lock(mutex_);
    if (!abandoned_) {
      try {
        output = StartProgram(request);
      } catch (const Exception&) {
        // No program either; nobody is left to tell on this thread, so it counts as Cancel.
      }
    }
  }
  if (output < 0) {
    Answer(std::nullopt);
    return;
  }
  WaitForAnswer(output);
}

void FileChooser::Answer(DialogAnswer answer) {
  std::lock_guard lock(mutex_);
  reaped_ = true;
  if (!abandoned_) done_(std::move(answer));
  finished_ = true;
}

FileChooser::~FileChooser() {
  {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
    stop_ = true;
    if (!reaped_ && pid_ > 0) kill(-pid_, SIGTERM);
  }
  if (waiter_.joinable()) waiter_.join();
  portal_.reset();  // takes the portal's dialog away if it is still open
}

}  // namespace plat
