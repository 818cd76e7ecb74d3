#include "platform/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/errors.h"
#include "platform/rtl.h"
#include "platform/sys_files.h"

namespace plat {

TFileStream::TFileStream(const std::string& path) : path_(path) {
  std::string real = ResolveCase(path);
#ifdef O_NONBLOCK
  // Opened without blocking, so a FIFO or a device in the file's place cannot hold the game up; only
  // a regular file is read.
  int fd = ::open(real.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw EFOpenError(path, std::strerror(errno));
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int reason = errno;
    bool folder = S_ISDIR(st.st_mode);
    ::close(fd);
    if (folder) throw EFOpenError(path, std::strerror(EISDIR));
    throw EFOpenError(path, st.st_mode != 0 ? kNotARegularFile : std::strerror(reason));
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file_.reset(::fdopen(fd, "rb"));
  if (!file_) {
    int reason = errno;
    ::close(fd);
    throw EFOpenError(path, std::strerror(reason));
  }
#else
  // Windows: no FIFOs to wait for; the system's own open, with writes by others denied while the
  // file is read.
  if (sys::Stat(real).folder) throw EFOpenError(path, std::strerror(EISDIR));
  std::string reason;
  file_.reset(sys::OpenForReading(real, reason));
  if (!file_) throw EFOpenError(path, reason);
#endif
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
  return sys::SizeOf(file_.get());
}

FileIdentity TFileStream::Identity() const {
  struct stat st{};
  if (::fstat(fileno(file_.get()), &st) != 0) return {};
  return FileIdentity::Of(st);
}

}  // namespace plat
