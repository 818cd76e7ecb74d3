// The one PNG decoder of every target: stb_image, with a memory budget for each decode.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace plat {
namespace {

// What one decode may still allocate; stb_image takes its memory through the functions below, so a
// picture whose compressed data unpacks to far more than its size needs is stopped there.
struct DecodeBudget {
  size_t left = 0;
  bool exceeded = false;
};
thread_local DecodeBudget* active_budget = nullptr;

// Each block carries its size in front, aligned as malloc aligns.
constexpr size_t kBlockHeader = alignof(std::max_align_t);

void* BudgetedMalloc(size_t size) {
  DecodeBudget* budget = active_budget;
  if (budget != nullptr) {
    if (size > budget->left) {
      budget->exceeded = true;
      return nullptr;
    }
    budget->left -= size;
  }
  auto* block = static_cast<unsigned char*>(std::malloc(size + kBlockHeader));
  if (block == nullptr) {
    if (budget != nullptr) budget->left += size;
    return nullptr;
  }
  std::memcpy(block, &size, sizeof size);
  return block + kBlockHeader;
}

void BudgetedFree(void* p) {
  if (p == nullptr) return;
  auto* block = static_cast<unsigned char*>(p) - kBlockHeader;
  size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  if (active_budget != nullptr) active_budget->left += size;
  std::free(block);
}

void* BudgetedRealloc(void* p, size_t size) {
  if (p == nullptr) return BudgetedMalloc(size);
  auto* block = static_cast<unsigned char*>(p) - kBlockHeader;
  size_t old = 0;
  std::memcpy(&old, block, sizeof old);
  DecodeBudget* budget = active_budget;
  if (budget != nullptr && size > old) {
    if (size - old > budget->left) {
      budget->exceeded = true;
      return nullptr;  // the old block stays as it was, as realloc leaves it
    }
  }
  auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kBlockHeader));
  if (grown == nullptr) return nullptr;
  if (budget != nullptr) budget->left = budget->left + old - size;
  std::memcpy(grown, &size, sizeof size);
  return grown + kBlockHeader;
}

}  // namespace
}  // namespace plat

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#define STBI_MALLOC(size) plat::BudgetedMalloc(size)
#define STBI_REALLOC(p, size) plat::BudgetedRealloc(p, size)
#define STBI_FREE(p) plat::BudgetedFree(p)

#include <stb_image.h>

#include "platform/errors.h"
#include "platform/file_stream.h"
#include "platform/surface.h"

namespace plat {
namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Working memory a decode may take besides the compressed bytes: 16 bytes a pixel covers the
// unpacked rows and the decoded picture of every PNG layout (16-bit RGBA included), with room to
// spare; a megabyte more for small pictures.
constexpr size_t kDecodeBytesPerPixel = 16;
constexpr size_t kDecodeSlack = 1 << 20;

uint32_t BigEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

Exception TooLarge(uint64_t w, uint64_t h) {
  return Exception("Cannot decode picture: " + std::to_string(w) + "x" + std::to_string(h) + " is too large (at most " +
                   std::to_string(kMaxPicturePixels) + " pixels)");
}

// Sets the budget of the decodes on this thread while it lives.
class BudgetScope {
 public:
  explicit BudgetScope(size_t bytes) : previous_(active_budget) {
    budget_.left = bytes;
    active_budget = &budget_;
  }
  ~BudgetScope() { active_budget = previous_; }
  BudgetScope(const BudgetScope&) = delete;
  BudgetScope& operator=(const BudgetScope&) = delete;
  bool Exceeded() const { return budget_.exceeded; }

 private:
  DecodeBudget budget_;
  DecodeBudget* previous_;
};

// stb_image allocates its buffer for the compressed picture at the first IDAT chunk that holds
// data, and copies an empty chunk before that into a null pointer, which is undefined. An empty
// chunk carries nothing, so a file that has one is decoded from a copy without it. Returns the
// bytes to decode: `data` itself, or `copy`.
std::pair<const uint8_t*, size_t> WithoutEmptyImageData(const uint8_t* data, size_t size,
                                                       std::vector<uint8_t>& copy) {
  if (size < sizeof kPngSignature || std::memcmp(data, kPngSignature, sizeof kPngSignature) != 0) return {data, size};
  size_t pos = sizeof kPngSignature;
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

}  // namespace

Surface Surface::DecodePng(const uint8_t* data, size_t size) {
  if (data == nullptr || size == 0 || size > static_cast<size_t>(INT_MAX))
    throw Exception("Cannot decode picture: no PNG data");
  // The size from the header (the signature, then the IHDR chunk: width and height first), checked
  // before anything is allocated.
  if (size >= 24 && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0 &&
      std::memcmp(data + 12, "IHDR", 4) == 0) {
    const uint64_t w = BigEndian32(data + 16), h = BigEndian32(data + 20);
    if (w * h > static_cast<uint64_t>(kMaxPicturePixels)) throw TooLarge(w, h);
  }
  std::vector<uint8_t> copy;
  std::tie(data, size) = WithoutEmptyImageData(data, size, copy);
  int w = 0, h = 0, channels = 0;
  if (stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &channels) == 0)
    throw Exception(std::string("Cannot decode picture: ") + stbi_failure_reason());
  const uint64_t pixels = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
  if (w <= 0 || h <= 0 || pixels > static_cast<uint64_t>(kMaxPicturePixels)) throw TooLarge(w, h);
  Surface out;
  {
    BudgetScope budget(size + kDecodeBytesPerPixel * pixels + kDecodeSlack);
    std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> rgb(
        stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 3), stbi_image_free);
    if (!rgb && budget.Exceeded())
      throw Exception("Cannot decode picture: its data unpacks to far more than " + std::to_string(w) + "x" +
                      std::to_string(h) + " pixels need");
    if (!rgb) throw Exception(std::string("Cannot decode picture: ") + stbi_failure_reason());
    out = Surface(w, h);
    const stbi_uc* p = rgb.get();
    TColor* c = out.Own();
    for (uint64_t i = 0; i < pixels; ++i, p += 3)
      c[i] = static_cast<TColor>(p[0]) << 16 | static_cast<TColor>(p[1]) << 8 | p[2];
  }
  return out;
}

std::vector<uint8_t> Surface::ReadPngFile(const std::string& path) {
  OpenFailure failure;
  TFileStream stream(path, failure);
  if (!stream.IsOpen()) {
    // Something other than a file is refused as every file the game reads refuses it.
    if (failure.irregular) throw EFOpenError(path, failure.reason);
    throw Exception("Cannot read picture \"" + path + "\": " + failure.reason);
  }
  std::vector<uint8_t> bytes;
  try {
    if (!stream.ReadAll(bytes, kMaxPictureFileBytes))
      throw Exception("Cannot read picture \"" + path + "\": the file is larger than " +
                      std::to_string(kMaxPictureFileBytes >> 20) + " MiB");
  } catch (const EReadError&) {
    throw Exception("Cannot read picture \"" + path + "\": a read failed");
  }
  return bytes;
}

Surface Surface::DecodePngFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  try {
    return DecodePng(bytes.data(), bytes.size());
  } catch (const Exception& e) {
    throw Exception("Cannot read picture \"" + path + "\": " + e.what());
  }
}

Surface Surface::LoadPng(const std::string& path) { return DecodePngFile(path, ReadPngFile(path)); }

}  // namespace plat
