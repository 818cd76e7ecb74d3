// A file opened for reading within one operation; closed when the stream goes out of scope.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace plat {

// Why a file could not be opened for reading.
struct OpenFailure {
  bool missing = false;    // nothing at the path (or a folder on the way is missing)
  bool irregular = false;  // a folder, a FIFO, a device... stands there
  std::string reason;      // the system's words, or kNotARegularFile
};

class TFileStream {
 public:
  // Opens an existing regular file for reading (letter case resolved, see ResolveCase) without
  // waiting: a FIFO or a device in its place is refused on the open handle, never waited for. Raises
  // EFOpenError naming `path` as passed.
  explicit TFileStream(const std::string& path);
  // The same without raising: IsOpen() tells whether it opened, `failure` why not.
  TFileStream(const std::string& path, OpenFailure& failure);
  bool IsOpen() const { return file_ != nullptr; }

  // Reads exactly `size` bytes or raises EReadError; on failure the bytes that were there have been
  // consumed and `out` holds them.
  void ReadBuffer(void* out, size_t size);
  // A signed 32-bit little-endian integer; raises EReadError when fewer than 4 bytes remain.
  int32_t ReadInt32();
  // Reads up to `size` bytes and returns how many were read.
  size_t Read(void* out, size_t size);
  // Total length of the file in bytes.
  uint64_t Size() const;
  // Reads the rest of the file into `out`: false, with nothing taken for it, when the file holds more
  // than `limit` bytes (told from its size before reading, and again while reading, should it grow).
  // A failed read raises EReadError naming the file.
  bool ReadAll(std::vector<uint8_t>& out, uint64_t limit);

  const std::string& Path() const { return path_; }

 private:
  void Open(OpenFailure& failure);

  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::string path_;
  std::unique_ptr<std::FILE, Closer> file_;
};

}  // namespace plat
