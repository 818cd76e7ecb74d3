// The display: a back surface the size of its control, filled and drawn on by the game and
// presented by Flip. It initialises itself when its form is first shown and raises OnRestoreSurface
// then and whenever its surfaces were lost, each time after clearing them to black.
#pragma once

#include <functional>
#include <string>

#include "platform/forms.h"
#include "platform/surface.h"
#include "platform/text.h"

namespace plat {

class TDXDraw;

// The back surface's text canvas. Holds the surface while in use; Release before presenting.
class TCanvas {
 public:
  explicit TCanvas(TDXDraw& owner) : owner_(owner) {}
  TColor BrushColor = clWhite;
  TColor FontColor = clBlack;
  std::string FontName = "Arial";
  int FontSize = 8;  // points at 96 dpi
  // Draws Windows-1252 text with its top-left corner at (x, y) on the brush colour.
  void TextOut(int x, int y, const std::string& text);
  void Release() {}

 private:
  TDXDraw& owner_;
};

class TDXDraw : public TControl {
 public:
  TDXDraw(TForm& owner, Rect bounds);

  std::function<void()> OnRestoreSurface;

  // True once the surfaces exist (after the form was first shown) and until they are lost.
  bool CanDraw() const { return initialized_ && !lost_; }
  bool Initialized() const { return initialized_; }
  Surface& BackSurface() { return back_; }
  TCanvas& Canvas() { return canvas_; }
  // Fills the whole back surface; nothing while the display cannot draw.
  void Fill(TColor color);
  // Presents the back surface; nothing before initialisation or while restoring. Lost surfaces are
  // restored first (OnRestoreSurface), then presented.
  void Flip();

  // Creates the surfaces and raises the restore event; the form calls it once it is visible.
  void Initialize();
  // The surfaces are gone (a display-mode change); the next flip or repaint restores them.
  void SurfacesLost() override { lost_ = true; }

  void Paint(Surface& client) override;
  void FormShown() override;
  void BeforeRepaint() override;
  bool Restoring() const { return restoring_; }

 private:
  void Restore();

  Surface back_;
  TCanvas canvas_;
  bool initialized_ = false;
  bool lost_ = false;
  bool restoring_ = false;
};

}  // namespace plat
