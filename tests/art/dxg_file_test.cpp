#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "art_fixture.h"
#include "platform/dxg_file.h"
#include "platform/errors.h"

namespace plat::test {
namespace {

class DxgFileTest : public ScratchDir {
 protected:
  // Where the compressed pixels of the first PNG in `bytes` begin.
  static size_t IdatData(const std::vector<uint8_t>& bytes) {
    const char* tag = "IDAT";
    auto it = std::search(bytes.begin(), bytes.end(), tag, tag + 4);
    EXPECT_NE(it, bytes.end());
    return static_cast<size_t>(it - bytes.begin()) + 4;
  }

  // Three items that exercise every stored field.
  static std::vector<TPictureCollectionItem> SampleItems() {
    std::vector<TPictureCollectionItem> items;
    items.push_back(MakeItem("Floor", Gradient(24, 24)));
    TPictureCollectionItem strip = MakeItem("Strip", Gradient(74, 24), true, 0xFF00FF);
    strip.PatternWidth = 24;
    strip.SkipWidth = 1;
    items.push_back(std::move(strip));
    TPictureCollectionItem odd = MakeItem(std::string("W\xE4nd \0x", 8), Gradient(3, 7), false, 0x123456);
    odd.PatternHeight = 2;
    odd.SkipHeight = 4096;
    items.push_back(std::move(odd));
    return items;
  }

  void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  static void ExpectSameItems(const std::vector<TPictureCollectionItem>& want, const TDXImageList& got) {
    ASSERT_EQ(got.Count(), static_cast<int>(want.size()));
    for (int i = 0; i < got.Count(); ++i) {
      SCOPED_TRACE(i);
      const TPictureCollectionItem& a = want[i];
      const TPictureCollectionItem& b = got.Item(i);
      EXPECT_EQ(a.Name, b.Name);
      EXPECT_EQ(a.PatternWidth, b.PatternWidth);
      EXPECT_EQ(a.PatternHeight, b.PatternHeight);
      EXPECT_EQ(a.SkipWidth, b.SkipWidth);
      EXPECT_EQ(a.SkipHeight, b.SkipHeight);
      EXPECT_EQ(a.Transparent, b.Transparent);
      EXPECT_EQ(a.TransparentColor, b.TransparentColor);
      EXPECT_TRUE(a.Picture == b.Picture);
    }
  }
};

TEST_F(DxgFileTest, RoundTripKeepsEveryField) {
  auto items = SampleItems();
  SaveDxg(PathOf("set.dxg"), items);
  TDXImageList list;
  list.LoadFromFile(PathOf("set.dxg"));
  ExpectSameItems(items, list);
  // Encoding is a pure function of the items: the same set gives the same bytes.
  EXPECT_EQ(EncodeDxg(items), EncodeDxg(LoadDxg(PathOf("set.dxg"))));
}

TEST_F(DxgFileTest, LetterCaseOfThePathIsResolved) {
  SaveDxg(PathOf("Tiles1.dxg"), SampleItems());
  TDXImageList list;
  list.LoadFromFile(PathOf("TILES1.DXG"));
  EXPECT_EQ(list.Count(), 3);
}

TEST_F(DxgFileTest, LoadReplacesTheItems) {
  TDXImageList list;
  list.Items().push_back(MakeItem("Old", Gradient(2, 2)));
  std::vector<TPictureCollectionItem> one;
  one.push_back(MakeItem("New", Gradient(5, 5)));
  SaveDxg(PathOf("one.dxg"), one);
  list.LoadFromFile(PathOf("one.dxg"));
  ExpectSameItems(one, list);
}

TEST_F(DxgFileTest, MissingFileLeavesTheSetUnchanged) {
  TDXImageList list;
  list.Items().push_back(MakeItem("Keep", Gradient(2, 2)));
  const std::string path = PathOf("nowhere/Tiles1.dxg");
  try {
    list.LoadFromFile(path);
    FAIL() << "no exception";
  } catch (const EFOpenError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Name(0), "Keep");
  // A folder cannot be opened as a file either.
  EXPECT_THROW(list.LoadFromFile(dir_.string()), EFOpenError);
  EXPECT_EQ(list.Count(), 1);
}

// Every cut of the file raises EReadError and keeps exactly the items that were complete before it.
TEST_F(DxgFileTest, TruncatedFileKeepsTheCompleteItems) {
  auto items = SampleItems();
  std::vector<uint8_t> full = EncodeDxg(items);
  // Where each item ends: the header has the same size whatever the count, so the encoding of the
  // first k items is the first bytes of the whole file.
  std::vector<size_t> item_end;
  for (size_t k = 1; k <= items.size(); ++k)
    item_end.push_back(
        EncodeDxg(std::vector<TPictureCollectionItem>(items.begin(), items.begin() + k)).size());
  ASSERT_EQ(item_end.back(), full.size());

  const std::string path = PathOf("cut.dxg");
  for (size_t length = 0; length < full.size(); ++length) {
    SCOPED_TRACE(length);
    WriteBytes(path, std::vector<uint8_t>(full.begin(), full.begin() + length));
    TDXImageList list;
    list.Items().push_back(MakeItem("Stale", Gradient(1, 1)));
    int complete = 0;
    while (complete < 3 && item_end[complete] <= length) ++complete;
    try {
      list.LoadFromFile(path);
      FAIL() << "no exception";
    } catch (const EReadError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    ASSERT_EQ(list.Count(), complete);
    for (int i = 0; i < complete; ++i) EXPECT_EQ(list.Name(i), items[i].Name);
  }
}

// Corrupt values raise EReadError naming the file, never a crash or a huge allocation.
TEST_F(DxgFileTest, CorruptFilesAreRejected) {
  std::vector<TPictureCollectionItem> one;
  one.push_back(MakeItem("Box", Gradient(4, 4)));
  const std::vector<uint8_t> good = EncodeDxg(one);
  // Offsets in a file whose one item is named "Box": header 12, name length 4 + 3, patterns 16,
  // flag 1, colour 4, PNG length 4, then the PNG whose width is at 16 and height at 20.
  constexpr size_t kName = 12, kPatterns = 19, kFlag = 35, kColour = 36, kPngLength = 40, kPng = 44;
  auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> out = good;
    std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<long>(at));
    return out;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"magic", patched(0, {'V', 'D', 'X', 'X'})},
      {"version", patched(4, {2, 0, 0, 0})},
      {"item count", patched(8, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"name length", patched(kName, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"negative pattern", patched(kPatterns, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"huge skip", patched(kPatterns + 12, {0x01, 0x10, 0, 0})},
      {"flag", patched(kFlag, {2})},
      {"colour", patched(kColour, {0, 0, 0, 1})},
      {"picture length", patched(kPngLength, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"picture signature", patched(kPng, {'X'})},
      {"picture width", patched(kPng + 16, {0x00, 0x00, 0x10, 0x01})},
      {"picture height", patched(kPng + 20, {0x7F, 0xFF, 0xFF, 0xFF})},
      {"zero width", patched(kPng + 16, {0, 0, 0, 0})},
      {"picture data", patched(IdatData(good), {0xDE, 0xAD, 0xBE, 0xEF, 0xDE, 0xAD})},
  };
  ASSERT_EQ(std::memcmp(good.data() + kName + 4, "Box", 3), 0);
  ASSERT_EQ(good[kPng + 1], 'P');
  const std::string path = PathOf("bad.dxg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(path, c.bytes);
    TDXImageList list;
    try {
      list.LoadFromFile(path);
      FAIL() << "no exception";
    } catch (const EReadError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    EXPECT_EQ(list.Count(), 0);
  }
}

TEST_F(DxgFileTest, EncodeRefusesWhatCannotBeStored) {
  TPictureCollectionItem empty = MakeItem("Empty", Surface());
  TPictureCollectionItem negative = MakeItem("Neg", Gradient(2, 2));
  negative.SkipWidth = -1;
  TPictureCollectionItem colour = MakeItem("Colour", Gradient(2, 2), true, 0x01000000);
  TPictureCollectionItem wide = MakeItem("Wide", Surface(4097, 1));
  for (const TPictureCollectionItem& item : {empty, negative, colour, wide}) {
    SCOPED_TRACE(item.Name);
    EXPECT_THROW(EncodeDxg({item}), Exception);
  }
}

// An empty IDAT chunk is legal and carries nothing. One ahead of the picture's data once made the
// decoder copy into a null pointer (a sanitizer stops on it); it must decode like the file without it.
TEST(PngTest, EmptyImageDataChunksAreSkipped) {
  const Surface picture = Gradient(5, 3);
  const std::vector<uint8_t> png = picture.EncodePng();
  const uint8_t empty_chunk[12] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E};
  const char* tag = "IDAT";
  const auto data_chunk = static_cast<size_t>(std::search(png.begin(), png.end(), tag, tag + 4) - png.begin()) - 4;
  const char* end_tag = "IEND";
  const auto end_chunk = static_cast<size_t>(std::search(png.begin(), png.end(), end_tag, end_tag + 4) - png.begin()) - 4;
  auto with_empty_at = [&](std::initializer_list<size_t> places) {
    std::vector<uint8_t> out = png;
    for (auto it = std::rbegin(places); it != std::rend(places); ++it)
      out.insert(out.begin() + static_cast<long>(*it), std::begin(empty_chunk), std::end(empty_chunk));
    return out;
  };
  for (const auto& bytes : {with_empty_at({data_chunk}), with_empty_at({data_chunk, data_chunk, end_chunk})}) {
    EXPECT_EQ(Surface::DecodePng(bytes.data(), bytes.size()), picture);
  }
  // With nothing but empty chunks there is no picture, and a picture cut off after one is refused.
  std::vector<uint8_t> no_data = with_empty_at({data_chunk});
  no_data.erase(no_data.begin() + static_cast<long>(data_chunk + 12), no_data.begin() + static_cast<long>(end_chunk + 12));
  std::vector<uint8_t> cut = with_empty_at({data_chunk});
  cut.resize(data_chunk + 12 + 20);
  for (const auto& bytes : {no_data, cut}) EXPECT_THROW(Surface::DecodePng(bytes.data(), bytes.size()), Exception);
}

TEST(ImageListTest, ItemOutsideTheSetRaisesListError) {
  TDXImageList list;
  list.Items().push_back(MakeItem("Floor", Gradient(1, 1)));
  list.Items().push_back(MakeItem("Wall", Gradient(1, 1)));
  EXPECT_EQ(list.Item(1).Name, "Wall");
  for (int index : {-1, 2, 1000, -2147483647 - 1}) {
    SCOPED_TRACE(index);
    try {
      (void)list.Item(index);
      FAIL() << "no exception";
    } catch (const EListError& e) {
      EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(index) + ")");
    }
    EXPECT_THROW((void)list.Name(index), EListError);
  }
  TDXImageList empty;
  EXPECT_THROW((void)empty.Item(0), EListError);
}

}  // namespace
}  // namespace plat::test
