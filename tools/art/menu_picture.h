// The menu window's background picture: 640x480, 8 bits per pixel, a palette of 256 greys.
#pragma once

#include <string>

namespace vellorin::art {

// `version` is the small mark under the title, e.g. "v1.0".
void WriteMenuPicture(const std::string& out_png, const std::string& version);

}  // namespace vellorin::art
