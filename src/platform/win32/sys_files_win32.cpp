// The file system through the Win32 API: wide paths, and the sharing modes Windows enforces.
#include "platform/win32/windows_api.h"
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>

#include "platform/rtl.h"
#include "platform/sys_files.h"
#include "platform/win32/wide.h"

namespace plat {
namespace win32 {

// Converts in two calls: the first, without a buffer, counts the UTF-16 units, the second fills a
// string of just that size. The explicit length keeps a terminating null out of the count, and
// empty input returns early because the API treats a length of zero as an error. The two bytes C3
// A9 (é), for example, give n = 1.
std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

// The reverse of Widen, with the same count-then-fill calls; a failed count gives an empty string.
std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::string SystemErrorText(unsigned long code) {
  // The C library's words for the common cases, so messages read as on every other system.
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return std::strerror(ENOENT);
    case ERROR_ACCESS_DENIED:
      return std::strerror(EACCES);
    default:
      break;
  }
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
  // through this pointer, hence the cast below. The buffer must go back through LocalFree, after
  // its contents are copied into wide.
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide = n > 0 && text != nullptr ? std::wstring(text, n) : std::wstring();
  if (text != nullptr) LocalFree(text);
  // System messages end in a full stop and a line break: "The handle is invalid.\r\n" becomes "The
  // handle is invalid", which fits inside a longer message.
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ' || wide.back() == L'.'))
    wide.pop_back();
  if (wide.empty()) return "system error " + std::to_string(code);
  return Narrow(wide);
}

}  // namespace win32

namespace sys {
namespace {

// Names Windows gives to devices in every folder ("NUL", "com1.vrl", "CON .txt"): opening one opens
// the device, which may never answer. The device namespace (\\.\) is refused as a whole.
bool NamesDevice(const std::string& path) {
  // rfind with position 0 can match only at the start, so these are prefix tests.
  if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("//./", 0) == 0 || path.rfind("\\\\?\\GLOBALROOT", 0) == 0)
    return true;
  // A colon ends the folder part as well, so "C:NUL" is reduced to "NUL". In "maps/com1.vrl" the
  // base is "com1.vrl", cut at its first dot to "com1", raised to "COM1" and reported as a device.
  const size_t slash = path.find_last_of("/\\:");
  std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
  base = base.substr(0, base.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  std::string upper;
  // Only ASCII letters are raised, independent of the locale; the bytes of longer UTF-8 characters
  // pass unchanged, as the superscript test below needs.
  for (char c : base) upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" || upper == "CONIN$" ||
      upper == "CONOUT$" || upper == "CLOCK$")
    return true;
  if (upper.size() == 4 && (upper.rfind("COM", 0) == 0 || upper.rfind("LPT", 0) == 0))
    return upper[3] >= '0' && upper[3] <= '9';
  // COM and LPT with a superscript digit (U+00B9, U+00B2, U+00B3) are devices too.
  if (upper.size() == 5 && (upper.rfind("COM", 0) == 0 || upper.rfind("LPT", 0) == 0))
    return upper[3] == '\xC2' && (upper[4] == '\xB9' || upper[4] == '\xB2' || upper[4] == '\xB3');
  return false;
}

// Opens through CreateFileW, for the wide path and the sharing mode, then wraps the handle in a C
// stream. Returns null with reason set on failure; on success reason is left alone and fclose on
// the stream closes the descriptor and the handle too.
std::FILE* OpenHandle(const std::string& path, DWORD access, DWORD share, DWORD disposition, int flags,
                      const char* mode, std::string& reason) {
  HANDLE h = CreateFileW(win32::Widen(path).c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    reason = win32::SystemErrorText(GetLastError());
    return nullptr;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags);
  if (fd < 0) {
    // No descriptor has taken the handle yet, so it is closed directly.
    CloseHandle(h);
    reason = std::strerror(EMFILE);
    return nullptr;
  }
  std::FILE* f = _fdopen(fd, mode);
  if (f == nullptr) {
    // From here the descriptor owns the handle: _close releases both, and a CloseHandle as well
    // would close it twice.
    _close(fd);
    reason = std::strerror(EMFILE);
  }
  return f;
}

}  // namespace

PathInfo Stat(const std::string& path) {
  PathInfo info;
  if (NamesDevice(path)) {
    info.exists = true;  // a device, never a regular file (and never asked about, as it may hang)
    return info;
  }
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // An empty path is answered without asking Windows, so its error code is set by hand;
  // GetLastError would hold a leftover from some earlier call.
  if (path.empty() || !GetFileAttributesExW(win32::Widen(path).c_str(), GetFileExInfoStandard, &data)) {
    DWORD code = path.empty() ? ERROR_FILE_NOT_FOUND : GetLastError();
    // Separates "nothing there" from other failures: access denied, for instance, leaves exists
    // unset but does not count as missing.
    info.missing = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME;
    info.error = win32::SystemErrorText(code);
    return info;
  }
  info.exists = true;
  info.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info.regular = !info.folder && (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
  // The size comes in two 32-bit halves. The cast must precede the shift, or the upper half would
  // be lost: high 1 and low 5 give 4294967301.
  info.size = static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  return info;
}

std::FILE* OpenForReading(const std::string& path, std::string& reason) {
  // Only files on a disk are read: a device name is refused before it is opened, and whatever else
  // the open handle turns out to be (a pipe, a console) after.
  if (NamesDevice(path)) {
    reason = kNotARegularFile;
    return nullptr;
  }
  // FILE_SHARE_READ lets others read along, but the open fails while someone has the file open for
  // writing, and nobody can open it for writing until this stream is closed.
  std::FILE* f = OpenHandle(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, _O_RDONLY | _O_BINARY, "rb", reason);
  if (f != nullptr && GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)))) != FILE_TYPE_DISK) {
    std::fclose(f);
    reason = kNotARegularFile;
    return nullptr;
  }
  return f;
}

// Creates the file or empties an existing one. A sharing mode of 0 keeps every other open out
// until the stream is closed, so no reader sees a half-written file.
std::FILE* OpenForWriting(const std::string& path, std::string& reason) {
  return OpenHandle(path, GENERIC_WRITE, 0, CREATE_ALWAYS, _O_WRONLY | _O_BINARY, "wb", reason);
}

// Asks the handle for the size, so the stream's position does not move. Bytes still in the
// stream's own buffer are not counted; 0 also stands for a null stream or a failed query.
uint64_t SizeOf(std::FILE* file) {
  if (file == nullptr) return 0;
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  LARGE_INTEGER size{};
  if (h == INVALID_HANDLE_VALUE || !GetFileSizeEx(h, &size)) return 0;
  return static_cast<uint64_t>(size.QuadPart);
}

bool ListFolder(const std::string& dir, std::vector<std::string>& names) {
  std::wstring pattern = win32::Widen(dir);
  // "maps" becomes "maps\*", while "maps/" gets only the star. An empty dir searches for "*", the
  // current folder.
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found{};
  HANDLE h = FindFirstFileW(pattern.c_str(), &found);
  // File not found means that the pattern matched nothing, as in an empty drive root, which has no
  // "." entry: a success without names. Other errors, such as a missing folder, return false.
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    // Names are appended to whatever the caller's vector already holds, in the order Windows gives
    // them.
    std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(win32::Narrow(name));
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return true;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  (void)argc, (void)argv;
  std::vector<std::string> args;
  int n = 0;
  // The command line is read again in UTF-16, since argv comes in the ANSI code page and may have
  // lost characters.
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (wide == nullptr) return args;
  // Entry 0 is the program's own name and is left out.
  for (int i = 1; i < n; ++i) args.push_back(win32::Narrow(wide[i]));
  // The pointers and their strings are one block, released by one call.
  LocalFree(wide);
  return args;
}

void UseBinaryStandardStreams() {
  // In text mode the C runtime would turn line feeds into CR LF on output, and on input drop the
  // CRs and take Ctrl+Z as the end.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

std::string ExecutablePath() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    // A count below the buffer's size means that the whole path fitted; a cut-off path fills the
    // buffer, which is then doubled and asked for again.
    if (n < buf.size()) {
      buf.resize(n);
      return win32::Narrow(buf);
    }
    // Doubling from 260 reaches 33280 after seven rounds, beyond the longest path Windows handles,
    // so a path still cut off there gives an empty result.
    if (buf.size() >= 32768) return {};
    buf.resize(buf.size() * 2);
  }
}

}  // namespace sys
}  // namespace plat
