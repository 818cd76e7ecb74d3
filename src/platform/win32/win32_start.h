// What the Windows program's main needs from its backend, without <windows.h>.
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"

namespace plat {

// The Win32 backend; raises EDisplayError when Windows refuses a window.
std::unique_ptr<Backend> CreateWin32Backend();
// A message box for a failure before any window exists (a windowed program has no console).
void ShowStartupError(const std::string& text);

}  // namespace plat
