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
constexpr size_t kPngHeaderSize = 24;
// Larger than any PNG of a 4096x4096 picture needs, small enough for the PNG codec's int sizes.
constexpr uint32_t kMaxPngLength = 256u << 20;

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t BigEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

bool PatternValueOk(int v) {
  return v >= 0 && v <= kDxgMaxPatternValue;
}

// Reads from the source while counting, so that lengths can be checked against what is left.
class Reader {
 public:
  Reader(const DxgSource& source, uint64_t total, const std::string& name)
      : source_(source), total_(total), name_(name) {}

  void Bytes(void* out, size_t size) {
    size_t got = size == 0 ? 0 : source_(out, size);
    consumed_ += got;
    if (got != size) throw EReadError(name_);
  }
  uint32_t U32() {
    uint8_t b[4];
    Bytes(b, 4);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  uint8_t U8() {
    uint8_t b;
    Bytes(&b, 1);
    return b;
  }
  // A length field: a value beyond what the file still holds means the file was cut short.
  uint32_t Length(uint32_t bound, const char* what) {
    uint32_t n = U32();
    if (n > bound) Corrupt(std::string(what) + " length " + std::to_string(n) + " out of bounds");
    if (n > Remaining()) throw EReadError(name_);
    return n;
  }
  uint64_t Remaining() const { return consumed_ >= total_ ? 0 : total_ - consumed_; }
  [[noreturn]] void Corrupt(const std::string& reason) const { throw EReadError(name_, reason); }

 private:
  const DxgSource& source_;
  uint64_t total_;
  uint64_t consumed_ = 0;
  const std::string& name_;
};

TPictureCollectionItem ReadItem(Reader& in, uint32_t index) {
  const std::string where = "item " + std::to_string(index) + ": ";
  TPictureCollectionItem item;
  uint32_t name_length = in.Length(kDxgMaxNameLength, "name");
  item.Name.resize(name_length);
  in.Bytes(item.Name.data(), name_length);

  int32_t pattern[4];
  for (int32_t& v : pattern) v = in.I32();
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
  std::vector<uint8_t> png(png_length);
  in.Bytes(png.data(), png.size());
  // Check the picture's size before decoding, so a corrupt header cannot make the decoder allocate
  // a huge picture.
  if (png.size() < kPngHeaderSize || std::memcmp(png.data(), kPngSignature, sizeof kPngSignature) != 0 ||
      std::memcmp(png.data() + 12, "IHDR", 4) != 0)
    in.Corrupt(where + "picture is not a PNG");
  uint32_t w = BigEndian32(png.data() + 16), h = BigEndian32(png.data() + 20);
  if (w == 0 || h == 0 || w > kDxgMaxPictureSide || h > kDxgMaxPictureSide)
    in.Corrupt(where + "picture size " + std::to_string(w) + "x" + std::to_string(h) + " out of bounds");
  try {
    item.Picture = Surface::DecodePng(png.data(), png.size());
  } catch (const Exception& e) {
    in.Corrupt(where + e.what());
  }
  if (item.Picture.Width() != static_cast<int>(w) || item.Picture.Height() != static_cast<int>(h))
    in.Corrupt(where + "picture does not match its header");
  return item;
}

}  // namespace

std::vector<uint8_t> EncodeDxg(const std::vector<TPictureCollectionItem>& items) {
  if (items.size() > kDxgMaxItems) throw Exception("Too many items for an image set");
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
    std::vector<uint8_t> png = pic.EncodePng();

    PutU32(out, static_cast<uint32_t>(item.Name.size()));
    out.insert(out.end(), item.Name.begin(), item.Name.end());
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
  std::vector<uint8_t> bytes = EncodeDxg(items);
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::string reason;
  std::unique_ptr<std::FILE, Closer> f(sys::OpenForWriting(path, reason));
  if (!f) throw Exception("Cannot create file \"" + path + "\": " + reason);
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
  ok = std::fclose(f.release()) == 0 && ok;
  if (!ok) throw Exception("Cannot write file \"" + path + "\"");
}

void ReadDxg(const DxgSource& source, uint64_t total, const std::string& name,
             const std::function<void(TPictureCollectionItem&&)>& append) {
  Reader in(source, total, name);
  char magic[4];
  in.Bytes(magic, 4);
  if (std::memcmp(magic, kDxgMagic, 4) != 0) in.Corrupt("not an image-set file");
  uint32_t version = in.U32();
  if (version != kDxgVersion) in.Corrupt("unsupported image-set version " + std::to_string(version));
  uint32_t count = in.U32();
  if (count > kDxgMaxItems) in.Corrupt("item count " + std::to_string(count) + " out of bounds");
  for (uint32_t i = 0; i < count; ++i) append(ReadItem(in, i));
}

std::vector<TPictureCollectionItem> LoadDxg(const std::string& path) {
  TFileStream stream(path);
  std::vector<TPictureCollectionItem> items;
  ReadDxg([&](void* out, size_t size) { return stream.Read(out, size); }, stream.Size(), path,
          [&](TPictureCollectionItem&& item) { items.push_back(std::move(item)); });
  return items;
}

}  // namespace plat
