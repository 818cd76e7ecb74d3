// A file opened for reading within one operation; closed when the stream goes out of scope.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/decoded_cache.h"

namespace plat {

class TFileStream {
 public:
  // Opens an existing file for reading (letter case resolved, see ResolveCase); raises EFOpenError
  // naming `path` as passed.
  explicit TFileStream(const std::string& path);

  // Reads exactly `size` bytes or raises EReadError; on failure the bytes that were there have been
  // consumed and `out` holds them.
  void ReadBuffer(void* out, size_t size);
  // A signed 32-bit little-endian integer; raises EReadError when fewer than 4 bytes remain.
  int32_t ReadInt32();
  // Reads up to `size` bytes and returns how many were read.
  size_t Read(void* out, size_t size);
  // Total length of the file in bytes.
  uint64_t Size() const;
  // The open file's device, inode, size and modification time (see decoded_cache.h).
  FileIdentity Identity() const;

  const std::string& Path() const { return path_; }

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::string path_;
  std::unique_ptr<std::FILE, Closer> file_;
};

}  // namespace plat
