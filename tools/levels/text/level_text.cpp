#include "text/level_text.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>
#include <sstream>

namespace vellorin::levels {
namespace {

struct TextCell {
  char ch;
  int line;
  int column;
};
// A row keeps at most one cell past the board's width (enough to point at what does not fit); its
// width counts every cell up to the last that is not blank, however far the counts reach.
struct TextRow {
  std::vector<TextCell> cells;
  int64_t length = 0;  // every cell, blanks included
  int64_t width = 0;   // up to the last cell that is not blank
};

// What a refused text may report before the reading stops: each reason costs memory and a line of
// output, so a text of nothing but faults stays small.
constexpr size_t kMaxReasonsPerLevel = 50;

bool IsBoardChar(char c) {
  return std::string_view("# -_$.@&*+|").find(c) != std::string_view::npos ||
         std::isdigit(static_cast<unsigned char>(c));
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// "Key: value" with a key of letters (and blanks); returns false for anything else.
bool SplitMeta(const std::string& line, std::string& key, std::string& value) {
  const std::string t = Trim(line);
  const size_t colon = t.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i)
    if (!std::isalpha(static_cast<unsigned char>(t[i])) && t[i] != ' ') return false;
  key = t.substr(0, colon);
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
  value = Trim(t.substr(colon + 1));
  return true;
}

class Builder {
 public:
  Builder(TextLevel& level, bool layout, bool on_aims) : level_(level), layout_(layout), on_aims_(on_aims) {}

  // Expands counts and "|" of one text line into rows; a malformed character or count is noted and
  // the reading goes on, so that every problem of the level is found.
  void AddLine(const std::string& line, int line_no) {
    NewRow();
    int count = 0;
    int count_column = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      const int column = static_cast<int>(i) + 1;
      if (std::isdigit(static_cast<unsigned char>(c))) {
        if (count == 0) count_column = column;
        count = std::min(count * 10 + (c - '0'), 1000);
        continue;
      }
      if (c == '\t' || !IsBoardChar(c)) {
        Note(line_no, column, std::string("'") + c + "' is not a level character");
        unreadable_ = true;
        count = 0;
        Put({'?', line_no, column}, 1);  // keeps the columns of the rest in place
        continue;
      }
      if (c == '|') {
        if (count > 0) Note(line_no, count_column, "a count must stand before a level character");
        if (count > 0) unreadable_ = true;
        count = 0;
        NewRow();
        continue;
      }
      Put({c, line_no, column}, count > 0 ? count : 1);
      count = 0;
    }
    if (count > 0) {
      Note(line_no, count_column, "a count must stand before a level character");
      unreadable_ = true;
    }
  }

  void Finish();

 private:
  void Note(int line, int column, const std::string& what) {
    if (level_.refusal.size() < kMaxReasonsPerLevel)
      level_.refusal.push_back({line, column, what});
    else
      ++level_.more_reasons;
  }
  // Rows past the board's height are counted, not kept.
  void NewRow() {
    ++height_;
    if (rows_.size() <= static_cast<size_t>(kSide)) rows_.emplace_back();
  }
  // `times` copies of a cell (a count); the width is checked as the counts expand, so a text of large
  // counts costs no more memory than the board can hold.
  void Put(const TextCell& cell, int times) {
    const char c = cell.ch;
    if (c == '*' && !on_aims_) Note(cell.line, cell.column, "a box on an aim cannot be stored in a level file");
    if (c == '+' && !on_aims_)
      Note(cell.line, cell.column, "the player on an aim cannot be stored in a level file");
    if (c == '$' || c == '*') boxes_ += times;
    if (c == '.' || c == '*' || c == '+') aims_ += times;
    if (c == '@' || c == '+') {
      if (player_ || times > 1) {
        Note(cell.line, cell.column, "a second player; a level has exactly one");
        players_ok_ = false;
      }
      if (!player_) player_ = cell;
    }
    if (height_ > static_cast<int64_t>(rows_.size())) return;
    TextRow& row = rows_.back();
    for (int k = 0; k < times && row.cells.size() <= static_cast<size_t>(kSide); ++k) row.cells.push_back(cell);
    row.length += times;
    if (cell.ch != ' ') row.width = row.length;
  }

  TextLevel& level_;
  const bool layout_;   // a layout for generate: its boxes come later
  const bool on_aims_;  // for the solver: boxes and the player may stand on aims
  std::vector<TextRow> rows_;
  int64_t height_ = 0;
  int64_t boxes_ = 0, aims_ = 0;
  std::optional<TextCell> player_;
  bool players_ok_ = true;
  bool unreadable_ = false;  // a character or count that is no level character: its cells are unknown
};

void Builder::Finish() {
  // Trailing blanks are no part of the level; they do not count towards its width.
  int64_t width = 0;
  for (TextRow& row : rows_) {
    if (row.width <= kSide) row.cells.resize(static_cast<size_t>(row.width));
    width = std::max(width, row.width);
  }
  const int64_t height = height_;
  bool fits = true;
  if (height > kSide) {
    const TextCell& c =
        rows_[kSide].cells.empty() ? TextCell{' ', level_.line + kSide, 1} : rows_[kSide].cells[0];
    Note(
        c.line, c.column,
        "the level is " + std::to_string(height) + " rows tall; a level file holds " + std::to_string(kSide));
    fits = false;
  }
  for (const TextRow& row : rows_) {
    if (row.width > kSide) {
      const TextCell& c = row.cells[kSide];
      Note(c.line, c.column,
           "the level is " + std::to_string(width) + " cells wide; a level file holds " +
               std::to_string(kSide));
      fits = false;
      break;
    }
  }
  bool players_ok = players_ok_;
  if (!player_) {
    Note(level_.line, 1, "the level has no player");
    players_ok = false;
  }
  if (boxes_ < aims_ && !layout_) {
    constexpr int64_t kMost = std::numeric_limits<int>::max();
    Note(level_.line, 1, TooFewBoxes(static_cast<int>(std::min(boxes_, kMost)), static_cast<int>(std::min(aims_, kMost))));
  }

  // Where the walls lie is only known for a level that fits, reads and has its one player.
  if (fits && players_ok && !unreadable_) {
    // Centre the level; board[y][x] is 0-based here, ' ' outside the text.
    const int ox = static_cast<int>(kSide - width) / 2, oy = static_cast<int>(kSide - height) / 2;
    std::vector<std::string> board(kSide, std::string(kSide, ' '));
    std::vector<std::vector<const TextCell*>> origin(kSide, std::vector<const TextCell*>(kSide, nullptr));
    int px = 0, py = 0;
    for (int r = 0; r < height; ++r) {
      for (int c = 0; c < static_cast<int>(rows_[static_cast<size_t>(r)].cells.size()); ++c) {
        const TextCell& cell = rows_[static_cast<size_t>(r)].cells[static_cast<size_t>(c)];
        board[static_cast<size_t>(oy + r)][static_cast<size_t>(ox + c)] = cell.ch;
        origin[static_cast<size_t>(oy + r)][static_cast<size_t>(ox + c)] = &cell;
        if (cell.ch == '@' || cell.ch == '+') px = ox + c, py = oy + r;
      }
    }

    // Flood fill from the player through everything but walls.
    std::vector<std::vector<bool>> reached(kSide, std::vector<bool>(kSide, false));
    std::vector<std::pair<int, int>> queue{{px, py}};
    reached[static_cast<size_t>(py)][static_cast<size_t>(px)] = true;
    bool open = false;
    for (size_t head = 0; head < queue.size() && !open; ++head) {
      const auto [x, y] = queue[head];
      if (x == 0 || y == 0 || x == kSide - 1 || y == kSide - 1) {
        Note(player_->line, player_->column,
             "the walls do not close the level: the player can reach the board's edge");
        open = true;
        break;
      }
      const int dx[] = {-1, 1, 0, 0}, dy[] = {0, 0, -1, 1};
      for (int d = 0; d < 4; ++d) {
        const int nx = x + dx[d], ny = y + dy[d];
        if (reached[static_cast<size_t>(ny)][static_cast<size_t>(nx)] ||
            board[static_cast<size_t>(ny)][static_cast<size_t>(nx)] == '#')
          continue;
        reached[static_cast<size_t>(ny)][static_cast<size_t>(nx)] = true;
        queue.emplace_back(nx, ny);
      }
    }

    LevelGrid grid;
    for (int y = 0; y < kSide && !open; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const char ch = board[static_cast<size_t>(y)][static_cast<size_t>(x)];
        const bool in = reached[static_cast<size_t>(y)][static_cast<size_t>(x)];
        int32_t v = kTileBlack;
        switch (ch) {
          case '#':
            v = kTileWall;
            break;
          case ' ':
          case '-':
          case '_':
            v = in ? kTileFloor : kTileBlack;
            break;
          case '$':
            v = kTileBox;
            break;
          case '.':
            v = kTileAim;
            break;
          case '&':
            v = kTileMoveWall;
            break;
          case '@':
            v = kTilePlayer;
            break;
          case '*':  // only read with on_aims
            v = kTileBox;
            level_.covered_aims.emplace_back(x + 1, y + 1);
            break;
          case '+':
            v = kTilePlayer;
            level_.covered_aims.emplace_back(x + 1, y + 1);
            break;
          default:
            break;
        }
        if (!in && (ch == '$' || ch == '.' || ch == '&' || ch == '*')) {
          const TextCell* o = origin[static_cast<size_t>(y)][static_cast<size_t>(x)];
          Note(o->line, o->column, "the player can never reach this cell");
        }
        grid.At(x + 1, y + 1) = v;
      }
    }
    if (level_.refusal.empty()) level_.grid = grid;
  }
  std::stable_sort(level_.refusal.begin(), level_.refusal.end(),
                   [](const TextProblem& a, const TextProblem& b) {
                     return a.line != b.line ? a.line < b.line : a.column < b.column;
                   });
}

std::string Describe(const std::string& label, const TextLevel& level, const TextProblem& p) {
  std::ostringstream s;
  s << label << ": level " << level.index;
  if (!level.title.empty()) s << " (\"" << level.title << "\")";
  s << ", line " << p.line << ", column " << p.column << ": " << p.what;
  return s.str();
}

}  // namespace

LevelText ParseLevelText(const std::string& text, const std::string& label, bool layouts, bool on_aims) {
  LevelText out;
  if (text.size() > kMaxLevelTextBytes) {
    out.problems.push_back(label + ": the text is " + std::to_string(text.size()) +
                           " bytes long; a level text holds at most " + std::to_string(kMaxLevelTextBytes));
    return out;
  }
  // Lines end in "\n", "\r\n" or a lone "\r" (old Mac editors); a byte-order mark before the first
  // line is no part of it. Only where each line starts is kept, so a text of empty lines stays small.
  std::vector<uint32_t> starts;
  {
    size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (at < text.size()) {
      starts.push_back(static_cast<uint32_t>(at));
      const size_t end = text.find_first_of("\r\n", at);
      if (end == std::string::npos) break;
      at = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
  }
  const auto line_at = [&](size_t k) {
    const size_t end = std::min(text.find_first_of("\r\n", starts[k]), text.size());
    return text.substr(starts[k], end - starts[k]);
  };
  const size_t line_count = starts.size();
  std::string pending_title, pending_author;  // from a block that had no rows
  size_t i = 0;
  int index = 0;
  while (i < line_count) {
    // One block: the lines up to the next blank line.
    size_t end = i;
    while (end < line_count && !Trim(line_at(end)).empty()) ++end;
    if (end == i) {
      ++i;
      continue;
    }
    TextLevel level;
    std::vector<size_t> row_lines;
    bool rows_ended = false;
    for (size_t k = i; k < end; ++k) {
      if (out.problems.size() >= kMaxTextProblems) {
        end = k;  // the rest is not read; said below
        break;
      }
      const std::string line = line_at(k);
      const std::string t = Trim(line);
      std::string key, value;
      if (t[0] == ';') continue;
      if (IsBoardChar(t[0]) && t[0] != ' ') {
        if (rows_ended) {
          out.problems.push_back(label + ": line " + std::to_string(k + 1) +
                                 ": a level's rows must stand together (put a blank line between levels)");
          continue;
        }
        row_lines.push_back(k);
      } else if (SplitMeta(line, key, value)) {
        if (!row_lines.empty()) rows_ended = true;
        if (key == "title") level.title = value;
        if (key == "author") level.author = value;
        if (key == "solution") level.solution += value;
      } else {
        out.problems.push_back(label + ": line " + std::to_string(k + 1) +
                               ": neither a level row nor a \"Title:\" or \"Author:\" line");
      }
    }
    if (row_lines.empty()) {
      if (!level.title.empty()) pending_title = level.title;
      if (!level.author.empty()) pending_author = level.author;
    } else {
      if (level.title.empty()) level.title = pending_title;
      if (level.author.empty()) level.author = pending_author;
      pending_title.clear();
      pending_author.clear();
      level.index = ++index;
      level.line = static_cast<int>(row_lines.front()) + 1;
      Builder builder(level, layouts, on_aims);
      for (size_t k : row_lines) builder.AddLine(line_at(k), static_cast<int>(k) + 1);
      builder.Finish();
      for (const TextProblem& p : level.refusal) out.problems.push_back(Describe(label, level, p));
      if (level.more_reasons > 0)
        out.problems.push_back(label + ": level " + std::to_string(level.index) + ": " +
                               std::to_string(level.more_reasons) + " more problems");
      out.levels.push_back(std::move(level));
    }
    i = end;
    while (i < line_count && Trim(line_at(i)).empty()) ++i;
    // A text of nothing but faults, or of more levels than anyone imports at once, is not read to its
    // end: what it costs stays bounded.
    const bool too_many_levels = out.levels.size() >= kMaxTextLevels;
    if ((too_many_levels || out.problems.size() >= kMaxTextProblems) && i < line_count) {
      out.problems.push_back(label + ": line " + std::to_string(i + 1) + ": " +
                             (too_many_levels ? "more than " + std::to_string(kMaxTextLevels) + " levels"
                                              : "more than " + std::to_string(kMaxTextProblems) + " problems") +
                             "; the rest of the text is not read");
      break;
    }
  }
  return out;
}

std::string TooFewBoxes(int boxes, int aims) {
  if (boxes >= aims) return {};
  return "the level has " + std::to_string(boxes) + (boxes == 1 ? " box" : " boxes") + " for " +
         std::to_string(aims) + (aims == 1 ? " aim" : " aims") + "; it can never be completed";
}

std::vector<std::string> GridProblems(const LevelGrid& grid) {
  std::vector<std::string> problems;
  int players = 0, boxes = 0, aims = 0, unknown = 0;
  int px = 0, py = 0;
  std::string first_unknown;
  for (int y = 1; y <= kSide; ++y) {
    for (int x = 1; x <= kSide; ++x) {
      const int32_t v = grid.At(x, y);
      if (v < kTilePlayer || v > kTileBlack) {
        if (unknown++ == 0)
          first_unknown = "the cell at column " + std::to_string(x) + ", row " + std::to_string(y) +
                          " holds tile " + std::to_string(v) + ", which is no level tile (-1 to 5)";
      }
      if (v == kTilePlayer && players++ == 0) px = x, py = y;
      boxes += v == kTileBox;
      aims += v == kTileAim;
    }
  }
  if (unknown > 0)
    problems.push_back(first_unknown +
                       (unknown > 1 ? " (and " + std::to_string(unknown - 1) + " more such cells)" : ""));
  if (players != 1)
    problems.push_back("the level has " + std::to_string(players) + " players; it needs exactly one");
  if (boxes < aims) problems.push_back(TooFewBoxes(boxes, aims));
  if (players >= 1) {
    // Every cell the player could ever enter: open ground, wherever the pieces stand.
    auto open = [&](int x, int y) {
      const int32_t v = grid.At(x, y);
      return v == kTileFloor || v == kTileAim || v == kTileBox || v == kTileMoveWall || v == kTilePlayer;
    };
    std::vector<bool> seen(kLevelCells, false);
    std::vector<std::pair<int, int>> queue{{px, py}};
    seen[static_cast<size_t>((py - 1) * kSide + px - 1)] = true;
    for (size_t head = 0; head < queue.size(); ++head) {
      const auto [x, y] = queue[head];
      if (x == 1 || y == 1 || x == kSide || y == kSide) {
        problems.push_back("the walls do not close the level: the player can reach the board's edge");
        break;
      }
      const int dx[] = {-1, 1, 0, 0}, dy[] = {0, 0, -1, 1};
      for (int d = 0; d < 4; ++d) {
        const int nx = x + dx[d], ny = y + dy[d];
        const size_t i = static_cast<size_t>((ny - 1) * kSide + nx - 1);
        if (seen[i] || !open(nx, ny)) continue;
        seen[i] = true;
        queue.emplace_back(nx, ny);
      }
    }
  }
  return problems;
}

bool LevelToText(const LevelGrid& grid, const std::string& title, std::string& text, std::string& error) {
  error.clear();
  const std::vector<std::string> problems = GridProblems(grid);
  if (!problems.empty()) error = problems.front();
  int x0 = kSide, x1 = -1, y0 = kSide, y1 = -1;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const int32_t v = grid.At(x + 1, y + 1);
      if (v == kTileBlack) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  if (x1 < 0) {
    text = title.empty() ? "" : "Title: " + title + "\n";
    error = "the level holds only black cells";
    return false;
  }
  // The smallest frame that centring puts exactly where the level stands.
  auto frame = [](int lo, int hi, int& start, int& size) {
    for (size = hi - lo + 1; size <= kSide; ++size) {
      start = (kSide - size) / 2;
      if (start <= lo && start + size - 1 >= hi) return;
    }
  };
  int fx = 0, fw = 0, fy = 0, fh = 0;
  frame(x0, x1, fx, fw);
  frame(y0, y1, fy, fh);

  std::string out;
  for (int y = fy; y < fy + fh; ++y) {
    std::string row;
    for (int x = fx; x < fx + fw; ++x) {
      switch (grid.At(x + 1, y + 1)) {
        case kTilePlayer:
          row += '@';
          break;
        case kTileWall:
          row += '#';
          break;
        case kTileBox:
          row += '$';
          break;
        case kTileAim:
          row += '.';
          break;
        case kTileMoveWall:
          row += '&';
          break;
        default:
          row += ' ';
          break;  // floor, black, and tiles without a character
      }
    }
    while (!row.empty() && row.back() == ' ') row.pop_back();
    // Padding that keeps the frame: a "-" outside the walls becomes black again when read.
    if (y == fy && fx + fw - 1 > x1) row.resize(static_cast<size_t>(fw - 1), ' '), row += '-';
    if (row.empty()) row = "-";
    out += row + "\n";
  }
  if (!title.empty()) out += "Title: " + title + "\n";
  text = out;
  if (!error.empty()) return false;

  LevelText back = ParseLevelText(text, title);
  if (back.levels.size() != 1 || !back.levels[0].grid) {
    error = back.levels.size() == 1 && !back.levels[0].refusal.empty()
                ? "the text would not read back: " + back.levels[0].refusal.front().what
                : "the text does not read back";
    return false;
  }
  if (!(*back.levels[0].grid == grid)) {
    error =
        "the text would not read back the same (black cells inside the walls, or floor the player cannot "
        "reach)";
    return false;
  }
  return true;
}

}  // namespace vellorin::levels
