// Image-set files (.dxg): the items of one image set in order, each with its name, pattern
// division, transparency settings and picture. The layout is described in docs/formats.md:
//
//   header  "VDXG", uint32 version (1), uint32 item count
//   item    uint32 name length, name bytes, int32 PatternWidth, PatternHeight, SkipWidth,
//           SkipHeight, uint8 Transparent (0 or 1), uint32 TransparentColor (0x00RRGGBB),
//           uint32 PNG length, PNG bytes
//
// All integers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/image_list.h"

namespace plat {

constexpr char kDxgMagic[4] = {'V', 'D', 'X', 'G'};
constexpr uint32_t kDxgVersion = 1;

// Bounds that keep a corrupt file from asking for huge amounts of memory.
constexpr uint32_t kDxgMaxItems = 65536;
constexpr uint32_t kDxgMaxNameLength = 1024;
constexpr int kDxgMaxPictureSide = 4096;
constexpr int kDxgMaxPatternValue = 4096;
// All the pictures of one set together: as many pixels as one picture may have (kMaxPicturePixels,
// 64 MiB decoded), checked from the pictures' headers before any is decoded.
constexpr uint64_t kDxgMaxSetPixels = kMaxPicturePixels;
// The largest image-set file read.
constexpr uint64_t kDxgMaxFileBytes = uint64_t{64} << 20;

// The bytes of an image-set file holding `items`. Raises plat::Exception when an item cannot be
// stored (a name or setting out of bounds, a picture larger than 4096x4096).
std::vector<uint8_t> EncodeDxg(const std::vector<TPictureCollectionItem>& items);
// Writes EncodeDxg(items) to `path`; raises plat::Exception naming the path on failure.
void SaveDxg(const std::string& path, const std::vector<TPictureCollectionItem>& items);

// The bytes of the image-set file at `path` (see TFileStream: letter case resolved, only a regular
// file, opened without blocking). Raises EFOpenError when it cannot be opened, EReadError(path,
// reason) when it is larger than kDxgMaxFileBytes or a read fails.
std::vector<uint8_t> ReadDxgFile(const std::string& path);

// Reads an image-set file held in memory, calling `append` for each complete item in order. A file
// that ends early raises EReadError(name); one that is corrupt (wrong magic or version, a value out of
// bounds, an undecodable picture, pictures of more than kDxgMaxSetPixels together) raises
// EReadError(name, reason). The items appended before the failure stay appended.
void ReadDxg(const uint8_t* data, size_t size, const std::string& name,
             const std::function<void(TPictureCollectionItem&&)>& append);

// Reads a whole image-set file into a vector (tools); the failures of ReadDxgFile and ReadDxg.
std::vector<TPictureCollectionItem> LoadDxg(const std::string& path);

}  // namespace plat
