// The open dialog of the real desktop: the desktop's file-chooser portal over D-Bus when one
// answers, else zenity's or kdialog's file chooser run as a child process (no shell in between).
// The answer is waited for on a thread of its own, so the message loop goes on while it is open.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/sdl/portal_chooser.h"

namespace plat {

// The chooser's argument vector (program name first) for a request: the title, the initial folder
// and one --file-filter per entry, the first entry selected first.
std::vector<std::string> ZenityArguments(const OpenDialogRequest& request);
// The same for kdialog: title, start folder ("." when none) and its "patterns|description" lines.
std::vector<std::string> KdialogArguments(const OpenDialogRequest& request);

// One running chooser. The constructor starts it and returns once a running portal has taken the
// request or the program is started; a portal the bus must start first is waited for on the
// chooser's thread, which falls back to the program if that portal does not take the request.
// `done` later receives the chosen path exactly as the chooser gave it (a program's output without
// the final newline), or nothing on Cancel, on another thread. Raises plat::Exception with a message
// for the player when neither a portal nor a chooser program is there.
// `parent_window` is the game window in the portal's form ("x11:HEX"), or empty.
class FileChooser {
 public:
  FileChooser(const OpenDialogRequest& request, std::function<void(DialogAnswer)> done,
              const std::string& parent_window = {});
  // Ends a chooser that is still open and waits for its thread; `done` is not called after this
  // has begun (a call already running is waited for).
  ~FileChooser();
  FileChooser(const FileChooser&) = delete;
  FileChooser& operator=(const FileChooser&) = delete;

  bool Finished() const { return finished_; }

 private:
  // Starts the chooser program; the read end of its output.
  int StartProgram(const OpenDialogRequest& request);
  void WaitForAnswer(int output_fd);
  void WaitForPortal(const OpenDialogRequest& request);
  void Answer(DialogAnswer answer);

  std::function<void(DialogAnswer)> done_;
  std::unique_ptr<PortalRequest> portal_;
  std::atomic<bool> stop_ = false;  // the portal's wait ends
  pid_t pid_ = -1;
  std::mutex mutex_;  // guards reaped_ and abandoned_ against the destructor
  bool reaped_ = false;
  bool abandoned_ = false;
  std::atomic<bool> finished_ = false;
  std::thread waiter_;
};

}  // namespace plat
