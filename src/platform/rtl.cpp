/*
 * Small runtime helpers: splitting paths, 1-based string editing, number conversion, random
 * numbers and file lookup without regard to letter case. The file checks go through ResolveCase,
 * which returns its argument unchanged when nothing matches, so the check that follows sees a
 * missing file. The random generator, the time source and the executable path override are
 * function-level statics shared by the whole program, and no lock guards their use.
 */
#include "platform/rtl.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include "platform/errors.h"
#include "platform/sys_files.h"

namespace plat {
namespace {

// The colon counts too, so the file name of "C:a.mid" is "a.mid".
bool IsSeparator(char c) { return c == '/' || c == '\\' || c == ':'; }

// Index of the last separator, or npos.
size_t LastSeparator(const std::string& path) {
  // Testing before decrementing lets the unsigned index stop at zero and handles an empty path.
  for (size_t i = path.size(); i-- > 0;) {
    if (IsSeparator(path[i])) return i;
  }
  return std::string::npos;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

bool Exists(const std::string& path) { return sys::Stat(path).exists; }

std::mt19937& Generator() {
  // The fixed seed makes Random give the same sequence on each run until Randomize is called.
  static std::mt19937 gen(12345u);
  return gen;
}

std::function<uint64_t()>& TimeOfDaySource() {
  static std::function<uint64_t()> source = [] {
    using namespace std::chrono;
    auto now = system_clock::now().time_since_epoch();
    // The remainder by the milliseconds in a day leaves the time since midnight UTC.
    return static_cast<uint64_t>(duration_cast<milliseconds>(now).count() % 86'400'000);
  };
  return source;
}

}  // namespace

std::string ExtractFileExt(const std::string& path) {
  size_t sep = LastSeparator(path);
  size_t dot = path.rfind('.');
  // A dot before the last separator belongs to a folder: "a.b/c" has no extension, while "a/c.mid"
  // gives ".mid" with its dot.
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return {};
  return path.substr(dot);
}

std::string ExtractFileName(const std::string& path) {
  size_t sep = LastSeparator(path);
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string ExtractFileDir(const std::string& path) {
  size_t sep = LastSeparator(path);
  if (sep == std::string::npos) return {};
  // A root folder keeps its separator.
  if (sep == 0 || (sep > 0 && path[sep - 1] == ':')) return path.substr(0, sep + 1);
  return path.substr(0, sep);
}

std::string UpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// `index` counts from 1, and a count past the end is cut off there: index 2 and count 2 turn
// "abcd" into "ad". An index outside the text changes nothing.
void Delete(std::string& text, int index, int count) {
  if (index < 1 || count <= 0 || static_cast<size_t>(index) > text.size()) return;
  text.erase(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

// Counts from 1, leaving 0 to mean not found.
int Pos(char c, const std::string& text) {
  size_t at = text.find(c);
  return at == std::string::npos ? 0 : static_cast<int>(at + 1);
}

int32_t StrToInt(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Refuses empty or blank text and a lone sign.
  if (i == text.size()) throw EConvertError::NotAnInteger(text);
  long long value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') throw EConvertError::NotAnInteger(text);
    value = value * 10 + (c - '0');
    // Tested at each digit, so a long run of digits cannot overflow `value`. The extra one lets
    // 2147483648 through for "-2147483648"; without the minus sign the range test below refuses
    // it.
    if (value > static_cast<long long>(INT32_MAX) + 1) throw EConvertError::NotAnInteger(text);
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) throw EConvertError::NotAnInteger(text);
  return static_cast<int32_t>(value);
}

std::string IntToStr(long long value) { return std::to_string(value); }

namespace {
std::string& ExecutablePathOverride() {
  static std::string path;
  return path;
}
}  // namespace

void SetExecutablePathOverride(std::string path) { ExecutablePathOverride() = std::move(path); }

std::string ExecutablePath() {
  // An empty override means that none is set.
  if (!ExecutablePathOverride().empty()) return ExecutablePathOverride();
  return sys::ExecutablePath();
}

std::string ResolveCase(const std::string& path) {
  // An exact match wins, even where names differing only in case exist beside it.
  if (path.empty() || Exists(path)) return path;
  // Walk the components from the start, matching each missing one without regard to ASCII case.
  std::string resolved;
  size_t start = 0;
  if (path[0] == '/') {
    resolved = "/";
    start = 1;
  }
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (!part.empty()) {
      std::string candidate = resolved + part;
      if (!Exists(candidate)) {
        // A relative path starts with nothing resolved, so its first component is looked up in the
        // current folder.
        std::string dir = resolved.empty() ? "." : resolved;
        std::vector<std::string> names;
        if (!sys::ListFolder(dir, names)) return path;
        std::string match;
        for (const std::string& name : names) {
          // The first match in the order of the listing is taken.
          if (EqualsIgnoringAsciiCase(name, part)) {
            match = name;
            break;
          }
        }
        if (match.empty()) return path;
        candidate = resolved + match;
      }
      resolved = candidate;
      // Puts the separator back only where the path had one; repeated slashes shrink to one
      // because empty parts are skipped.
      if (end < path.size()) resolved += '/';
    }
    start = end + 1;
  }
  return resolved;
}

bool FileExists(const std::string& path) {
  return sys::Stat(ResolveCase(path)).regular;
}

void RefuseIrregularFile(const std::string& path) {
  sys::PathInfo info = sys::Stat(ResolveCase(path));
  // A missing file passes without an error, so callers must still handle a failed open.
  if (!info.exists) return;
  if (info.folder) throw EFOpenError(path, std::strerror(EISDIR));
  if (!info.regular) throw EFOpenError(path, kNotARegularFile);
}

void Randomize() { Generator().seed(static_cast<std::mt19937::result_type>(TimeOfDaySource()())); }

int Random(int n) {
  // Guards the distribution, whose upper bound n - 1 must not be below 0. The bound is inclusive,
  // so results run from 0 to n - 1.
  if (n <= 0) return 0;
  return std::uniform_int_distribution<int>(0, n - 1)(Generator());
}

// Takes effect at the next Randomize; the generator keeps its present state until then.
void SetTimeOfDaySource(std::function<uint64_t()> source) { TimeOfDaySource() = std::move(source); }

}  // namespace plat
