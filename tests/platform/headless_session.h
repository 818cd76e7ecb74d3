// A scripted run of the toolkit on the headless backend, and a form that records what reaches it.
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/forms.h"
#include "platform/headless/headless_backend.h"
#include "platform/timer.h"

namespace plat::testing {

// The backend must outlive the application, which destroys its forms first.
struct Session {
  explicit Session(const std::string& text) : script(text), backend(script, out), app(backend) {}

  // The printed lines, in order.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  int Count(const std::string& line) const {
    int n = 0;
    for (const auto& l : Lines()) n += l == line;
    return n;
  }

  std::istringstream script;
  std::ostringstream out;
  HeadlessBackend backend;
  TApplication app;
};

// A form whose handlers do what a test asks and log the keys they get.
class ProbeForm : public TForm {
 public:
  explicit ProbeForm(TApplication& app, int width = 200, int height = 100) : TForm(app, width, height) {}

  std::function<void(uint16_t key, TShiftState shift)> onKey;
  std::function<void()> onActivate;
  std::vector<std::pair<uint16_t, TShiftState>> keys;
  int activations = 0;

  void FormKeyDown(uint16_t& Key, TShiftState Shift) override {
    keys.emplace_back(Key, Shift);
    if (onKey) onKey(Key, Shift);
  }
  void FormActivate() override {
    ++activations;
    if (onActivate) onActivate();
  }
};

}  // namespace plat::testing
