// The one PNG codec of every target: stb_image decodes, stb_image_write encodes.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO

#include <stb_image.h>
#include <stb_image_write.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/rtl.h"
#include "platform/surface.h"
#include "platform/sys_files.h"

namespace plat {
namespace {

// Pictures larger than this on either side are refused before any pixel memory is taken.
constexpr int kMaxSide = 1 << 14;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// stb_image allocates its buffer for the compressed picture at the first IDAT chunk that holds
// data, and copies an empty chunk before that into a null pointer, which is undefined. An empty
// chunk carries nothing, so a file that has one is decoded from a copy without it. Returns the
// bytes to decode: `data` itself, or `copy`.
std::pair<const uint8_t*, size_t> WithoutEmptyImageData(const uint8_t* data, size_t size,
                                                       std::vector<uint8_t>& copy) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) return {data, size};
  size_t pos = sizeof kSignature;
  bool empty_found = false;
  // A chunk: its length (4 bytes, big-endian), its type (4), its data, its CRC (4).
  while (size - pos >= 12) {
    const size_t length = static_cast<size_t>(data[pos]) << 24 | static_cast<size_t>(data[pos + 1]) << 16 |
                          static_cast<size_t>(data[pos + 2]) << 8 | data[pos + 3];
    if (length > size - pos - 12) break;  // stb_image reports the cut-off chunk
    const size_t next = pos + 12 + length;
    if (length == 0 && std::memcmp(data + pos + 4, "IDAT", 4) == 0) {
      if (!empty_found) copy.assign(data, data + pos);
      empty_found = true;
    } else if (empty_found) {
      copy.insert(copy.end(), data + pos, data + next);
    }
    pos = next;
  }
  if (!empty_found) return {data, size};
  copy.insert(copy.end(), data + pos, data + size);  // the rest, cut off or not
  return {copy.data(), copy.size()};
}

void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<uint8_t> Surface::EncodePng() const {
  if (Empty()) throw Exception("Cannot encode picture: it has no pixels");
  std::vector<uint8_t> rgb(static_cast<size_t>(width_) * height_ * 3);
  size_t i = 0;
  for (TColor c : pixels_) {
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
  std::vector<uint8_t> png = EncodePng();
  std::string reason;
  FilePtr f(sys::OpenForWriting(path, reason));
  bool ok = f && std::fwrite(png.data(), 1, png.size(), f.get()) == png.size();
  if (f && std::fclose(f.release()) != 0) ok = false;
  if (!ok) throw Exception("Cannot write \"" + path + "\"");
}

Surface Surface::DecodePng(const uint8_t* data, size_t size) {
  if (data == nullptr || size == 0 || size > static_cast<size_t>(INT_MAX))
    throw Exception("Cannot decode picture: no PNG data");
  std::vector<uint8_t> copy;
  std::tie(data, size) = WithoutEmptyImageData(data, size, copy);
  int w = 0, h = 0, channels = 0;
  if (stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &channels) == 0)
    throw Exception(std::string("Cannot decode picture: ") + stbi_failure_reason());
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
    throw Exception("Cannot decode picture: " + std::to_string(w) + "x" + std::to_string(h) + " is too large");
  std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> rgb(
      stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 3), stbi_image_free);
  if (!rgb) throw Exception(std::string("Cannot decode picture: ") + stbi_failure_reason());
  Surface out(w, h);
  const stbi_uc* p = rgb.get();
  for (TColor& c : out.pixels_) {
    c = static_cast<TColor>(p[0]) << 16 | static_cast<TColor>(p[1]) << 8 | p[2];
    p += 3;
  }
  return out;
}

Surface Surface::LoadPng(const std::string& path) {
  RefuseIrregularFile(path);  // a FIFO in the picture's place would hold the open forever
  std::string reason;
  FilePtr f(sys::OpenForReading(path, reason));
  if (!f) throw Exception("Cannot read picture \"" + path + "\": Couldn't open " + path);
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (bytes.size() > static_cast<size_t>(INT_MAX)) break;
  }
  if (std::ferror(f.get())) throw Exception("Cannot read picture \"" + path + "\": a read failed");
  try {
    return DecodePng(bytes.data(), bytes.size());
  } catch (const Exception& e) {
    throw Exception("Cannot read picture \"" + path + "\": " + e.what());
  }
}

}  // namespace plat
