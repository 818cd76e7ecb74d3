#include "platform/image_list.h"

#include <cstdint>
#include <vector>

#include "platform/decoded_cache.h"
#include "platform/dxg_file.h"
#include "platform/errors.h"

namespace plat {
namespace {

// The size of one pattern: a pattern size of 0 stands for the whole picture's.
int PatternSide(int pattern, int whole) {
  return pattern > 0 ? pattern : whole;
}

// How many cells of `cell` (pattern plus skip) fit along `whole`; the last cell needs no skip after it.
int CellsAlong(int whole, int pattern, int skip) {
  if (whole <= 0 || pattern <= 0 || pattern > whole) return 0;
  return (whole + skip) / (pattern + skip);
}

}  // namespace

int TPictureCollectionItem::PatternCount() const {
  if (Picture.Empty()) return 0;
  int pw = PatternSide(PatternWidth, Picture.Width()), ph = PatternSide(PatternHeight, Picture.Height());
  long long n = static_cast<long long>(CellsAlong(Picture.Width(), pw, SkipWidth)) *
                CellsAlong(Picture.Height(), ph, SkipHeight);
  return static_cast<int>(n);  // at most 4096 * 4096 for any item a file can hold
}

void TPictureCollectionItem::DrawOnto(Surface& dest, int x, int y, int pattern) const {
  if (pattern < 0 || pattern >= PatternCount()) return;
  int pw = PatternSide(PatternWidth, Picture.Width()), ph = PatternSide(PatternHeight, Picture.Height());
  int columns = CellsAlong(Picture.Width(), pw, SkipWidth);
  Rect from{(pattern % columns) * (pw + SkipWidth), (pattern / columns) * (ph + SkipHeight), pw, ph};
  std::optional<TColor> key;
  if (Transparent) key = TransparentColor;
  dest.Blit(Picture, from, x, y, key);
}

void TDXImageList::LoadFromFile(const std::string& path) {
  static DecodedCache<std::vector<TPictureCollectionItem>> decoded;
  // Opening and reading first: a file that cannot be opened or is too large leaves the set as it was.
  std::vector<uint8_t> bytes = ReadDxgFile(path);
  if (auto items = decoded.Find(path, bytes)) {
    items_ = std::move(*items);
    return;
  }
  items_.clear();
  ReadDxg(bytes.data(), bytes.size(), path, [&](TPictureCollectionItem&& item) { items_.push_back(std::move(item)); });
  // Only a file read to its end is kept.
  uint64_t cost = bytes.size();
  for (const TPictureCollectionItem& item : items_)
    cost += static_cast<uint64_t>(item.Picture.Width()) * item.Picture.Height() * sizeof(TColor);
  decoded.Store(path, std::move(bytes), items_, cost);
}

const TPictureCollectionItem& TDXImageList::Item(int index) const {
  if (index < 0 || index >= Count()) throw EListError(index);
  return items_[static_cast<size_t>(index)];
}

}  // namespace plat
