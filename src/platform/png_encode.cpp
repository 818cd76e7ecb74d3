// The one PNG encoder of every target: stb_image_write. Kept apart from the decoder so that the fuzz
// build can leave its pixel loops out of the coverage feedback (fuzz/coverage_ignore.txt).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO

#include <stb_image_write.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/errors.h"
#include "platform/surface.h"
#include "platform/sys_files.h"

namespace plat {
namespace {

// Drops the result of fclose, so SavePng closes the file itself where that result matters.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// `context` is the vector that EncodePng passes in; appending joins the pieces if the encoder
// delivers several.
void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<uint8_t> Surface::EncodePng() const {
  if (Empty()) throw Exception("Cannot encode picture: it has no pixels");
  // Widened before multiplying, so a large picture does not overflow int.
  std::vector<uint8_t> rgb(static_cast<size_t>(width_) * height_ * 3);
  size_t i = 0;
  for (const TColor* p = Data(), *end = p + static_cast<size_t>(width_) * height_; p != end; ++p) {
    const TColor c = *p;
    // Red sits in bits 16 to 23, and whatever is above them is dropped: 0xFF8040 is stored as FF
    // 80 40.
    rgb[i++] = static_cast<uint8_t>(c >> 16);
    rgb[i++] = static_cast<uint8_t>(c >> 8);
    rgb[i++] = static_cast<uint8_t>(c);
  }
  std::vector<uint8_t> out;
  if (stbi_write_png_to_func(AppendBytes, &out, width_, height_, 3, rgb.data(), width_ * 3) == 0)
    throw Exception("Cannot encode picture");
  return out;
}

void Surface::SavePng(const std::string& path) const {
  // Encoded before the file is opened, so a picture that cannot be encoded leaves the file at
  // `path` untouched.
  std::vector<uint8_t> png = EncodePng();
  std::string reason;
  FilePtr f(sys::OpenForWriting(path, reason));
  bool ok = f && std::fwrite(png.data(), 1, png.size(), f.get()) == png.size();
  // Closing flushes buffered bytes, so a full disk may show only here. release() keeps the FilePtr
  // from closing the file again.
  if (f && std::fclose(f.release()) != 0) ok = false;
  if (!ok) throw Exception("Cannot write \"" + path + "\"");
}

}  // namespace plat
