// The image-set reader on any bytes, then a round trip: the items it read, written again and read
// back, come out the same (names, settings and every pixel).
#include <cstdint>
#include <vector>

#include "platform/dxg_file.h"
#include "platform/errors.h"

namespace {

std::vector<plat::TPictureCollectionItem> Read(const uint8_t* data, size_t size) {
  std::vector<plat::TPictureCollectionItem> items;
  plat::ReadDxg(data, size, "fuzz.dxg", [&](plat::TPictureCollectionItem&& item) { items.push_back(std::move(item)); });
  return items;
}

bool SamePixels(const plat::Surface& a, const plat::Surface& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<plat::TPictureCollectionItem> items;
  try {
    items = Read(data, size);
  } catch (const plat::Exception&) {
    return 0;
  }
  std::vector<uint8_t> again;
  try {
    again = plat::EncodeDxg(items);
  } catch (const plat::Exception&) {
    return 0;  // an item the writer cannot store (it says so); the reader took it all the same
  }
  std::vector<plat::TPictureCollectionItem> back = Read(again.data(), again.size());
  if (back.size() != items.size()) __builtin_trap();
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& a = items[i];
    const auto& b = back[i];
    if (a.Name != b.Name || a.PatternWidth != b.PatternWidth || a.PatternHeight != b.PatternHeight ||
        a.SkipWidth != b.SkipWidth || a.SkipHeight != b.SkipHeight || a.Transparent != b.Transparent ||
        a.TransparentColor != b.TransparentColor || !SamePixels(a.Picture, b.Picture)) {
      __builtin_trap();
    }
  }
  return 0;
}
