/*
 * Turns one line of score text into timed notes appended to a Part. Tokenize cuts the line up, Run
 * walks the tokens and unrolls repeated groups, and a callback in ReadNoteLine or ReadDrumLine
 * acts on each token. Part::length is the write position: notes start there, Lengthen moves it on,
 * and CheckBar measures bar lines against it, so lines must be read in playing order. The Part,
 * with its open ties, lasts from line to line, while LineState starts afresh on each. Mistakes and
 * exceeded bounds raise NotationError, and what was placed before the error stays in the Part.
 */
#include "score_notation.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <utility>

#include "score.h"

namespace music::notation {
namespace {

constexpr int kMaxRepeat = 64;
constexpr int kMaxNesting = 8;  // groups inside groups

// The cast is needed because isspace is undefined for negative values, which plain char can give
// for non-ASCII text.
bool IsSpace(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Splits a line into tokens: bar lines, group brackets and "(...)xN" ends stand alone even without
// blanks around them; a chord "[...]" with its suffix is one token.
std::vector<std::string> Tokenize(const std::string& s, bool grid) {
  std::vector<std::string> tokens;
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    char c = s[i];
    if (IsSpace(c)) {
      ++i;
    } else if (c == ')') {
      // The count is taken along with the bracket, so ')x2' is one token; a bare ')' or ')x'
      // passes here and is refused in Run.
      size_t j = i + 1;
      if (j < n && (s[j] == 'x' || s[j] == '*')) {
        ++j;
        while (j < n && IsDigit(s[j])) ++j;
      }
      tokens.push_back(s.substr(i, j - i));
      i = j;
    } else if (grid || c == '|' || c == '(') {
      tokens.emplace_back(1, c);
      ++i;
    } else {
      size_t j = i;
      if (c == '[') {
        // Jumping to the ']' first lets a chord contain blanks; the loop below then takes in its
        // suffix, so '[c4 e g]:2~' stays whole.
        j = s.find(']', i);
        if (j == std::string::npos) throw NotationError("a chord without its closing ']'");
      }
      while (j < n && !IsSpace(s[j]) && s[j] != '|' && s[j] != '(' && s[j] != ')' && (j == i || s[j] != '['))
        ++j;
      tokens.push_back(s.substr(i, j - i));
      i = j;
    }
  }
  return tokens;
}

void Spend(Budget& budget) {
  if (++budget.steps > kMaxSteps) {
    throw NotationError("the score's repeats come to more than " + std::to_string(kMaxSteps) +
                        " steps; write fewer or shorter (...)xN groups");
  }
}

// Runs `each` over tokens [begin, end), repeating "( ... )xN" groups N times. Every token visited,
// brackets included, is a step of the budget, so no nesting of groups, empty ones included, can run
// on without end.
void Run(const std::vector<std::string>& tokens, size_t begin, size_t end, int depth, Budget& budget,
         const std::function<void(const std::string&)>& each) {
  for (size_t i = begin; i < end; ++i) {
    Spend(budget);
    const std::string& t = tokens[i];
    // Run skips the closing bracket of each group it opens, so one met here has no partner.
    if (t[0] == ')') throw NotationError("a ')' without its '('");
    if (t != "(") {
      each(t);
      continue;
    }
    // Finds the matching bracket by counting levels, so inner groups are stepped over here and
    // handled by the recursive call.
    size_t close = i + 1;
    for (int depth = 1; close < end; ++close) {
      if (tokens[close] == "(") ++depth;
      if (tokens[close][0] == ')' && --depth == 0) break;
    }
    if (close >= end) throw NotationError("a '(' without its ')'");
    const std::string& closing = tokens[close];
    if (closing.size() < 3) throw NotationError("a group without its count: write ')x2'");
    int count = 0;
    // The cap of 1000 keeps a long row of digits from overflowing int, and is still far enough
    // above kMaxRepeat to be refused below.
    for (size_t k = 2; k < closing.size(); ++k) count = std::min(count * 10 + (closing[k] - '0'), 1000);
    if (count < 1 || count > kMaxRepeat) {
      throw NotationError("a group count from 1 to " + std::to_string(kMaxRepeat) + ", not '" + closing +
                          "'");
    }
    // The outermost group is met at depth 0, so eight levels pass and a ninth is refused.
    if (depth >= kMaxNesting) {
      throw NotationError("groups nested more than " + std::to_string(kMaxNesting) + " deep");
    }
    for (int r = 0; r < count; ++r) Run(tokens, i + 1, close, depth + 1, budget, each);
    // Continues after the group, whose contents the recursive calls have already played.
    i = close;
  }
}

// Bars are counted from the start of the part, not of the line, so a bar may run over from one
// line to the next. With bars of 1920 ticks, a length of 2400 is reported as 480 ticks into bar 2.
// barTicks must not be 0.
void CheckBar(const Part& part, uint64_t barTicks) {
  if (part.length % barTicks == 0) return;
  uint64_t into = part.length % barTicks;
  throw NotationError("a bar line " + std::to_string(into) + " ticks into bar " +
                      std::to_string(part.length / barTicks + 1) + " (a quarter is " +
                      std::to_string(kTicksPerQuarter) + ")");
}

int Clamp(int v, int lo, int hi) {
  return std::max(lo, std::min(hi, v));
}

// The loudness words: !pp !p !mp !mf !f !ff, or !N with N from 1 to 127.
int Dynamic(const std::string& t) {
  static const std::pair<const char*, int> kWords[] = {{"!pp", 40}, {"!p", 55},  {"!mp", 70},
                                                       {"!mf", 85}, {"!f", 100}, {"!ff", 115}};
  for (const auto& [word, value] : kWords) {
    if (t == word) return value;
  }
  // At most three digits follow the '!', so stoi cannot overflow; the range is checked afterwards.
  if (t.size() > 1 && t.size() <= 4 && std::all_of(t.begin() + 1, t.end(), IsDigit)) {
    int v = std::stoi(t.substr(1));
    if (v >= 1 && v <= 127) return v;
  }
  throw NotationError("an unknown loudness '" + t + "' (use !pp !p !mp !mf !f !ff or !1 to !127)");
}

// What carries over from token to token within a line. Repeated groups do not reset it: a second
// pass starts with the octave, length and loudness that the first one left.
struct LineState {
  int octave = 4;
  uint64_t length = kTicksPerQuarter;
  int velocity = 80;
  bool staccato = false;  // !st ... !leg
  std::vector<int> last;  // the keys of the last note or chord, for '='
};

// Reads "name[octave]" from t at i; returns the MIDI key.
int ReadPitch(const std::string& t, size_t& i, LineState& st) {
  size_t from = i;
  ++i;  // the letter
  while (i < t.size() && (t[i] == '#' || t[i] == 'b')) ++i;
  // Called to validate the name; it also guarantees a letter from a to g, which the kLetter index
  // below relies on.
  int pc = PitchClass(t.substr(from, i - from));
  if (pc < 0) throw NotationError("'" + t + "' is no note");
  int shift = 0;  // accidentals may cross the octave: cb4 is b3, b#3 is c4
  char letter = t[from];
  for (size_t k = from + 1; k < i; ++k) shift += t[k] == '#' ? 1 : -1;
  if (i < t.size() && IsDigit(t[i])) st.octave = t[i++] - '0';
  static const int kLetter[] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
  // The accidentals are added to the letter's key rather than taken from the wrapped pitch class,
  // which would lose the octave crossing: cb4 is 12 * 5 + 0 - 1 = 59.
  int key = 12 * (st.octave + 1) + kLetter[letter - 'a'] + shift;
  if (key < 0 || key > 127) throw NotationError("'" + t + "' lies outside the MIDI keys");
  return key;
}

struct Suffix {
  uint64_t length;
  bool tie = false;
  bool staccato = false;
  bool accent = false;
};

// ":LENGTH" then any of ~ ' ^, from t at i to its end.
Suffix ReadSuffix(const std::string& t, size_t i, LineState& st) {
  if (i < t.size() && t[i] == ':') {
    size_t j = i + 1;
    while (j < t.size() && (IsDigit(t[j]) || t[j] == '/' || t[j] == '.')) ++j;
    // The new length goes into st and so holds for later tokens, while the marks read below apply
    // to this token alone.
    st.length = ParseLength(t.substr(i + 1, j - i - 1));
    i = j;
  }
  Suffix s{st.length};
  s.staccato = st.staccato;
  for (; i < t.size(); ++i) {
    switch (t[i]) {
      case '~':
        s.tie = true;
        break;
      case '\'':
        s.staccato = true;
        break;
      case '^':
        s.accent = true;
        break;
      default:
        throw NotationError("'" + t + "' has an unknown ending '" + t.substr(i) + "'");
    }
  }
  return s;
}

void AddNote(Budget& budget) {
  if (++budget.notes > kMaxNotes) {
    throw NotationError("more than " + std::to_string(kMaxNotes) + " notes in the score");
  }
}

// Moves the part's end on by `ticks`, within the longest piece a MIDI file can time.
void Lengthen(Part& part, uint64_t ticks) {
  part.length += ticks;
  if (part.length > kMaxTicks) {
    throw NotationError("the line runs past " + std::to_string(kMaxTicks) +
                        " ticks, the longest piece a MIDI file can time");
  }
}

// Places one note, chord or rest (no keys) at the part's end.
void Place(Part& part, const std::vector<int>& keys, const Suffix& s, int velocity, Budget& budget) {
  std::map<int, size_t> held;
  for (int key : keys) {
    auto it = part.ties.find(key);
    size_t index;
    if (it != part.ties.end()) {
      index = it->second;
      part.notes[index].length += s.length;
    } else {
      AddNote(budget);
      index = part.notes.size();
      // Staccato halves the sounding length, but never to 0; the part still moves on by the full
      // length, which leaves the gap.
      uint64_t length = s.staccato ? std::max<uint64_t>(1, s.length / 2) : s.length;
      part.notes.push_back({part.length, length, key, Clamp(velocity + (s.accent ? 15 : 0), 1, 127)});
    }
    if (s.tie) held[key] = index;
  }
  // Replacing the whole map also makes a rest end every tie, as it holds no keys.
  part.ties = std::move(held);  // a tie that the next event does not continue simply ends
  Lengthen(part, s.length);
}

}  // namespace

uint64_t ParseLength(const std::string& text) {
  std::string t = text;
  bool dotted = !t.empty() && t.back() == '.';
  if (dotted) t.pop_back();
  uint64_t num = 1, den = 0;
  size_t slash = t.find('/');
  auto number = [&](const std::string& s) -> uint64_t {
    // Four digits at most keep the products below small, and a second '/' fails the digit test.
    if (s.empty() || s.size() > 4 || !std::all_of(s.begin(), s.end(), IsDigit)) {
      throw NotationError("'" + text + "' is no length (write 4 for a quarter, 8. or 3/8)");
    }
    return std::stoull(s);
  };
  if (slash == std::string::npos) {
    den = number(t);
  } else {
    num = number(t.substr(0, slash));
    den = number(t.substr(slash + 1));
  }
  // A dot multiplies by 3/2, done in whole numbers: '8.' is 1920 * 3 / (8 * 2) = 360 ticks.
  uint64_t scaled = num * kTicksPerWhole * (dotted ? 3 : 1);
  uint64_t divisor = den * (dotted ? 2 : 1);
  // The test for a zero den must come before the remainder, which would otherwise divide by zero.
  // '7' is refused, as 1920 / 7 leaves a rest.
  if (num == 0 || den == 0 || scaled % divisor != 0) {
    throw NotationError("the length '" + text + "' is not a whole number of ticks");
  }
  return scaled / divisor;
}

int PitchClass(const std::string& text) {
  if (text.empty() || text[0] < 'a' || text[0] > 'g') return -1;
  static const int kLetter[] = {9, 11, 0, 2, 4, 5, 7};
  int pc = kLetter[text[0] - 'a'];
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '#') {
      ++pc;
    } else if (text[i] == 'b') {
      --pc;
    } else {
      return -1;
    }
  }
  // % keeps the sign of a negative number, so 12 is added before the second %: cb is -1 and
  // becomes 11.
  return ((pc % 12) + 12) % 12;
}

void ReadNoteLine(const std::string& text, int velocity, uint64_t barTicks, Part& part) {
  // With a budget of its own, the line is held to the bounds by itself, not together with others.
  Budget budget;
  ReadNoteLine(text, velocity, barTicks, part, budget);
}

void ReadNoteLine(const std::string& text, int velocity, uint64_t barTicks, Part& part, Budget& budget) {
  LineState st;
  st.velocity = velocity;
  std::vector<std::string> tokens = Tokenize(text, false);
  Run(tokens, 0, tokens.size(), 0, budget, [&](const std::string& t) {
    if (t == "|") {
      // A bar line takes no time and leaves ties alone, so a note can be held across it.
      CheckBar(part, barTicks);
    } else if (t == "!st" || t == "!leg") {
      // These two must be tested before the general '!' case, where Dynamic would reject them as
      // unknown loudness words.
      st.staccato = t == "!st";
    } else if (t[0] == '!') {
      st.velocity = Dynamic(t);
    } else if (t[0] == '=') {
      // Rests leave st.last alone, so in 'c4 r =' the '=' plays c4 again. It repeats only the
      // keys; length and loudness are the current ones.
      if (st.last.empty()) throw NotationError("'=' repeats the note or chord before it, and there is none");
      Place(part, st.last, ReadSuffix(t, 1, st), st.velocity, budget);
    } else if (t[0] == '[') {
      // The ']' is sure to be found, because Tokenize refuses a chord without one.
      size_t close = t.find(']');
      std::vector<int> keys;
      std::string inner = t.substr(1, close - 1);
      size_t i = 0;
      while (i < inner.size()) {
        if (IsSpace(inner[i])) {
          ++i;
          continue;
        }
        size_t end = i;
        while (end < inner.size() && !IsSpace(inner[end])) ++end;
        std::string name = inner.substr(i, end - i);
        size_t k = 0;
        keys.push_back(ReadPitch(name, k, st));
        if (k != name.size()) throw NotationError("'" + name + "' in a chord: lengths go after the ']'");
        i = end;
      }
      if (keys.empty()) throw NotationError("an empty chord");
      Place(part, keys, ReadSuffix(t, close + 1, st), st.velocity, budget);
      st.last = keys;
    } else if (t[0] == 'r') {
      Place(part, {}, ReadSuffix(t, 1, st), st.velocity, budget);
    } else if (t[0] >= 'a' && t[0] <= 'g') {
      size_t i = 0;
      int key = ReadPitch(t, i, st);
      Place(part, {key}, ReadSuffix(t, i, st), st.velocity, budget);
      st.last = {key};
    } else {
      throw NotationError("'" + t + "' is no note, rest, chord, '=' or '!' word");
    }
  });
}

void ReadDrumLine(const std::string& text, int key, int velocity, uint64_t stepTicks, uint64_t barTicks,
                  Part& part) {
  Budget budget;
  ReadDrumLine(text, key, velocity, stepTicks, barTicks, part, budget);
}

void ReadDrumLine(const std::string& text, int key, int velocity, uint64_t stepTicks, uint64_t barTicks,
                  Part& part, Budget& budget) {
  // Drum grids have no ties, so any left in the part are dropped.
  part.ties.clear();
  std::vector<std::string> tokens = Tokenize(text, true);
  Run(tokens, 0, tokens.size(), 0, budget, [&](const std::string& t) {
    // The first switch rejects unknown characters and charges hits to the budget before a note is
    // added; a bar line returns early so that it does not use up a step.
    switch (t[0]) {
      case '|':
        CheckBar(part, barTicks);
        return;
      case '.':
      case '-':
        break;
      case 'x':
      case 'X':
      case 'o':
        AddNote(budget);
        break;
      default:
        throw NotationError("'" + t + "' in a drum grid (use x X o . | and (...)xN)");
    }
    switch (t[0]) {
      case 'x':
        part.notes.push_back({part.length, stepTicks, key, velocity});
        break;
      case 'X':
        // With a velocity of 80, an accented hit sounds at 105 and a soft one at 50; Clamp keeps
        // both within 1 to 127.
        part.notes.push_back({part.length, stepTicks, key, Clamp(velocity + 25, 1, 127)});
        break;
      case 'o':
        part.notes.push_back({part.length, stepTicks, key, Clamp(velocity - 30, 1, 127)});
        break;
    }
    Lengthen(part, stepTicks);
  });
}

int DrumKey(const std::string& name) {
  static const std::pair<const char*, int> kDrums[] = {
      {"kick", 36},   {"rim", 37},    {"snare", 38},  {"clap", 39},    {"lftom", 41},  {"hat", 42},
      {"phat", 44},   {"ltom", 45},   {"ohat", 46},   {"mtom", 47},    {"crash", 49},  {"htom", 50},
      {"ride", 51},   {"bell", 53},   {"tamb", 54},   {"cowbell", 56}, {"hbongo", 60}, {"lbongo", 61},
      {"hconga", 63}, {"lconga", 64}, {"cabasa", 69}, {"shaker", 70},  {"claves", 75}, {"wood", 76},
      {"lwood", 77},  {"mtri", 80},   {"tri", 81}};
  for (const auto& [word, key] : kDrums) {
    if (name == word) return key;
  }
  // Names are tried first, then a number of one or two digits, which stoi can hold; '26' falls
  // outside the range and gives -1.
  if (!name.empty() && name.size() <= 2 && std::all_of(name.begin(), name.end(), IsDigit)) {
    int key = std::stoi(name);
    if (key >= 27 && key <= 87) return key;
  }
  return -1;
}

}  // namespace music::notation
