/*
 * Holds one line of single-byte text with a caret and an anchor, and turns keys, typed text and
 * mouse actions into edits, selections and a painted box. The selection is whatever lies between
 * caret and anchor. Each edit marks the character offsets as stale and ends in Changed(), which
 * rebuilds them, scrolls to the caret and asks for a repaint. Code that alters the text must clear
 * offsets_ready_ first, because Changed() looks up the caret in that table. Painting and mouse
 * positions share the table, so a click lands on the character drawn there.
 */
#include "platform/edit.h"

#include <algorithm>
#include <cstdlib>

#include "platform/application.h"
#include "platform/errors.h"

namespace plat {
namespace {

constexpr int kMargin = 1;  // pixels between the box's left edge and the first character
constexpr uint64_t kDoubleClickMs = 500;
constexpr int kDoubleClickSlop = 4;  // pixels a second click may lie beside the first

constexpr uint16_t kKeyA = 'A', kKeyC = 'C', kKeyV = 'V', kKeyX = 'X';

// What a one-line box accepts of typed or pasted text: the first line, without control characters.
std::string SingleLine(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Unsigned, so that bytes from 0x80 up, such as accented letters, do not count as negative and
    // get dropped as control characters.
    auto c = static_cast<unsigned char>(ch);
    // A line break ends the text while other control characters are only skipped: "ab\tc\r\nd"
    // gives "abc".
    if (c == '\r' || c == '\n') break;
    if (c < 32 || c == 127) continue;
    out.push_back(ch);
  }
  return out;
}

}  // namespace

TEdit::TEdit(TForm& owner, Rect bounds) : TControl(owner, bounds) {
  // -1 marks a byte whose width has not been measured yet; EnsureOffsets measures on negative
  // values only.
  advance_.fill(-1);
}

void TEdit::SetText(std::string text) {
  text_ = std::move(text);
  // Both ends move with the new text, since the old positions could lie beyond a shorter one.
  caret_ = anchor_ = static_cast<int>(text_.size());
  offsets_ready_ = false;
  Changed();
}

int TEdit::SelStart() const {
  return std::min(caret_, anchor_);
}
int TEdit::SelLength() const {
  return std::abs(caret_ - anchor_);
}
std::string TEdit::SelText() const {
  return text_.substr(static_cast<size_t>(SelStart()), static_cast<size_t>(SelLength()));
}

void TEdit::SetSel(int start, int length) {
  int size = static_cast<int>(text_.size());
  start = std::clamp(start, 0, size);
  // Limited by what follows the clamped start: in a text of 5 characters, SetSel(3, 10) selects 2.
  // A negative length selects nothing.
  length = std::clamp(length, 0, size - start);
  anchor_ = start;
  caret_ = start + length;
  Changed();
}

void TEdit::SelectAll() {
  SetSel(0, static_cast<int>(text_.size()));
}

void TEdit::CopyToClipboard() {
  if (SelLength() > 0) Owner().App().GetBackend().SetClipboardText(SelText());
}

void TEdit::CutToClipboard() {
  if (SelLength() == 0) return;
  // The copy has to come first, as it reads the selection that the next call removes.
  CopyToClipboard();
  DeleteSelection();
  Changed();
}

void TEdit::PasteFromClipboard() {
  ReplaceSelection(Owner().App().GetBackend().ClipboardText());
}

bool TEdit::DeleteSelection() {
  // Leaves the call to Changed() to the caller, so an edit that deletes and then inserts lays the
  // text out once.
  if (caret_ == anchor_) return false;
  int start = SelStart();
  text_.erase(static_cast<size_t>(start), static_cast<size_t>(SelLength()));
  caret_ = anchor_ = start;
  offsets_ready_ = false;
  return true;
}

void TEdit::ReplaceSelection(const std::string& text) {
  std::string line = SingleLine(text);
  // Text with nothing usable in it leaves the selection alone instead of deleting it.
  if (line.empty()) return;
  // Puts the caret at the start of the gap, where the insertion goes. Replacing "ell" in "hello"
  // with "a" gives "hao" with the caret at 2.
  DeleteSelection();
  text_.insert(static_cast<size_t>(caret_), line);
  caret_ += static_cast<int>(line.size());
  anchor_ = caret_;
  offsets_ready_ = false;
  Changed();
}

void TEdit::MoveCaret(int to, bool extend) {
  // The clamp lets callers pass caret_ - 1 or caret_ + 1 without checking for the ends of the
  // text.
  caret_ = std::clamp(to, 0, static_cast<int>(text_.size()));
  if (!extend) anchor_ = caret_;
  Changed();
}

int TEdit::WordLeft(int from) const {
  // Skips spaces, then the word before them: in "one two", 7 leads to 4 and 4 leads to 0. Only the
  // space separates words.
  int i = from;
  while (i > 0 && text_[static_cast<size_t>(i - 1)] == ' ') --i;
  while (i > 0 && text_[static_cast<size_t>(i - 1)] != ' ') --i;
  return i;
}

int TEdit::WordRight(int from) const {
  // Skips the rest of the word, then the spaces after it, so it stops at the start of the next
  // word: in "one two", 0 leads to 4.
  int i = from, n = static_cast<int>(text_.size());
  while (i < n && text_[static_cast<size_t>(i)] != ' ') ++i;
  while (i < n && text_[static_cast<size_t>(i)] == ' ') ++i;
  return i;
}

bool TEdit::KeyDown(uint16_t& key, TShiftState shift) {
  if (OnKeyDown) {
    // The key is passed by reference, so the switch below acts on whatever value the handler
    // leaves in it.
    OnKeyDown(key, shift);
    if (key == 0) return true;
  }
  const bool withShift = (shift & ssShift) != 0;
  const bool withCtrl = (shift & ssCtrl) != 0;
  // Ctrl+Alt is AltGr on many keyboards: it types characters and is no command.
  const bool command = withCtrl && (shift & ssAlt) == 0;
  const bool selected = caret_ != anchor_;
  switch (key) {
    case vk::Left:
      // Without Ctrl or Shift, an existing selection collapses to its left end instead of the
      // caret moving one character.
      if (withCtrl)
        MoveCaret(WordLeft(caret_), withShift);
      else if (selected && !withShift)
        MoveCaret(SelStart(), false);
      else
        MoveCaret(caret_ - 1, withShift);
      return true;
    case vk::Right:
      if (withCtrl)
        MoveCaret(WordRight(caret_), withShift);
      else if (selected && !withShift)
        MoveCaret(SelStart() + SelLength(), false);
      else
        MoveCaret(caret_ + 1, withShift);
      return true;
    case vk::Home:
      MoveCaret(0, withShift);
      return true;
    case vk::End:
      MoveCaret(static_cast<int>(text_.size()), withShift);
      return true;
    case vk::Back:
      // Deleting a selection is the whole action; a single character goes only when nothing was
      // selected.
      if (!DeleteSelection() && caret_ > 0) {
        text_.erase(static_cast<size_t>(caret_ - 1), 1);
        caret_ = anchor_ = caret_ - 1;
        offsets_ready_ = false;
      }
      Changed();
      return true;
    case vk::Delete:
      if (withShift && !withCtrl) {
        CutToClipboard();
        return true;
      }
      if (!DeleteSelection() && caret_ < static_cast<int>(text_.size())) {
        text_.erase(static_cast<size_t>(caret_), 1);
        offsets_ready_ = false;
      }
      Changed();
      return true;
    case vk::Insert:
      if (withShift && !withCtrl)
        PasteFromClipboard();
      else if (withCtrl && !withShift)
        CopyToClipboard();
      return true;
    case kKeyA:
      // Without the command keys the letter is reported as unhandled; typed characters are
      // inserted by TextInput.
      if (!command) return false;
      SelectAll();
      return true;
    case kKeyC:
      if (!command) return false;
      CopyToClipboard();
      return true;
    case kKeyX:
      if (!command) return false;
      CutToClipboard();
      return true;
    case kKeyV:
      if (!command) return false;
      PasteFromClipboard();
      return true;
    default:
      return false;
  }
}

void TEdit::TextInput(const std::string& text) {
  ReplaceSelection(text);
}

void TEdit::MouseDown(int x, int y, int button, TShiftState shift) {
  (void)y;
  if (button != 1) return;
  if (CanFocus() && Owner().ActiveControl() != this) Owner().SetActiveControl(this);
  uint64_t now = Owner().App().GetBackend().NowMs();
  // Only the horizontal distance counts. A second press 300 ms later and 3 pixels away selects
  // everything; one 5 pixels away just places the caret.
  if (has_click_ && now - last_click_ms_ <= kDoubleClickMs &&
      std::abs(x - last_click_x_) <= kDoubleClickSlop) {
    has_click_ = false;  // a third click starts over
    dragging_ = false;
    SelectAll();
    return;
  }
  has_click_ = true;
  last_click_ms_ = now;
  last_click_x_ = x;
  dragging_ = true;
  // A plain press sets the anchor from which MouseMove then extends; with Shift the old anchor
  // stays.
  MoveCaret(PositionAt(x), (shift & ssShift) != 0);
}

void TEdit::MouseMove(int x, int y, TShiftState shift) {
  (void)y, (void)shift;
  if (dragging_) MoveCaret(PositionAt(x), true);
}

void TEdit::MouseUp(int x, int y, int button, TShiftState shift) {
  (void)x, (void)y, (void)shift;
  if (button == 1) dragging_ = false;
}

void TEdit::FocusChanged(bool focused) {
  focused_ = focused;
  if (!focused) dragging_ = false;
  Invalidate();
}

void TEdit::EnsureMetrics() {
  if (metrics_ready_) return;
  // Set before measuring, so a font that fails is not tried again and the fallback height stays in
  // use.
  metrics_ready_ = true;
  try {
    cell_height_ = MeasureText("Ag", Font).h;
    font_ok_ = true;
  } catch (const Exception&) {
    // Without a font the box still edits; it shows the caret and the selection, not the glyphs.
    font_ok_ = false;
    cell_height_ = Font.pixelHeight > 0 ? Font.pixelHeight : 16;
  }
}

void TEdit::EnsureOffsets() {
  if (offsets_ready_) return;
  EnsureMetrics();
  auto advance = [this](unsigned char c) {
    // A reference into the table, so the width found below is kept and each byte value is measured
    // once.
    int& w = advance_[c];
    if (w < 0) {
      w = 0;
      if (font_ok_) {
        try {
          w = MeasureText(std::string(1, static_cast<char>(c)), Font).w;
        } catch (const Exception&) {
          w = 0;
        }
      }
      // A byte the font has no glyph for still takes room, so the caret can pass it visibly.
      if (w <= 0) w = std::max(1, cell_height_ / 2);
    }
    return w;
  };
  // One entry more than there are characters: widths 5 and 7 give 0, 5, 12. The last is the
  // caret's place at the end, and empty text still has the single entry 0.
  offsets_.resize(text_.size() + 1);
  int x = 0;
  for (size_t i = 0; i < text_.size(); ++i) {
    offsets_[i] = x;
    x += advance(static_cast<unsigned char>(text_[i]));
  }
  offsets_[text_.size()] = x;
  offsets_ready_ = true;
}

int TEdit::CharLeft(int index) {
  EnsureOffsets();
  return offsets_[static_cast<size_t>(std::clamp(index, 0, static_cast<int>(text_.size())))];
}

int TEdit::TextAreaWidth() const {
  return std::max(1, Bounds.w - 2 * kMargin);
}

int TEdit::PositionAt(int clientX) {
  EnsureOffsets();
  // Reverses the shift that Paint applies, turning a client position into text pixels.
  int tx = clientX - Bounds.x - kMargin + scroll_;
  // Finds the first edge at or right of the point. With edges 0, 8, 16 and a point at 10 that is
  // 16, but 8 is nearer, so the result is 1. A point at 12 is a tie and goes right, to 2.
  auto it = std::lower_bound(offsets_.begin(), offsets_.end(), tx);
  if (it == offsets_.end()) return static_cast<int>(text_.size());
  int i = static_cast<int>(it - offsets_.begin());
  // The nearer of the two character edges around the point.
  if (i > 0 && tx - offsets_[static_cast<size_t>(i - 1)] < *it - tx) --i;
  return i;
}

void TEdit::Changed() {
  EnsureOffsets();
  const int area = TextAreaWidth();
  const int caretX = offsets_[static_cast<size_t>(caret_)];
  if (caretX < scroll_) scroll_ = caretX;
  // One column is kept for the caret. With an area of 98 and the caret at 120, the scroll becomes
  // 23 and the caret stands in the last column, 97.
  if (caretX - scroll_ > area - 1) scroll_ = caretX - (area - 1);
  // Keep the box filled: after a deletion, text hidden at the left comes back into view.
  const int total = offsets_.back();
  scroll_ = std::clamp(scroll_, 0, std::max(0, total - (area - 1)));
  Invalidate();
}

void TEdit::Paint(Surface& client) {
  if (!Visible || Bounds.w <= 0 || Bounds.h <= 0) return;
  EnsureOffsets();
  // Drawn on a surface of its own, so glyphs reaching past the box are cut off at its edges before
  // it is copied to the client.
  Surface box(Bounds.w, Bounds.h, BackColor);
  const int top = (Bounds.h - cell_height_) / 2;
  const int selStart = SelStart(), selEnd = SelStart() + SelLength();
  auto left = [this](int i) { return kMargin + offsets_[static_cast<size_t>(i)] - scroll_; };

  // The selection: inverted colours over the selected characters' cells.
  if (selEnd > selStart)
    box.FillRect(Rect{left(selStart), 0, left(selEnd) - left(selStart), Bounds.h}, FontColor);

  // Only the characters in view are drawn, one by one at their laid-out places; a neighbour on each
  // side is included for glyphs that reach beyond their cell.
  if (font_ok_ && !text_.empty()) {
    const int n = static_cast<int>(text_.size());
    // upper_bound finds the first edge right of the scroll position; one back is the character
    // crossing the left border, two back its neighbour. Edges 0, 8, 16 with a scroll of 10 give 2,
    // so drawing starts at 0.
    int first =
        static_cast<int>(std::upper_bound(offsets_.begin(), offsets_.end(), scroll_) - offsets_.begin()) - 2;
    first = std::max(0, first);
    for (int i = first; i < n && left(i) < Bounds.w + cell_height_; ++i) {
      unsigned char c = static_cast<unsigned char>(text_[static_cast<size_t>(i)]);
      if (c == ' ') continue;
      bool inSelection = i >= selStart && i < selEnd;
      try {
        DrawText(box, left(i), top, std::string(1, static_cast<char>(c)), Font,
                 inSelection ? BackColor : FontColor, std::nullopt);
      } catch (const Exception&) {
        break;  // the font went away: the box still shows its caret and selection
      }
    }
  }

  // The caret: a one-pixel line the height of the text, inverting what lies under it so it shows
  // on the selection too.
  if (focused_) {
    int x = left(caret_);
    if (x >= 0 && x < Bounds.w) {
      // `top` is negative when the text is taller than the box, so the line is limited to the
      // box's rows.
      for (int y = std::max(0, top); y < std::min(Bounds.h, top + cell_height_); ++y)
        box.SetPixel(x, y, ~box.Pixel(x, y) & 0xFFFFFF);
    }
  }
  client.Blit(box, Rect{0, 0, Bounds.w, Bounds.h}, Bounds.x, Bounds.y);
}

}  // namespace plat
