/*
 * Keeps a back surface that the game draws on between paints and copies it into the form's picture
 * when the form repaints. Drawing, flipping and painting are each gated by the initialised, lost
 * and restoring flags, so calls made at the wrong moment do nothing.
 */
#include "platform/display.h"

#include "platform/application.h"
#include "platform/pixel_copy.h"

namespace plat {

void TCanvas::TextOut(int x, int y, const std::string& text) {
  if (!owner_.CanDraw()) return;
  FontSpec font{FontName, FontSize, 0};
  DrawText(owner_.BackSurface(), x, y, text, font, FontColor, BrushColor);
}

TDXDraw::TDXDraw(TForm& owner, Rect bounds) : TControl(owner, bounds), canvas_(*this) {}

void TDXDraw::Fill(TColor color) {
  if (CanDraw()) back_.Fill(color);
}

void TDXDraw::FormShown() {
  if (!initialized_) Owner().App().Guarded([this] { Initialize(); });
}

void TDXDraw::Initialize() {
  if (initialized_) return;
  back_ = Surface(Bounds.w, Bounds.h, clBlack);
  initialized_ = true;
  lost_ = false;
  Restore();
  Owner().Repaint();
}

void TDXDraw::Restore() {
  back_.Fill(clBlack);
  // Cleared before the handler so that it can draw. A loss during the handler sets the flag again,
  // and a later repaint restores once more.
  lost_ = false;
  TApplication& app = Owner().App();
  // Flips are ignored until the handler has returned (a modal menu inside it included).
  restoring_ = true;
  app.GetBackend().Trace("restore");
  if (OnRestoreSurface) app.Guarded(OnRestoreSurface);
  restoring_ = false;
}

void TDXDraw::BeforeRepaint() {
  // A repaint from a modal loop inside the handler must not start the handler a second time.
  if (initialized_ && lost_ && !restoring_) Restore();
}

void TDXDraw::Flip() {
  if (!initialized_ || restoring_) return;
  if (lost_) Restore();
  // Repaint restores again if the surfaces were lost inside the restore handler.
  Owner().Repaint();
  if (Owner().Visible()) Owner().App().GetBackend().Trace("flip");
}

void TDXDraw::Paint(Surface& client) {
  if (!initialized_ || lost_) return;
  CopyPixels(client, back_, Rect{0, 0, back_.Width(), back_.Height()}, Bounds.x, Bounds.y);
}

}  // namespace plat
