// Decoded contents of files kept for the process, keyed by the path and by the file's bytes: a file
// read again unchanged (the tile set that every level screen of levels 0 to 2 loads again, the menu
// picture of each new menu window, a fuzzer's thousands of games per process) is not decoded again,
// and a file whose bytes changed always is, whatever its times and sizes say (a file system may keep
// whole seconds only, and a time can be set back). The caller reads the file's bytes anyway; comparing
// them costs far less than decoding them. A kept value shares its pixels with the copies handed out
// (see Surface), so the cache holds no second copy of a picture in use.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plat {

template <class T>
class DecodedCache {
 public:
  static constexpr size_t kMaxEntries = 16;         // a handful of files; never a growing heap
  static constexpr uint64_t kMaxBytes = 128u << 20;  // file bytes plus decoded pixels of all entries

  // A copy of what was decoded from exactly `bytes` at `path`, if that is kept.
  std::optional<T> Find(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(path);
    if (it == entries_.end() || it->second.bytes != bytes) return std::nullopt;
    return it->second.value;
  }

  // Keeps `value`, decoded from `bytes` at `path`; `cost` is what it holds (file bytes and pixels).
  // What would take more than kMaxBytes is not kept; older entries make room as needed.
  void Store(const std::string& path, std::vector<uint8_t> bytes, const T& value, uint64_t cost) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto old = entries_.find(path);
    if (old != entries_.end()) {
      held_ -= old->second.cost;
      entries_.erase(old);
    }
    if (cost > kMaxBytes) return;
    if (entries_.size() >= kMaxEntries || held_ + cost > kMaxBytes) {
      entries_.clear();
      held_ = 0;
    }
    entries_.emplace(path, Entry{std::move(bytes), value, cost});
    held_ += cost;
  }

 private:
  struct Entry {
    std::vector<uint8_t> bytes;
    T value;
    uint64_t cost = 0;
  };
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
  uint64_t held_ = 0;
};

}  // namespace plat
