// The single-line edit box: one line of Windows-1252 text with a caret, a selection, the clipboard
// and horizontal scrolling, drawn white on black without a border.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms.h"
#include "platform/text.h"

namespace plat {

class TEdit : public TControl {
 public:
  TEdit(TForm& owner, Rect bounds);

  // Runs first for every key that reaches the box; setting Key to 0 keeps the box from acting on it.
  std::function<void(uint16_t& Key, TShiftState Shift)> OnKeyDown;

  FontSpec Font{"Arial", 0, 16};
  TColor FontColor = clWhite;
  TColor BackColor = clBlack;

  // The whole text, one byte per character (Windows-1252; every byte value is kept).
  const std::string& Text() const { return text_; }
  // Replaces the text and puts the caret at its end, nothing selected.
  void SetText(std::string text);

  // The selection as the toolkit counts it: 0-based start and length; the caret is at one of its ends.
  int SelStart() const;
  int SelLength() const;
  std::string SelText() const;
  // Selects `length` characters from `start` (both clamped to the text), the caret at the far end.
  void SetSel(int start, int length);
  void SelectAll();
  int CaretPos() const { return caret_; }

  // The clipboard operations the keys and menus of an edit box offer.
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();

  // Pixels the text is scrolled to the left so that the caret stays in view.
  int ScrollX() const { return scroll_; }
  // Left edge of the character at `index` (0 to the text's length) in text pixels, before scrolling.
  int CharLeft(int index);

  bool CanFocus() const override { return Visible; }
  void Paint(Surface& client) override;
  bool KeyDown(uint16_t& key, TShiftState shift) override;
  void TextInput(const std::string& text) override;
  void MouseDown(int x, int y, int button, TShiftState shift) override;
  void MouseMove(int x, int y, TShiftState shift) override;
  void MouseUp(int x, int y, int button, TShiftState shift) override;
  void FocusChanged(bool focused) override;

 private:
  // Replaces the selection (or inserts at the caret) with `text` less its control characters; a
  // paste stops at the first line break, as a one-line box takes only the first line.
  void ReplaceSelection(const std::string& text);
  // Deletes the selection; false when there is none.
  bool DeleteSelection();
  // Moves the caret; `extend` keeps the anchor (Shift), otherwise the selection collapses there.
  void MoveCaret(int to, bool extend);
  int WordLeft(int from) const;
  int WordRight(int from) const;
  // The caret position nearest to a client x coordinate.
  int PositionAt(int clientX);
  // Scrolls so the caret is in view and no empty space is left at the right while text is hidden
  // at the left; then asks for a repaint.
  void Changed();
  // Widths of each byte in the font, measured once; the box lays text out character by character
  // (no kerning, like the system's edit boxes) so long texts cost one pass.
  void EnsureMetrics();
  void EnsureOffsets();
  int TextAreaWidth() const;

  std::string text_;
  int caret_ = 0;   // 0..size
  int anchor_ = 0;  // the other end of the selection; equal to caret_ when nothing is selected
  int scroll_ = 0;
  bool focused_ = false;
  bool dragging_ = false;
  bool has_click_ = false;  // a click that a second one could make a double-click
  uint64_t last_click_ms_ = 0;
  int last_click_x_ = 0;

  bool metrics_ready_ = false;
  bool font_ok_ = false;
  int cell_height_ = 0;
  std::array<int, 256> advance_{};
  std::vector<int> offsets_;  // offsets_[i] = left edge of character i; offsets_[size] = text width
  bool offsets_ready_ = false;
};

}  // namespace plat
