// A new, empty folder under the system's temporary folder (on any system), with '/' separators;
// empty when none could be made.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace test {

inline std::string MakeScratchDir(const std::string& prefix) {
  namespace fs = std::filesystem;
  std::random_device random;
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) return {};
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path p = base / (prefix + std::to_string(random()));
    if (fs::create_directory(p, ec)) return p.generic_string();
  }
  return {};
}

}  // namespace test
