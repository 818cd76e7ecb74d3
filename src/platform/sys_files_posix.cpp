/*
 * Answers the file-system questions with stat, stdio, directory streams and the /proc link to the
 * running program. The functions share no state and report failure through their results, taking
 * any reason from errno straight after the failing call.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/sys_files.h"

namespace plat::sys {

PathInfo Stat(const std::string& path) {
  PathInfo info;
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) {
    // ENOTDIR means a parent in the path is not a folder, as in "a.txt/b" where a.txt is a file.
    // Other errors, such as a denied folder, leave `missing` false.
    info.missing = errno == ENOENT || errno == ENOTDIR;
    info.error = std::strerror(errno);
    return info;
  }
  info.exists = true;
  info.folder = S_ISDIR(st.st_mode);
  info.regular = S_ISREG(st.st_mode);
  info.size = static_cast<uint64_t>(st.st_size);
  return info;
}

std::FILE* OpenForReading(const std::string& path, std::string& reason) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) reason = std::strerror(errno);
  return f;
}

std::FILE* OpenForWriting(const std::string& path, std::string& reason) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) reason = std::strerror(errno);
  return f;
}

uint64_t SizeOf(std::FILE* file) {
  struct stat st{};
  if (file == nullptr || ::fstat(fileno(file), &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

bool ListFolder(const std::string& dir, std::vector<std::string>& names) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return false;
  while (dirent* e = ::readdir(d)) {
    // Names are appended; what the caller's vector already held stays.
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  }
  ::closedir(d);
  return true;
}

void UseBinaryStandardStreams() {}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  // With argc 3 this takes argv[1] and argv[2]; with argc 0 the range is empty.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
}

std::string ExecutablePath() {
  std::string buf(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  // readlink writes no terminating NUL, so its count sets the length.
  buf.resize(static_cast<size_t>(n));
  return buf;
}

}  // namespace plat::sys
