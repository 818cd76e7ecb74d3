// A picture to look at the image sets with: every item enlarged, and a small board drawn the way
// the game draws it (tiles, shadows, the player) so the pieces can be judged together.
#pragma once

#include <string>

namespace vellorin::art {

// Reads Tiles1, Player, Shading and Anim .dxg from `data_dir` and writes the preview PNG.
void WritePreview(const std::string& data_dir, const std::string& out_png);

}  // namespace vellorin::art
