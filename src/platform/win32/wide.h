// UTF-8 inside the program, UTF-16 at the Windows API's edge.
#pragma once

#include <string>

namespace plat::win32 {

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);
// The system's text for an error code (GetLastError), without the trailing line break.
std::string SystemErrorText(unsigned long code);

}  // namespace plat::win32
