#include "platform/file_stream.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/errors.h"
#include "platform/rtl.h"

namespace plat {

TFileStream::TFileStream(const std::string& path) : path_(path) {
  std::string real = ResolveCase(path);
  struct stat st{};
  if (::stat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) throw EFOpenError(path, std::strerror(EISDIR));
  file_.reset(std::fopen(real.c_str(), "rb"));
  if (!file_) throw EFOpenError(path, std::strerror(errno));
}

size_t TFileStream::Read(void* out, size_t size) { return std::fread(out, 1, size, file_.get()); }

void TFileStream::ReadBuffer(void* out, size_t size) {
  size_t got = Read(out, size);
  if (got == size) return;
  if (std::ferror(file_.get())) throw EReadError(path_, std::strerror(errno));
  throw EReadError(path_);
}

int32_t TFileStream::ReadInt32() {
  unsigned char b[4];
  ReadBuffer(b, 4);
  uint32_t u = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
               static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
  return static_cast<int32_t>(u);
}

uint64_t TFileStream::Size() const {
  struct stat st{};
  if (::fstat(fileno(file_.get()), &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

}  // namespace plat
