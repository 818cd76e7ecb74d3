// Text rasterised by GDI: the named face (Windows' own Arial) at the wanted size, grayscale
// antialiased, drawn white on black into a DIB section whose brightness is the coverage.
#include "platform/win32/windows_api.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "platform/errors.h"
#include "platform/text_raster.h"
#include "platform/win32/wide.h"

namespace plat::raster {
namespace {

constexpr int kDpi = 96;  // the desktop's logical resolution; point sizes are measured against it

// A memory device context and the fonts made so far, kept for the life of the program.
class Gdi {
 public:
  Gdi() : dc_(CreateCompatibleDC(nullptr)) {}
  ~Gdi() {
    if (dc_ != nullptr) DeleteDC(dc_);
    for (auto& [key, font] : fonts_) DeleteObject(font);
  }

  // The device context with the font selected.
  HDC Select(const FontSpec& wanted) {
    if (dc_ == nullptr) throw Exception("Cannot draw text: no device context");
    int height = wanted.pixelHeight > 0 ? wanted.pixelHeight : MulDiv(std::max(1, wanted.points), kDpi, 72);
    auto key = std::make_tuple(wanted.name, wanted.bold, height);
    auto it = fonts_.find(key);
    if (it == fonts_.end()) {
      // A negative height asks for the character height (the em), as point sizes mean.
      HFONT font = CreateFontW(-height, 0, 0, 0, wanted.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                               DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                               DEFAULT_PITCH | FF_SWISS, win32::Widen(wanted.name).c_str());
      if (font == nullptr) throw Exception("No font found for \"" + wanted.name + "\"");
      it = fonts_.emplace(key, font).first;
    }
    SelectObject(dc_, it->second);
    return dc_;
  }

 private:
  HDC dc_;
  std::map<std::tuple<std::string, bool, int>, HFONT> fonts_;
};

Gdi& Context() {
  static Gdi gdi;
  return gdi;
}

}  // namespace

Rect MeasureUtf8(const std::string& utf8, const FontSpec& font) {
  HDC dc = Context().Select(font);
  std::wstring text = win32::Widen(utf8);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SIZE size{0, metrics.tmHeight};
  if (!text.empty() && !GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size))
    size.cx = 0;
  return Rect{0, 0, static_cast<int>(size.cx), static_cast<int>(size.cy)};
}

TextMask RasteriseUtf8(const std::string& utf8, const FontSpec& font) {
  TextMask mask;
  Rect cell = MeasureUtf8(utf8, font);
  if (utf8.empty() || cell.w <= 0 || cell.h <= 0) return mask;
  HDC dc = Context().Select(font);
  // The last glyph's ink may reach past the text's advance (an "e" by a pixel): room for it, so that
  // it is not cut off.
  const int room = cell.w + cell.h / 2 + 2;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = room;
  info.bmiHeader.biHeight = -cell.h;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr || bits == nullptr) throw Exception("Cannot draw text: no memory for its picture");
  HGDIOBJ old = SelectObject(dc, bitmap);
  std::fill_n(static_cast<uint32_t*>(bits), static_cast<size_t>(room) * cell.h, 0u);
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_TOP | TA_LEFT | TA_NOUPDATECP);
  std::wstring text = win32::Widen(utf8);
  TextOutW(dc, 0, 0, text.c_str(), static_cast<int>(text.size()));
  GdiFlush();
  // Grayscale antialiasing gives equal channels; the brightest one stands for the coverage.
  const auto* px = static_cast<const uint32_t*>(bits);
  const auto coverage = [&](int x, int y) {
    const uint32_t p = px[static_cast<size_t>(y) * room + x];
    return static_cast<uint8_t>(std::max({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF}));
  };
  int width = cell.w;
  for (int x = room - 1; x >= cell.w && width == cell.w; --x)
    for (int y = 0; y < cell.h; ++y)
      if (coverage(x, y) != 0) {
        width = x + 1;
        break;
      }
  mask.width = width;
  mask.height = cell.h;
  mask.advance = width > cell.w ? cell.w : 0;
  mask.coverage.resize(static_cast<size_t>(width) * cell.h);
  for (int y = 0; y < cell.h; ++y)
    for (int x = 0; x < width; ++x) mask.coverage[static_cast<size_t>(y) * width + x] = coverage(x, y);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  return mask;
}

}  // namespace plat::raster
