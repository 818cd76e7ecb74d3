/*
 * Converts picture items to the bytes of one image set and back. Writing checks and encodes the
 * items in memory, and the target is opened only once that has succeeded. Reading works on bytes
 * already in memory through a bounded cursor: the header first, then a pass that adds up the
 * declared picture sizes, then the items, each decoded and handed to the callback in turn. Both
 * directions apply the same limits to names, settings, colours, picture sides and total pixels.
 */
#include "platform/dxg_file.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/errors.h"
#include "platform/file_stream.h"
#include "platform/sys_files.h"

namespace plat {
namespace {

// A PNG's own header: the signature, then the IHDR chunk whose first fields are width and height.
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// 8 signature bytes, 4 of chunk length, 4 of chunk type, 4 of width and 4 of height. The type
// therefore starts at offset 12, the width at 16 and the height at 20.
constexpr size_t kPngHeaderSize = 24;
// Larger than any PNG of a 4096x4096 picture needs, small enough for the PNG codec's int sizes.
constexpr uint32_t kMaxPngLength = 256u << 20;

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  // Lowest byte first whatever the host's byte order: 0x0102 is written as 02 01 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t BigEndian32(const uint8_t* p) {
  // PNG stores its integers highest byte first, unlike the rest of the file: 00 00 01 00 is 256.
  // Each byte is widened before the shift so that a high first byte cannot run into an int's sign
  // bit.
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

bool PatternValueOk(int v) {
  return v >= 0 && v <= kDxgMaxPatternValue;
}

// Reads the file's bytes in order; a length beyond what the file still holds means it was cut short.
class Reader {
 public:
  // The name is held by reference, so the string must outlive the Reader.
  Reader(const uint8_t* data, size_t size, const std::string& name) : data_(data), size_(size), name_(name) {}

  // The next `size` bytes; EReadError when fewer are left.
  const uint8_t* Take(size_t size) {
    // Compared with what is left instead of adding to pos_, so a huge size cannot wrap around.
    // pos_ stays at or below size_, which keeps Remaining() from wrapping too.
    if (size > Remaining()) {
      pos_ = size_;
      throw EReadError(name_);
    }
    const uint8_t* at = data_ + pos_;
    pos_ += size;
    return at;
  }
  uint32_t U32() {
    const uint8_t* b = Take(4);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  uint8_t U8() { return *Take(1); }
  // A length field: a value beyond what the file still holds means the file was cut short.
  uint32_t Length(uint32_t bound, const char* what) {
    uint32_t n = U32();
    // The bound is tested first. With 10 bytes left and a bound of 1024, a length of 2000 is
    // reported as out of bounds, while 500 is reported as a read past the end.
    if (n > bound) Corrupt(std::string(what) + " length " + std::to_string(n) + " out of bounds");
    if (n > Remaining()) throw EReadError(name_);
    return n;
  }
  size_t Remaining() const { return size_ - pos_; }
  [[noreturn]] void Corrupt(const std::string& reason) const { throw EReadError(name_, reason); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  const std::string& name_;
};

// The pixels the pictures of a set declare in their headers together, counted as far as the file
// can be walked (the reading itself reports where it cannot), and stopping once over the budget.
uint64_t DeclaredPixels(const uint8_t* data, size_t size, uint32_t count) {
  // Errors raised during this walk are caught below, so the name never reaches a message.
  const std::string unnamed;
  Reader in(data, size, unnamed);
  uint64_t total = 0;
  try {
    // Magic, version and item count, which the caller has already read with its own Reader.
    in.Take(12);
    // The budget is tested before each item, so the total passes it by at most one picture of
    // 4096x4096, far from overflowing 64 bits.
    for (uint32_t i = 0; i < count && total <= kDxgMaxSetPixels; ++i) {
      in.Take(in.U32());           // the name
      in.Take(4 * 4 + 1 + 4);      // pattern settings, transparency flag and colour
      uint32_t png_length = in.U32();
      // Stopping early lets nothing through: ReadItem refuses the same item for the same length or
      // side. The minimum also guarantees that the width and height bytes read below exist.
      if (png_length < kPngHeaderSize || png_length > in.Remaining()) break;
      const uint8_t* png = in.Take(png_length);
      const uint64_t w = BigEndian32(png + 16), h = BigEndian32(png + 20);
      if (w > static_cast<uint64_t>(kDxgMaxPictureSide) || h > static_cast<uint64_t>(kDxgMaxPictureSide)) break;
      total += w * h;
    }
  } catch (const EReadError&) {
  }
  return total;
}

TPictureCollectionItem ReadItem(Reader& in, uint32_t index) {
  const std::string where = "item " + std::to_string(index) + ": ";
  TPictureCollectionItem item;
  uint32_t name_length = in.Length(kDxgMaxNameLength, "name");
  const uint8_t* name = in.Take(name_length);
  item.Name.assign(name, name + name_length);

  int32_t pattern[4];
  for (int32_t& v : pattern) v = in.I32();
  // Checked while still signed, so a stored 0xFFFFFFFF is seen as -1 and refused.
  for (int32_t v : pattern)
    if (!PatternValueOk(v)) in.Corrupt(where + "pattern setting " + std::to_string(v) + " out of bounds");
  item.PatternWidth = pattern[0];
  item.PatternHeight = pattern[1];
  item.SkipWidth = pattern[2];
  item.SkipHeight = pattern[3];

  uint8_t transparent = in.U8();
  if (transparent > 1) in.Corrupt(where + "transparent flag " + std::to_string(transparent));
  item.Transparent = transparent == 1;
  item.TransparentColor = in.U32();
  if (item.TransparentColor > 0xFFFFFF) in.Corrupt(where + "transparent colour out of range");

  uint32_t png_length = in.Length(kMaxPngLength, "picture");
  const uint8_t* png = in.Take(png_length);
  // Check the picture's size before decoding, so a corrupt header cannot make the decoder allocate
  // a huge picture.
  if (png_length < kPngHeaderSize || std::memcmp(png, kPngSignature, sizeof kPngSignature) != 0 ||
      std::memcmp(png + 12, "IHDR", 4) != 0)
    in.Corrupt(where + "picture is not a PNG");
  // Within the buffer, because the check above has ruled out anything shorter than 24 bytes.
  uint32_t w = BigEndian32(png + 16), h = BigEndian32(png + 20);
  if (w == 0 || h == 0 || w > kDxgMaxPictureSide || h > kDxgMaxPictureSide)
    in.Corrupt(where + "picture size " + std::to_string(w) + "x" + std::to_string(h) + " out of bounds");
  // Decoder failures are raised again as EReadError, so the message names the file and the item.
  try {
    item.Picture = Surface::DecodePng(png, png_length);
  } catch (const Exception& e) {
    in.Corrupt(where + e.what());
  }
  // The pixel budget was worked out from the headers, so it holds only if the decoded picture has
  // the declared size.
  if (item.Picture.Width() != static_cast<int>(w) || item.Picture.Height() != static_cast<int>(h))
    in.Corrupt(where + "picture does not match its header");
  return item;
}

}  // namespace

std::vector<uint8_t> EncodeDxg(const std::vector<TPictureCollectionItem>& items) {
  if (items.size() > kDxgMaxItems) throw Exception("Too many items for an image set");
  uint64_t pixels = 0;
  // Added up before any picture is encoded, so an oversized set is refused before the costly work.
  for (const TPictureCollectionItem& item : items)
    pixels += static_cast<uint64_t>(item.Picture.Width()) * static_cast<uint64_t>(item.Picture.Height());
  if (pixels > kDxgMaxSetPixels)
    throw Exception("The pictures of an image set may hold " + std::to_string(kDxgMaxSetPixels) +
                    " pixels together, not " + std::to_string(pixels));
  std::vector<uint8_t> out(kDxgMagic, kDxgMagic + 4);
  PutU32(out, kDxgVersion);
  PutU32(out, static_cast<uint32_t>(items.size()));
  for (size_t i = 0; i < items.size(); ++i) {
    const TPictureCollectionItem& item = items[i];
    const std::string where = "Item " + std::to_string(i) + " (\"" + item.Name + "\"): ";
    if (item.Name.size() > kDxgMaxNameLength) throw Exception(where + "name too long");
    for (int v : {item.PatternWidth, item.PatternHeight, item.SkipWidth, item.SkipHeight})
      if (!PatternValueOk(v)) throw Exception(where + "pattern setting out of bounds");
    if (item.TransparentColor > 0xFFFFFF) throw Exception(where + "transparent colour out of range");
    const Surface& pic = item.Picture;
    if (pic.Empty() || pic.Width() > kDxgMaxPictureSide || pic.Height() > kDxgMaxPictureSide)
      throw Exception(where + "picture must be 1x1 to 4096x4096");
    // Encoded ahead of the item's fields because the PNG's length has to be written before its
    // bytes.
    std::vector<uint8_t> png = pic.EncodePng();

    PutU32(out, static_cast<uint32_t>(item.Name.size()));
    out.insert(out.end(), item.Name.begin(), item.Name.end());
    // The order must match the one in which ReadItem fills its pattern array. The values are known
    // to be non-negative here, so the cast keeps them unchanged.
    for (int v : {item.PatternWidth, item.PatternHeight, item.SkipWidth, item.SkipHeight})
      PutU32(out, static_cast<uint32_t>(v));
    out.push_back(item.Transparent ? 1 : 0);
    PutU32(out, item.TransparentColor);
    PutU32(out, static_cast<uint32_t>(png.size()));
    out.insert(out.end(), png.begin(), png.end());
  }
  return out;
}

void SaveDxg(const std::string& path, const std::vector<TPictureCollectionItem>& items) {
  // Encoding comes before opening, so items that cannot be stored raise their exception without
  // the path being touched.
  std::vector<uint8_t> bytes = EncodeDxg(items);
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::string reason;
  std::unique_ptr<std::FILE, Closer> f(sys::OpenForWriting(path, reason));
  if (!f) throw Exception("Cannot create file \"" + path + "\": " + reason);
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
  // release() hands the file over so that it is closed only once. fclose stands first in the
  // condition so that it runs even after a short write, and its result counts because buffered
  // bytes may only fail to reach the disk at this point.
  ok = std::fclose(f.release()) == 0 && ok;
  if (!ok) throw Exception("Cannot write file \"" + path + "\"");
}

std::vector<uint8_t> ReadDxgFile(const std::string& path) {
  TFileStream stream(path);
  std::vector<uint8_t> bytes;
  if (!stream.ReadAll(bytes, kDxgMaxFileBytes))
    throw EReadError(path, "the file is larger than " + std::to_string(kDxgMaxFileBytes >> 20) + " MiB");
  return bytes;
}

void ReadDxg(const uint8_t* data, size_t size, const std::string& name,
             const std::function<void(TPictureCollectionItem&&)>& append) {
  Reader in(data, size, name);
  // A file of fewer than four bytes fails in Take as cut short, not as a wrong magic.
  if (std::memcmp(in.Take(4), kDxgMagic, 4) != 0) in.Corrupt("not an image-set file");
  uint32_t version = in.U32();
  if (version != kDxgVersion) in.Corrupt("unsupported image-set version " + std::to_string(version));
  uint32_t count = in.U32();
  if (count > kDxgMaxItems) in.Corrupt("item count " + std::to_string(count) + " out of bounds");
  // Walks the data from the start with a separate Reader, so the position of `in` stays at the
  // first item.
  const uint64_t pixels = DeclaredPixels(data, size, count);
  if (pixels > kDxgMaxSetPixels)
    in.Corrupt("the pictures hold more than " + std::to_string(kDxgMaxSetPixels) + " pixels together");
  // Each item is handed over before the next is decoded. A count of zero never calls `append`.
  for (uint32_t i = 0; i < count; ++i) append(ReadItem(in, i));
}

std::vector<TPictureCollectionItem> LoadDxg(const std::string& path) {
  std::vector<uint8_t> bytes = ReadDxgFile(path);
  std::vector<TPictureCollectionItem> items;
  // The items collect in a local vector, so a failure part way gives the caller none of them,
  // unlike ReadDxg with its callback.
  ReadDxg(bytes.data(), bytes.size(), path, [&](TPictureCollectionItem&& item) { items.push_back(std::move(item)); });
  return items;
}

}  // namespace plat
