// Image sets: ordered, named pictures loaded from an image-set file (.dxg) and drawn at pixel
// positions of a display's back surface with colour-key transparency.
#pragma once

#include <string>
#include <vector>

#include "platform/image_names.h"
#include "platform/surface.h"

namespace plat {

class TDXDraw;

struct TPictureCollectionItem {
  std::string Name;
  int PatternWidth = 0;  // 0: the whole picture
  int PatternHeight = 0;
  int SkipWidth = 0;
  int SkipHeight = 0;
  bool Transparent = true;
  TColor TransparentColor = 0;
  Surface Picture;

  int PatternCount() const;
  // Draws the pattern unscaled with its top-left corner at (x, y), clipped; nothing when the display
  // cannot draw or the pattern index is outside the item's patterns. Same as DrawOnto on the
  // display's back surface when it can draw.
  void Draw(TDXDraw& dest, int x, int y, int pattern) const;
  // The same onto any surface (tools render level pictures without a display).
  void DrawOnto(Surface& dest, int x, int y, int pattern) const;
};

class TDXImageList : public IImageNames {
 public:
  // Replaces the items by those of the file. A file that cannot be opened leaves the set unchanged
  // (EFOpenError); one that cannot be read to its end leaves the items read so far (EReadError).
  void LoadFromFile(const std::string& path);

  int Count() const override { return static_cast<int>(items_.size()); }
  const std::string& Name(int index) const override { return Item(index).Name; }
  // Positions 0 to Count() - 1; any other raises EListError.
  const TPictureCollectionItem& Item(int index) const;

  // Direct access for tools and tests.
  std::vector<TPictureCollectionItem>& Items() { return items_; }

 private:
  std::vector<TPictureCollectionItem> items_;
};

}  // namespace plat
