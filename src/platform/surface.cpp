/*
 * Keeps a picture's pixels in a reference-counted block that copies of a Surface share, and draws
 * on them in plain loops. Drawing goes through Own(), which first gives the picture a block of its
 * own if another holder remains. Blocks come from NewPixels, whose deleter hands them to a
 * process-wide pool under a mutex, so memory the last holder releases can serve a later picture.
 * The pool's limit starts at zero, so nothing is kept until KeepFreedPixels raises it.
 */
#include "platform/surface.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define VELLORIN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELLORIN_ASAN 1
#endif
#endif
#ifdef VELLORIN_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace plat {
namespace {

// Freed pixel blocks kept for the next picture of the same size (see Surface::KeepFreedPixels). Only
// blocks large enough for the allocator to map them afresh are worth keeping. A kept block is
// poisoned for the address sanitizer, so a use after its picture is gone is still caught.
class FreedPixels {
 public:
  static FreedPixels& Instance() {
    static FreedPixels* const pool = new FreedPixels;  // never destroyed: pictures may outlive statics
    return *pool;
  }

  void SetLimit(size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    limit_ = bytes;
    while (held_ > limit_) DropOldest();
  }

  TColor* Take(size_t count) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Newest first. Only the pixel count has to match, not the shape: 680 x 492 and 492 x 680
      // both need 334560. The old picture's pixels are still in the block, so the caller must
      // overwrite them all.
      for (size_t i = blocks_.size(); i-- > 0;) {
        if (blocks_[i].count != count) continue;
        TColor* p = blocks_[i].pixels;
        blocks_.erase(blocks_.begin() + static_cast<long>(i));
        held_ -= count * sizeof(TColor);
#ifdef VELLORIN_ASAN
        ASAN_UNPOISON_MEMORY_REGION(p, count * sizeof(TColor));
#endif
        return p;
      }
    }
    return new TColor[count];
  }

  void Give(TColor* p, size_t count) {
    const size_t bytes = count * sizeof(TColor);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The smallest block kept is 65536 bytes, or 16384 pixels (128 x 128). Since `bytes` fits
      // the limit by itself, the loop below ends at the latest when the pool is empty.
      if (bytes >= kSmallest && bytes <= limit_) {
        while (held_ + bytes > limit_) DropOldest();
#ifdef VELLORIN_ASAN
        ASAN_POISON_MEMORY_REGION(p, bytes);
#endif
        blocks_.push_back({p, count});
        held_ += bytes;
        return;
      }
    }
    delete[] p;
  }

 private:
  static constexpr size_t kSmallest = 64 << 10;
  struct Block {
    TColor* pixels;
    size_t count;
  };

  // The caller holds mutex_ and has made sure that blocks_ is not empty.
  void DropOldest() {
    Block b = blocks_.front();
    blocks_.erase(blocks_.begin());
    held_ -= b.count * sizeof(TColor);
#ifdef VELLORIN_ASAN
    ASAN_UNPOISON_MEMORY_REGION(b.pixels, b.count * sizeof(TColor));
#endif
    delete[] b.pixels;
  }

  std::mutex mutex_;
  size_t limit_ = 0;
  // The total bytes of blocks_, which are ordered from oldest to newest; every push and erase must
  // adjust it.
  size_t held_ = 0;
  std::vector<Block> blocks_;
};

// Fills `count` pixels; black, which most fills are, as a byte fill.
void FillPixels(TColor* p, size_t count, TColor color) {
  color &= 0xFFFFFF;
  if (color == 0) {
    // An empty picture has a null pointer, which memset may not be given even for zero bytes.
    if (count > 0) std::memset(p, 0, count * sizeof(TColor));
  } else {
    std::fill(p, p + count, color);
  }
}

std::shared_ptr<TColor[]> NewPixels(size_t count) {
  if (count == 0) return nullptr;
  TColor* p = FreedPixels::Instance().Take(count);
  // The deleter carries the count because the pool files blocks by it and the pointer alone cannot
  // tell it.
  return std::shared_ptr<TColor[]>(p, [count](TColor* q) { FreedPixels::Instance().Give(q, count); });
}

}  // namespace

Surface::Surface(int width, int height, TColor fill)
    : width_(std::max(0, width)), height_(std::max(0, height)) {
  const size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  pixels_ = NewPixels(count);
  FillPixels(pixels_.get(), count, fill);
}

void Surface::KeepFreedPixels(size_t bytes) { FreedPixels::Instance().SetLimit(bytes); }

// Other holders keep the old block, so a pointer taken before this call may no longer belong to
// this picture.
TColor* Surface::Own() {
  if (pixels_ && pixels_.use_count() > 1) {
    const size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    std::shared_ptr<TColor[]> own = NewPixels(count);
    std::memcpy(own.get(), pixels_.get(), count * sizeof(TColor));
    pixels_ = std::move(own);
  }
  return pixels_.get();
}

bool Surface::operator==(const Surface& other) const {
  if (width_ != other.width_ || height_ != other.height_) return false;
  // Also settles two empty pictures of equal size, whose pointers are both null.
  if (pixels_ == other.pixels_) return true;
  return std::equal(pixels_.get(), pixels_.get() + static_cast<size_t>(width_) * height_, other.pixels_.get());
}

void Surface::Fill(TColor color) {
  if (Empty()) return;
  FillPixels(Own(), static_cast<size_t>(width_) * height_, color);
}

void Surface::FillRect(Rect r, TColor color) {
  int x0 = std::max(0, r.x), y0 = std::max(0, r.y);
  int x1 = std::min(width_, r.x + r.w), y1 = std::min(height_, r.y + r.h);
  // Leaving before Own() spares a shared picture the copy when nothing would be drawn.
  if (x0 >= x1 || y0 >= y1) return;
  TColor* p = Own();
  for (int y = y0; y < y1; ++y)
    FillPixels(p + static_cast<size_t>(y) * width_ + x0, static_cast<size_t>(x1 - x0), color);
}

// A source rectangle starting at x -3 with width 10, drawn at x 5, becomes x 0, width 7, drawn at
// x 8: the pixels that remain land where they would have anyway.
void Surface::Blit(const Surface& src, Rect from, int x, int y, std::optional<TColor> transparent) {
  // Clip the source rectangle to the source, then the destination to this surface.
  if (from.x < 0) { x -= from.x; from.w += from.x; from.x = 0; }
  if (from.y < 0) { y -= from.y; from.h += from.y; from.y = 0; }
  from.w = std::min(from.w, src.Width() - from.x);
  from.h = std::min(from.h, src.Height() - from.y);
  if (from.w <= 0 || from.h <= 0 || Empty()) return;
  TColor* p = Own();
  const TColor* s = src.Data();  // after Own(): `src` may be this picture
  for (int row = 0; row < from.h; ++row) {
    int dy = y + row;
    if (dy < 0 || dy >= height_) continue;
    const TColor* line = s + static_cast<size_t>(from.y + row) * src.Width() + from.x;
    for (int col = 0; col < from.w; ++col) {
      int dx = x + col;
      if (dx < 0 || dx >= width_) continue;
      TColor c = line[col];
      // Fills and SetPixel store colours with a clear top byte, so the key is cut to 24 bits to
      // match them.
      if (transparent && c == (*transparent & 0xFFFFFF)) continue;
      p[static_cast<size_t>(dy) * width_ + dx] = c & 0xFFFFFF;
    }
  }
}

}  // namespace plat
