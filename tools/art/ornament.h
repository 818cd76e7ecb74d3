// The menu picture's ornament: two interlaced vines across the middle with a curling tendril at
// every crest, as a coverage mask the size of the picture.
#pragma once

#include "mask.h"

namespace vellorin::art {

// A band of scrollwork centred on row `centre_y`, fading out toward the left and right edges.
Mask PaintOrnament(int width, int height, double centre_y);

}  // namespace vellorin::art
