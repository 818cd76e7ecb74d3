#include "platform/message_box.h"

#include <algorithm>

#include "platform/application.h"
#include "platform/text.h"

namespace plat {
namespace {

constexpr TColor kFaceColor = 0xF0F0F0;
constexpr TColor kFrameColor = 0x808080;
constexpr TColor kButtonFace = 0xE1E1E1;
constexpr TColor kButtonFrame = 0x0078D7;
constexpr int kPadding = 16;
constexpr int kGap = 14;
constexpr int kButtonWidth = 75, kButtonHeight = 23;
constexpr int kBottomPadding = 12;
constexpr int kMinWidth = 160;

const FontSpec& BoxFont() {
  static const FontSpec font{"Arial", 9, 0};
  return font;
}

// Width of a text in the box's font; a rough estimate when no font can be opened, so the box still
// shows (its text then stays blank).
int TextWidth(const std::string& text) {
  try {
    return MeasureUtf8Text(text, BoxFont()).w;
  } catch (const std::exception&) {
    return static_cast<int>(text.size()) * 7;
  }
}

int LineHeight() {
  try {
    return MeasureText("Ag", BoxFont()).h;
  } catch (const std::exception&) {
    return 15;
  }
}

// Breaks at line ends, then wraps each line at blanks to fit `maxWidth`; a word longer than that
// keeps a line of its own.
std::vector<std::string> Layout(const std::string& text, int maxWidth) {
  std::vector<std::string> paragraphs;
  std::string current;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      paragraphs.push_back(current);
      current.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      current.push_back(c);
    }
  }
  paragraphs.push_back(current);

  std::vector<std::string> lines;
  for (const std::string& p : paragraphs) {
    if (TextWidth(p) <= maxWidth) {
      lines.push_back(p);
      continue;
    }
    std::string line;
    size_t pos = 0;
    while (pos < p.size()) {
      size_t end = p.find(' ', pos);
      if (end == std::string::npos) end = p.size();
      std::string word = p.substr(pos, end - pos);
      std::string candidate = line.empty() ? word : line + " " + word;
      if (!line.empty() && TextWidth(candidate) > maxWidth) {
        lines.push_back(line);
        line = word;
      } else {
        line = candidate;
      }
      pos = end + 1;
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

// The face: a thin frame (the window has no border of its own) and the lines of text.
class TMessageForm::Face : public TControl {
 public:
  Face(TMessageForm& owner, Rect bounds, int lineHeight)
      : TControl(owner, bounds), form_(owner), lh_(lineHeight) {}
  void Paint(Surface& client) override {
    int w = client.Width(), h = client.Height();
    client.FillRect(Rect{0, 0, w, 1}, kFrameColor);
    client.FillRect(Rect{0, h - 1, w, 1}, kFrameColor);
    client.FillRect(Rect{0, 0, 1, h}, kFrameColor);
    client.FillRect(Rect{w - 1, 0, 1, h}, kFrameColor);
    int y = Bounds.y;
    for (const std::string& line : form_.Lines()) {
      try {
        DrawUtf8Text(client, Bounds.x, y, line, BoxFont(), clBlack, std::nullopt);
      } catch (const std::exception&) {
        return;  // no font: the box still closes with its button and keys
      }
      y += lh_;
    }
  }

 private:
  TMessageForm& form_;
  int lh_;
};

class TMessageForm::OkButton : public TControl {
 public:
  OkButton(TMessageForm& owner, Rect bounds) : TControl(owner, bounds), form_(owner) {}
  void Paint(Surface& client) override {
    client.FillRect(Bounds, kButtonFrame);
    client.FillRect(Rect{Bounds.x + 1, Bounds.y + 1, Bounds.w - 2, Bounds.h - 2}, kButtonFace);
    try {
      Rect size = MeasureText("OK", BoxFont());
      DrawText(client, Bounds.x + (Bounds.w - size.w) / 2, Bounds.y + (Bounds.h - size.h) / 2, "OK",
               BoxFont(), clBlack, std::nullopt);
    } catch (const std::exception&) {
    }
  }
  void MouseDown(int x, int y, int button, TShiftState shift) override {
    (void)x, (void)y, (void)shift;
    if (button == 1) pressed_ = true;
  }
  void MouseUp(int x, int y, int button, TShiftState shift) override {
    (void)shift;
    if (button != 1) return;
    bool inside = x >= Bounds.x && x < Bounds.x + Bounds.w && y >= Bounds.y && y < Bounds.y + Bounds.h;
    if (pressed_ && inside) form_.PressOk();
    pressed_ = false;
  }

 private:
  TMessageForm& form_;
  bool pressed_ = false;
};

// The box's layout, measured before the window is made.
struct MessageMetrics {
  std::vector<std::string> lines;
  int lineHeight = 0, textWidth = 0, width = 0, height = 0;
};

namespace {

MessageMetrics MeasureBox(TApplication& app, const std::string& text) {
  MessageMetrics s;
  int maxText = std::max(200, std::min(560, app.ScreenWidth() - 2 * kPadding - 40));
  s.lines = Layout(text, maxText);
  s.lineHeight = LineHeight();
  for (const auto& l : s.lines) s.textWidth = std::max(s.textWidth, TextWidth(l));
  s.width = std::max({kMinWidth, s.textWidth + 2 * kPadding, kButtonWidth + 2 * kPadding});
  s.height =
      kPadding + static_cast<int>(s.lines.size()) * s.lineHeight + kGap + kButtonHeight + kBottomPadding;
  return s;
}

}  // namespace

TMessageForm::TMessageForm(TApplication& app, const std::string& text)
    : TMessageForm(app, MeasureBox(app, text)) {}

TMessageForm::TMessageForm(TApplication& app, const MessageMetrics& m)
    : TForm(app, m.width, m.height), lines_(m.lines) {
  Caption = app.Title;
  Color = kFaceColor;
  Position = TPosition::poScreenCenter;
  RaiseCentreToZero = true;
  int textHeight = static_cast<int>(lines_.size()) * m.lineHeight;
  face_ = std::make_unique<Face>(*this, Rect{kPadding, kPadding, m.textWidth, textHeight}, m.lineHeight);
  button_ = std::make_unique<OkButton>(
      *this, Rect{(m.width - kButtonWidth) / 2, m.height - kBottomPadding - kButtonHeight, kButtonWidth,
                  kButtonHeight});
}

TMessageForm::~TMessageForm() = default;

void TMessageForm::FormKeyDown(uint16_t& Key, TShiftState Shift) {
  (void)Shift;
  if (Key == vk::Return || Key == vk::Space || Key == vk::Escape) PressOk();
}

Rect TMessageForm::ButtonBounds() const {
  return button_ ? button_->Bounds : Rect{};
}

TMessageForm* TopMessageBox(const TApplication& app) {
  const auto& modal = app.ModalForms();
  for (auto it = modal.rbegin(); it != modal.rend(); ++it) {
    if (auto* box = dynamic_cast<TMessageForm*>(*it)) return box;
  }
  return nullptr;
}

}  // namespace plat
