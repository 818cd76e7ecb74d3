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
  OpenFailure failure;
  Open(failure);
  if (!file_) throw EFOpenError(path, failure.reason);
}

TFileStream::TFileStream(const std::string& path, OpenFailure& failure) : path_(path) { Open(failure); }

void TFileStream::Open(OpenFailure& failure) {
  std::string real = ResolveCase(path_);
#ifdef O_NONBLOCK
  // Opened without blocking, so a FIFO or a device in the file's place cannot hold the game up; the
  // open handle is checked, so nothing can be swapped in between, and only a regular file is read.
  int fd = ::open(real.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    failure.missing = errno == ENOENT || errno == ENOTDIR;
    failure.reason = std::strerror(errno);
    return;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int reason = errno;
    bool folder = S_ISDIR(st.st_mode);
    ::close(fd);
    failure.irregular = st.st_mode != 0;
    failure.reason = folder ? std::strerror(EISDIR) : st.st_mode != 0 ? kNotARegularFile : std::strerror(reason);
    return;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file_.reset(::fdopen(fd, "rb"));
  if (!file_) {
    failure.reason = std::strerror(errno);
    ::close(fd);
  }
#else
  // Windows: no FIFOs to wait for; the system's own open, with writes by others denied while the
  // file is read.
  sys::PathInfo info = sys::Stat(real);
  if (info.exists && !info.regular) {
    failure.irregular = true;
    failure.reason = info.folder ? std::strerror(EISDIR) : kNotARegularFile;
    return;
  }
  file_.reset(sys::OpenForReading(real, failure.reason));
  if (!file_) failure.missing = info.missing;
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

bool TFileStream::ReadAll(std::vector<uint8_t>& out, uint64_t limit) {
  out.clear();
  const uint64_t size = Size();
  if (size > limit) return false;
  out.resize(static_cast<size_t>(size));
  size_t got = out.empty() ? 0 : Read(out.data(), out.size());
  out.resize(got);
  // Whatever the file has beyond the size it had (it may grow while it is read), up to the limit.
  uint8_t chunk[65536];
  while (!std::ferror(file_.get()) && !std::feof(file_.get())) {
    size_t more = Read(chunk, sizeof chunk);
    if (more > limit - out.size()) {
      out.clear();
      return false;
    }
    out.insert(out.end(), chunk, chunk + more);
    if (more == 0) break;
  }
  if (std::ferror(file_.get())) throw EReadError(path_, std::strerror(errno));
  return true;
}

}  // namespace plat
