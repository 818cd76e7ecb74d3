// The modal message box: the text in black on a light grey face with an OK button, sized from the
// text and centred on the screen. Enter, Space, Escape or a click on OK closes it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/forms.h"

namespace plat {

struct MessageMetrics;

class TMessageForm : public TForm {
 public:
  // `text` is UTF-8 (see TApplication::MessageBoxUtf8).
  TMessageForm(TApplication& app, const std::string& text);
  ~TMessageForm() override;

  // The text as laid out: one entry per line after breaking at line ends and wrapping long lines.
  const std::vector<std::string>& Lines() const { return lines_; }
  // The OK button's rectangle in client pixels.
  Rect ButtonBounds() const;
  // Closes the box as its OK button does.
  void PressOk() { ModalResult = mrOk; }

  void FormKeyDown(uint16_t& Key, TShiftState Shift) override;

 private:
  class Face;
  class OkButton;
  TMessageForm(TApplication& app, const MessageMetrics& metrics);

  std::vector<std::string> lines_;
  std::unique_ptr<Face> face_;
  std::unique_ptr<OkButton> button_;
};

// The innermost open message box of the application, or nullptr.
TMessageForm* TopMessageBox(const TApplication& app);

}  // namespace plat
