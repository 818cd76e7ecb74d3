// The picture files from strangers: the menu picture (PNG) and image sets (.dxg) are bounded in the
// pixels they may declare, the bytes they may hold and the memory their data may unpack to; a file
// changed in place is never served from the decoded cache; letter case and the system's reasons are
// those of every other file; and a file swapped for a FIFO holds no load up.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../art/art_fixture.h"
#include "headless_session.h"
#include "platform/dxg_file.h"
#include "platform/errors.h"
#include "platform/forms.h"
#include "platform/midi_file.h"
#include "platform/rtl.h"

namespace plat::testing {
namespace {

using test::Gradient;
using test::MakeItem;

namespace fs = std::filesystem;

void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  PutBig32(png, static_cast<uint32_t>(data.size()));
  const size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  PutBig32(png, Crc32(png.data() + start, png.size() - start));
}

// A PNG whose header declares w x h (8-bit RGB) and whose image data is `zlib`.
std::vector<uint8_t> PngDeclaring(uint32_t w, uint32_t h, const std::vector<uint8_t>& zlib) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBig32(header, w);
  PutBig32(header, h);
  header.insert(header.end(), {8, 2, 0, 0, 0});
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", zlib);
  PutChunk(png, "IEND", {});
  return png;
}

// A zlib stream of `repeats` * 258 + 1 zero bytes in a few bits each: one literal 0, then copies of
// 258 bytes at distance 1, with fixed Huffman codes (about 160 bytes out for each byte in).
std::vector<uint8_t> ZerosZlib(size_t repeats) {
  std::vector<uint8_t> out = {0x78, 0x01};
  uint32_t bits = 0;
  int count = 0;
  auto put = [&](uint32_t value, int n) {  // LSB first
    for (int i = 0; i < n; ++i) {
      bits |= ((value >> i) & 1u) << count;
      if (++count == 8) {
        out.push_back(static_cast<uint8_t>(bits));
        bits = 0;
        count = 0;
      }
    }
  };
  auto code = [&](uint32_t value, int n) {  // Huffman codes go most significant bit first
    for (int i = n - 1; i >= 0; --i) put((value >> i) & 1u, 1);
  };
  put(1, 1);        // the last block
  put(1, 2);        // fixed codes
  code(0x30, 8);    // literal 0
  for (size_t i = 0; i < repeats; ++i) {
    code(0xC5, 8);  // length 258
    code(0, 5);     // distance 1
  }
  code(0, 7);  // end of block
  if (count > 0) out.push_back(static_cast<uint8_t>(bits));
  const uint64_t total = repeats * 258 + 1;
  PutBig32(out, static_cast<uint32_t>((total % 65521) << 16 | 1));  // Adler-32 of zeros
  return out;
}

// A zlib stream holding `data` as it is (one stored block).
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out = {0x78, 0x01, 0x01};
  const auto n = static_cast<uint16_t>(data.size());
  out.insert(out.end(), {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(~n),
                         static_cast<uint8_t>(~n >> 8)});
  out.insert(out.end(), data.begin(), data.end());
  uint32_t a = 1, b = 0;
  for (uint8_t byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBig32(out, b << 16 | a);
  return out;
}

// A PNG of a small picture of one colour, stored uncompressed: the same size whatever the colour.
std::vector<uint8_t> PlainPng(uint32_t w, uint32_t h, TColor colour) {
  std::vector<uint8_t> rows;
  for (uint32_t y = 0; y < h; ++y) {
    rows.push_back(0);
    for (uint32_t x = 0; x < w; ++x)
      rows.insert(rows.end(), {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                               static_cast<uint8_t>(colour)});
  }
  return PngDeclaring(w, h, StoredZlib(rows));
}

// An image-set file of `count` items, each a PNG declaring w x h over a few bytes of data.
std::vector<uint8_t> DxgDeclaring(uint32_t count, uint32_t w, uint32_t h) {
  std::vector<uint8_t> out = {'V', 'D', 'X', 'G', 1, 0, 0, 0};
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  put32(count);
  const std::vector<uint8_t> png = PngDeclaring(w, h, ZerosZlib(1));
  for (uint32_t i = 0; i < count; ++i) {
    put32(1);
    out.push_back('A');
    for (int k = 0; k < 4; ++k) put32(0);
    out.push_back(0);
    put32(0);
    put32(static_cast<uint32_t>(png.size()));
    out.insert(out.end(), png.begin(), png.end());
  }
  return out;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// What a load raised, or "" when it loaded.
std::string Failure(const std::function<void()>& load) {
  try {
    load();
  } catch (const Exception& e) {
    return e.what();
  }
  return "";
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class PictureFilesTest : public test::ScratchDir {
 protected:
  Session session_{""};
  ProbeForm form_{session_.app};
};

// Sizes are judged from the headers: what declares more than the budget is refused at once, naming
// the file, before any pixel memory is taken (a 16384 x 16384 menu picture of 32 KB once took
// 2.1 GB; 32 items of 4096 x 4096 in 68 KB took 4.2 GB).
TEST_F(PictureFilesTest, PicturesDeclaringTooManyPixelsAreRefusedFromTheirHeaders) {
  const std::string menu = PathOf("Menu.png");
  WriteBytes(menu, PngDeclaring(16384, 16384, ZerosZlib(100)));
  TImage image(form_, Rect{});
  std::string why = Failure([&] { image.LoadFromFile(menu); });
  EXPECT_TRUE(Contains(why, menu) && Contains(why, "16384x16384 is too large")) << why;
  for (uint32_t side : {4097u, 1u << 31}) {
    const auto png = PngDeclaring(side, 4096, ZerosZlib(1));
    EXPECT_TRUE(Contains(Failure([&] { Surface::DecodePng(png.data(), png.size()); }), "is too large")) << side;
  }
  // A long thin picture is no trouble: only the pixels count.
  const auto thin = PngDeclaring(16384, 1, ZerosZlib(200));
  EXPECT_EQ(Surface::DecodePng(thin.data(), thin.size()), Surface(16384, 1));

  struct Case {
    uint32_t count, w, h;
    const char* want;
  };
  const Case cases[] = {
      {32, 4096, 4096, "more than 16777216 pixels together"},
      {4097, 64, 64, "more than 16777216 pixels together"},
      {5, 4096, 1024, "more than 16777216 pixels together"},
      // Within the budget (exactly at it): the pictures are read, and the first one's data is short.
      {4, 4096, 1024, "item 0: "},
  };
  const std::string set = PathOf("Tiles1.dxg");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " of " + std::to_string(c.w) + "x" + std::to_string(c.h));
    WriteBytes(set, DxgDeclaring(c.count, c.w, c.h));
    TDXImageList list;
    why = Failure([&] { list.LoadFromFile(set); });
    EXPECT_TRUE(Contains(why, set) && Contains(why, c.want)) << why;
    EXPECT_EQ(list.Count(), 0);
  }
  // The writer refuses such a set too, so the tools never write one the game refuses.
  TPictureCollectionItem big = MakeItem("Big", Surface(4096, 4096)), one = MakeItem("One", Surface(1, 1));
  EXPECT_TRUE(Contains(Failure([&] { EncodeDxg({big, one}); }), "16777216 pixels together"));
}

// Compressed data that unpacks to far more than the picture needs is stopped when the decoder's
// memory reaches the picture's budget, instead of being unpacked to its end (up to 4 GB).
TEST_F(PictureFilesTest, DataUnpackingToFarMoreThanThePictureNeedsIsRefused) {
  // 64 x 64 RGB needs 12,352 bytes; this unpacks to 8 MiB.
  const auto bomb = PngDeclaring(64, 64, ZerosZlib((8u << 20) / 258));
  EXPECT_LT(bomb.size(), 60'000u);
  EXPECT_TRUE(Contains(Failure([&] { Surface::DecodePng(bomb.data(), bomb.size()); }), "unpacks to far more"));
  // The same picture with just its own data decodes: black.
  const auto fair = PngDeclaring(64, 64, ZerosZlib((64 * 193) / 258 + 1));
  EXPECT_EQ(Surface::DecodePng(fair.data(), fair.size()), Surface(64, 64));
}

// Files far larger than any picture or piece of music are refused from their size, before they are
// read (a sparse 3 GB menu picture was once read to 2.2 GB over 20 s).
TEST_F(PictureFilesTest, HugeFilesAreRefusedFromTheirSize) {
  struct Case {
    const char* name;
    std::uintmax_t size;
    std::function<void(const std::string&)> load;
    const char* want;
  };
  TImage image(form_, Rect{});
  TDXImageList list;
  const Case cases[] = {
      {"Menu.png", std::uintmax_t{3} << 30, [&](const std::string& p) { image.LoadFromFile(p); }, "larger than 64 MiB"},
      {"Menu2.png", (std::uintmax_t{64} << 20) + 1, [&](const std::string& p) { Surface::LoadPng(p); }, "larger than 64 MiB"},
      {"Tiles1.dxg", std::uintmax_t{3} << 30, [&](const std::string& p) { list.LoadFromFile(p); }, "larger than 64 MiB"},
      {"Music1.mid", (std::uintmax_t{16} << 20) + 1, [&](const std::string& p) { LoadMidiFile(p); }, "too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = PathOf(c.name);
    { std::ofstream touch(path); }
    fs::resize_file(path, c.size);  // sparse where the file system allows
    const std::string why = Failure([&] { c.load(path); });
    EXPECT_TRUE(Contains(why, path) && Contains(why, c.want)) << why;
  }
}

// A file rewritten in place with its size and modification time as they were is read again: the
// decoded cache is keyed on the bytes, not on what the file system says about them.
TEST_F(PictureFilesTest, AFileChangedInPlaceIsNeverServedStale) {
  const std::string menu = PathOf("Menu.png"), set = PathOf("Tiles1.dxg");
  const std::vector<uint8_t> red = PlainPng(8, 8, 0xFF0000), green = PlainPng(8, 8, 0x00FF00);
  ASSERT_EQ(red.size(), green.size());
  std::vector<uint8_t> good_set = EncodeDxg({MakeItem("Floor", Gradient(8, 8))});
  std::vector<uint8_t> broken_set = good_set;
  broken_set[4] = 2;  // the version

  auto rewrite_keeping_time = [](const std::string& path, const std::vector<uint8_t>& bytes) {
    const auto time = fs::last_write_time(path);
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    f.close();
    fs::last_write_time(path, time);
  };

  WriteBytes(menu, red);
  TImage image(form_, Rect{});
  image.LoadFromFile(menu);
  EXPECT_EQ(image.Picture.Pixel(0, 0), 0xFF0000u);
  rewrite_keeping_time(menu, green);
  image.LoadFromFile(menu);
  EXPECT_EQ(image.Picture.Pixel(0, 0), 0x00FF00u);
  // The same bytes again come from the cache, and what was handed out is the picture's own to change.
  image.Picture.SetPixel(0, 0, 0x0000FF);
  TImage other(form_, Rect{});
  other.LoadFromFile(menu);
  EXPECT_EQ(other.Picture.Pixel(0, 0), 0x00FF00u);

  WriteBytes(set, good_set);
  TDXImageList list;
  list.LoadFromFile(set);
  ASSERT_EQ(list.Count(), 1);
  rewrite_keeping_time(set, broken_set);
  EXPECT_TRUE(Contains(Failure([&] { list.LoadFromFile(set); }), "unsupported image-set version 2"));
}

// The menu picture gets the letter-case resolution every other file gets, and its open failures keep
// the system's reason.
TEST_F(PictureFilesTest, MenuPictureLetterCaseAndReasons) {
  fs::create_directories(dir_ / "DATA");
  WriteBytes(PathOf("DATA/MENU.PNG"), Surface(4, 4, 0x123456).EncodePng());
  TImage image(form_, Rect{});
  image.LoadFromFile(PathOf("data/Menu.png"));
  EXPECT_EQ(image.Picture, Surface(4, 4, 0x123456));

  const std::string missing = PathOf("data/Nothing.png");
  EXPECT_EQ(Failure([&] { image.LoadFromFile(missing); }),
            "Cannot read picture \"" + missing + "\": " + std::strerror(ENOENT));
#ifndef _WIN32  // permission bits are POSIX's
  if (::geteuid() != 0) {  // the superuser reads whatever the permissions say
    const std::string locked = PathOf("DATA/MENU.PNG");
    ::chmod(locked.c_str(), 0);
    EXPECT_EQ(Failure([&] { image.LoadFromFile(locked); }),
              "Cannot read picture \"" + locked + "\": " + std::strerror(EACCES));
  }
#endif
  EXPECT_EQ(image.Picture, Surface(4, 4, 0x123456));  // unchanged by the failures
}

#ifndef _WIN32  // FIFOs are POSIX's
// A file swapped for a FIFO and back while it is loaded over and over: each load reads the file, or
// refuses the FIFO or the missing file, and none opens the FIFO to wait for a writer (the picture and
// the music were once checked by path and then opened blocking). Any reader caught in a FIFO is let
// go by a writer, so the test ends whatever happens; it then reads nothing and fails its load.
TEST_F(PictureFilesTest, AFileSwappedForAFifoHoldsNoLoadUp) {
  static const uint8_t kMidi[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                                  'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::function<void(const std::string&)> load;
    std::vector<std::string> refusals;
  };
  const Case cases[] = {
      {"Menu.png", Surface(4, 4).EncodePng(), [&](const std::string& p) { TImage(form_, Rect{}).LoadFromFile(p); },
       {kNotARegularFile, std::strerror(ENOENT)}},
      {"Music1.mid", std::vector<uint8_t>(std::begin(kMidi), std::end(kMidi)), [](const std::string& p) { LoadMidiFile(p); },
       {"it is not a file", "cannot be found"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = PathOf(c.name), file = PathOf("file"), fifo = PathOf("fifo");
    WriteBytes(file, c.bytes);
    std::atomic<bool> done{false};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
      std::vector<std::string> parked;
      for (int n = 0; !done || !parked.empty(); ++n) {
        if (!done) {
          const std::string swap = PathOf("swap");
          ::unlink(swap.c_str());
          if (n % 2 == 0) {
            ::mkfifo(swap.c_str(), 0600);
          } else {
            ::link(file.c_str(), swap.c_str());
          }
          const std::string away = PathOf("away" + std::to_string(n));
          ::link(path.c_str(), away.c_str());  // what was there stays reachable
          ::rename(swap.c_str(), path.c_str());
          struct stat st{};
          if (::stat(away.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
            parked.push_back(away);
          } else {
            ::unlink(away.c_str());
          }
          ++swaps;
        }
        // A FIFO that a reader holds is opened for writing and closed: the reader gets an empty read.
        for (size_t i = 0; i < parked.size();) {
          int fd = ::open(parked[i].c_str(), O_WRONLY | O_NONBLOCK);
          if (fd >= 0) {
            ::close(fd);
            ++i;
          } else {
            ::unlink(parked[i].c_str());
            parked.erase(parked.begin() + static_cast<long>(i));
          }
        }
      }
    });
    int loaded = 0, refused = 0;
    std::string unexpected;
    for (int i = 0; i < 1000 || swaps < 1000; ++i) {
      const std::string why = Failure([&] { c.load(path); });
      bool known = why.empty();
      for (const std::string& r : c.refusals) known = known || Contains(why, r);
      (why.empty() ? loaded : refused) += 1;
      if (!known) unexpected = why;
    }
    done = true;
    swapper.join();
    EXPECT_EQ(unexpected, "");
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
    ::unlink(path.c_str());
  }
}

#endif

}  // namespace
}  // namespace plat::testing
