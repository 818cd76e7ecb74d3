// Decoded contents of files kept for the process, keyed by the file's identity (device, inode, size
// and modification time to the nanosecond): a file read again unchanged (the tile set that every
// level screen of levels 0 to 2 loads again, the menu picture of each new menu window, a fuzzer's
// thousands of games per process) is not decoded again, and a changed file always is.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace plat {

struct FileIdentity {
  uint64_t device = 0, inode = 0, size = 0;
  int64_t seconds = 0, nanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;

  static FileIdentity Of(const struct stat& st) {
#ifdef _WIN32
    // Windows' C library keeps whole seconds only.
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtime), 0};
#else
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<int64_t>(st.st_mtim.tv_nsec)};
#endif
  }
};

template <class T>
class DecodedCache {
 public:
  static constexpr size_t kMaxEntries = 16;  // a handful of files; never a growing heap

  std::shared_ptr<const T> Find(const std::string& path, const FileIdentity& id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(path);
    if (it == entries_.end() || !(it->second.first == id)) return nullptr;
    return it->second.second;
  }

  void Store(const std::string& path, const FileIdentity& id, T value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (entries_.size() >= kMaxEntries && entries_.count(path) == 0) entries_.clear();
    entries_[path] = {id, std::make_shared<const T>(std::move(value))};
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::pair<FileIdentity, std::shared_ptr<const T>>> entries_;
};

}  // namespace plat
