// The open dialog of the real desktop: zenity's file chooser, run as a child process (no shell in
// between) and waited for on a thread of its own, so the message loop goes on while it is open.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"

namespace plat {

// The chooser's argument vector (program name first) for a request: the title, the initial folder
// and one --file-filter per entry, the first entry selected first.
std::vector<std::string> ZenityArguments(const OpenDialogRequest& request);

// One running chooser. The constructor starts it and returns at once; `done` later receives the
// chosen path exactly as the chooser printed it (without the final newline), or nothing on Cancel,
// on another thread. Raises plat::Exception when no chooser program can be started.
class FileChooser {
 public:
  FileChooser(const OpenDialogRequest& request, std::function<void(DialogAnswer)> done);
  // Ends a chooser that is still open and waits for its thread; `done` is not called after this
  // has begun (a call already running is waited for).
  ~FileChooser();
  FileChooser(const FileChooser&) = delete;
  FileChooser& operator=(const FileChooser&) = delete;

  bool Finished() const { return finished_; }

 private:
  void WaitForAnswer(int output_fd);

  std::function<void(DialogAnswer)> done_;
  pid_t pid_ = -1;
  std::mutex mutex_;  // guards reaped_ and abandoned_ against the destructor
  bool reaped_ = false;
  bool abandoned_ = false;
  std::atomic<bool> finished_ = false;
  std::thread waiter_;
};

}  // namespace plat
