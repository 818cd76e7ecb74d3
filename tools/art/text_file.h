// Whole text files in and out, with errors that name the file.
#pragma once

#include <string>

namespace vellorin::art {

std::string ReadTextFile(const std::string& path);
void WriteTextFile(const std::string& path, const std::string& text);

}  // namespace vellorin::art
