// The simple controls: a picture that catches clicks, and a text label.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/decoded_cache.h"
#include "platform/forms.h"
#include "platform/pixel_copy.h"
#include "platform/text.h"

namespace plat {

void TImage::LoadFromFile(const std::string& path) {
  static DecodedCache<Surface> decoded;
  std::vector<uint8_t> bytes = Surface::ReadPngFile(path);  // raises, naming the file and why
  if (auto picture = decoded.Find(path, bytes)) {
    Picture = std::move(*picture);
    return;
  }
  Surface loaded = Surface::DecodePngFile(path, bytes);
  const uint64_t cost = bytes.size() + static_cast<uint64_t>(loaded.Width()) * loaded.Height() * sizeof(TColor);
  decoded.Store(path, std::move(bytes), loaded, cost);
  Picture = std::move(loaded);
}

void TImage::Paint(Surface& client) {
  if (Picture.Empty()) return;
  // Unstretched, at the control's top-left corner, clipped to the control.
  Rect from{0, 0, std::min(Picture.Width(), Bounds.w), std::min(Picture.Height(), Bounds.h)};
  CopyPixels(client, Picture, from, Bounds.x, Bounds.y);
}

void TImage::MouseDown(int x, int y, int button, TShiftState shift) {
  (void)x, (void)y, (void)shift;
  if (button == 1) pressed_ = true;
}

void TImage::MouseUp(int x, int y, int button, TShiftState shift) {
  (void)shift;
  if (button != 1) return;
  bool wasPressed = pressed_;
  pressed_ = false;
  // A click is the left button pressed and released over the picture.
  bool inside = x >= Bounds.x && x < Bounds.x + Bounds.w && y >= Bounds.y && y < Bounds.y + Bounds.h;
  if (wasPressed && inside && OnClick) OnClick();
}

void TLabel::Paint(Surface& client) {
  if (Bounds.w <= 0 || Bounds.h <= 0) return;
  // Drawn into a piece of the picture the label's size, so the text is clipped to the label.
  Surface piece(Bounds.w, Bounds.h, BackColor);
  if (Transparent) CopyPixels(piece, client, Bounds, 0, 0);
  if (!Caption.empty()) {
    FontSpec font{FontName, 0, FontPixelHeight};
    DrawText(piece, 0, 0, Caption, font, FontColor, std::nullopt);
  }
  CopyPixels(client, piece, Rect{0, 0, Bounds.w, Bounds.h}, Bounds.x, Bounds.y);
}

}  // namespace plat
