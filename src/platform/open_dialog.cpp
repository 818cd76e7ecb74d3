// The file chooser as a component: the backend shows it (possibly on another thread) and the answer
// comes back to the UI thread as posted work; a nested loop runs meanwhile.
#include <algorithm>
#include <memory>

#include "platform/application.h"
#include "platform/forms.h"

namespace plat {
namespace {

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// "desc|pat; pat|desc|pat" -> pairs; the patterns are trimmed and joined by ';' without blanks.
std::vector<std::pair<std::string, std::string>> ParseFilter(const std::string& filter) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= filter.size()) {
    size_t bar = filter.find('|', start);
    if (bar == std::string::npos) bar = filter.size();
    parts.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<std::pair<std::string, std::string>> out;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string patterns;
    size_t from = 0;
    const std::string& raw = parts[i + 1];
    while (from <= raw.size()) {
      size_t semi = raw.find(';', from);
      if (semi == std::string::npos) semi = raw.size();
      std::string p = Trim(raw.substr(from, semi - from));
      if (!p.empty()) patterns += (patterns.empty() ? "" : ";") + p;
      from = semi + 1;
    }
    out.emplace_back(Trim(parts[i]), patterns);
  }
  return out;
}

}  // namespace

bool TOpenDialog::Execute() {
  OpenDialogRequest request;
  request.initialDir = InitialDir;
  request.filters = ParseFilter(Filter);

  struct Answer {
    bool arrived = false;
    DialogAnswer path;
  };
  auto answer = std::make_shared<Answer>();
  TApplication& app = app_;
  TForm* previous = app.ActiveForm();
  // The chooser is modal: the application's forms take no input while it is open.
  std::vector<TForm*> disabled;
  for (TForm* f : app.Forms()) {
    if (f->Enabled) {
      f->Enabled = false;
      disabled.push_back(f);
    }
  }
  auto reenable = [&] {
    for (TForm* f : disabled) {
      const auto& live = app.Forms();
      if (std::find(live.begin(), live.end(), f) != live.end()) f->Enabled = true;
    }
  };
  try {
    app.GetBackend().BeginOpenDialog(request, [answer, &app](DialogAnswer a) {
      app.Post([answer, a = std::move(a)] {
        answer->path = a;
        answer->arrived = true;
      });
    });
  } catch (...) {
    reenable();
    throw;
  }
  app.RunNestedLoop([&answer] { return answer->arrived; });
  reenable();
  // The chooser's window had the focus; give it back to the form that opened it.
  const auto& live = app.Forms();
  if (!app.Terminated() && previous != nullptr &&
      std::find(live.begin(), live.end(), previous) != live.end() && previous->Visible())
    app.GetBackend().FocusWindow(previous->Window());
  if (!answer->arrived || !answer->path) return false;
  FileName = *answer->path;
  return true;
}

}  // namespace plat
