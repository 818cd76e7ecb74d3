// Reads a score: the header (title, tempo, meter, key, tail), the voices, the sections with their
// lines, and the order in which the sections play; then lays the sections end to end.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <utility>

#include "score.h"
#include "score_notation.h"

namespace music {
namespace {

using notation::NotationError;
using notation::Part;

// What the reader keeps about a voice beyond the Voice it outputs: index is the voice's position
// in piece_.voices, and stepTicks, a sixteenth note unless 'step' sets it, goes to the drum line
// reader.
struct VoiceInfo {
  int index = 0;
  uint64_t stepTicks = kTicksPerWhole / 16;  // drum grids
};

// One section as written, kept apart from playing order so that it can be played many times. A
// missing tempo means the score's own tempo, filled in by Assemble; length stays 0 until
// FinishSection has checked the parts.
struct Section {
  std::string name;
  int line = 0;
  std::optional<double> tempo;
  int transpose = 0;
  // Parts by key: the voice's name, or "voice drum" for one drum of a kit. Ordered as first written.
  std::vector<std::pair<std::string, Part>> parts;
  std::vector<std::string> inherited;  // parts copied by "from", replaced when written again
  uint64_t length = 0;
};

std::vector<std::string> Words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The cast is needed because isalnum has undefined behaviour for a negative char, such as a byte
// of UTF-8 text. Names hold no spaces, which lets a part's key join two of them with one.
bool IsName(const std::string& w) {
  return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
  });
}

class ScoreReader {
 public:
  explicit ScoreReader(std::string name) : name_(std::move(name)) {}

  Piece Read(const std::string& text) {
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
      ++line_;
      // Everything from '%' on is a comment. Without one, find gives npos and substr keeps the
      // whole line.
      std::string s = raw.substr(0, raw.find('%'));
      std::vector<std::string> words = Words(s);
      if (words.empty()) continue;
      // The notation functions know nothing of lines or files, so their errors are rethrown
      // through Fail, which adds both.
      try {
        Statement(s, words);
      } catch (const NotationError& e) {
        Fail(e.what());
      }
    }
    // Errors about the score as a whole carry no line number. FinishSection still reports the last
    // section at its own heading, then puts the 0 back.
    line_ = 0;
    FinishSection();
    return Assemble();
  }

 private:
  [[noreturn]] void Fail(const std::string& message) const {
    throw ScoreError(name_ + ":" + (line_ > 0 ? std::to_string(line_) + ": " : " ") + message);
  }

  // Accepts digits with an optional leading '-'. The limit of four characters keeps stoi from
  // overflowing, and the empty test comes first because w[0] is read next. With -24 to 24, '-12'
  // gives -12, while '+5', '-' and '25' all fail.
  int Int(const std::string& w, int lo, int hi, const char* what) const {
    int v = 0;
    bool ok = !w.empty() && w.size() <= 4 &&
              std::all_of(w.begin() + (w[0] == '-'), w.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
              w != "-";
    if (ok) v = std::stoi(w);
    if (!ok || v < lo || v > hi) {
      Fail(std::string(what) + " from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not '" + w +
           "'");
    }
    return v;
  }

  double Number(const std::string& w, double lo, double hi, const char* what) const {
    char* end = nullptr;
    double v = std::strtod(w.c_str(), &end);
    // The whole word must be consumed, so '90x' fails. The range is written as a negated 'inside'
    // test so that NaN, which compares false with everything, is refused too.
    if (w.empty() || *end != '\0' || !(v >= lo && v <= hi)) {
      Fail(std::string(what) + " from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not '" + w +
           "'");
    }
    return v;
  }

  // Lines with one or two names before their first colon are music, and this is tested before the
  // keywords, so a voice may be called 'key' or 'play'. Other lines are chosen by their first
  // word.
  void Statement(const std::string& s, const std::vector<std::string>& w) {
    size_t colon = s.find(':');
    if (colon != std::string::npos) {
      std::vector<std::string> head = Words(s.substr(0, colon));
      if (!head.empty() && head.size() <= 2 && std::all_of(head.begin(), head.end(), IsName)) {
        VoiceLine(head, s.substr(colon + 1));
        return;
      }
    }
    const std::string& word = w[0];
    if (word == "title") {
      // Taken from the raw line, not the words, to keep the spacing inside the title. The '\r' of
      // a CRLF line end survives getline and is trimmed here.
      std::string t = s.substr(s.find("title") + 5);
      t.erase(0, t.find_first_not_of(" \t"));
      t.erase(t.find_last_not_of(" \t\r") + 1);
      piece_.title = t;
    } else if (word == "tempo") {
      Args(w, 2);
      double bpm = Number(w[1], 20, 300, "a tempo");
      // Inside a section the tempo belongs to that section alone; outside, it becomes the default
      // for sections that set none.
      if (section_) {
        section_->tempo = bpm;
      } else {
        tempo_ = bpm;
      }
    } else if (word == "meter") {
      Header(w, 2);
      size_t slash = w[1].find('/');
      if (slash == std::string::npos) Fail("a meter such as 4/4 or 6/8");
      piece_.beatsPerBar = Int(w[1].substr(0, slash), 1, 16, "beats in a bar");
      piece_.beatUnit = Int(w[1].substr(slash + 1), 1, 16, "the beat's note");
      // Powers of two have a single bit set, so n & (n - 1) is zero for them: 8 & 7 is 0, but 12 &
      // 11 is 8 and is refused. The division test keeps a beat a whole number of ticks, on which
      // BarTicks relies.
      if (kTicksPerWhole % piece_.beatUnit != 0 || (piece_.beatUnit & (piece_.beatUnit - 1)) != 0) {
        Fail("the beat's note must be 1, 2, 4, 8 or 16");
      }
    } else if (word == "key") {
      Header(w, 3);
      piece_.tonic = notation::PitchClass(w[1]);
      if (piece_.tonic < 0 || (w[2] != "major" && w[2] != "minor")) Fail("a key such as 'key f# minor'");
      piece_.minor = w[2] == "minor";
      hasKey_ = true;
    } else if (word == "tail") {
      Header(w, 2);
      piece_.tailSeconds = Number(w[1], 0, 5, "a tail in seconds");
    } else if (word == "voice" || word == "drums") {
      DeclareVoice(w);
    } else if (word == "section") {
      BeginSection(w);
    } else if (word == "transpose") {
      if (!section_) Fail("'transpose' belongs inside a section");
      Args(w, 2);
      section_->transpose = Int(w[1], -24, 24, "a transposition in semitones");
    } else if (word == "play") {
      // Closes the open section, so any further music needs a new 'section' line. Names are added
      // to order_ and may repeat, and several 'play' lines follow on from one another.
      FinishSection();
      if (w.size() < 2) Fail("'play' names the sections to play");
      for (size_t i = 1; i < w.size(); ++i) {
        if (!FindSection(w[i])) Fail("no section named '" + w[i] + "' before this line");
        order_.push_back(w[i]);
      }
    } else {
      Fail("unknown word '" + word + "'");
    }
  }

  void Args(const std::vector<std::string>& w, size_t count) const {
    if (w.size() != count) Fail("'" + w[0] + "' takes " + std::to_string(count - 1) + " value(s)");
  }
  // Header values must be fixed before the first section, since the meter, for one, decides how
  // music lines are read and whether a section fills whole bars.
  void Header(const std::vector<std::string>& w, size_t count) const {
    if (section_ || !sections_.empty()) Fail("'" + w[0] + "' belongs in the header, before the sections");
    Args(w, count);
  }

  void DeclareVoice(const std::vector<std::string>& w) {
    if (section_ || !sections_.empty()) Fail("voices are declared before the sections");
    if (w.size() < 2 || !IsName(w[1])) Fail("'" + w[0] + "' needs a name");
    if (voices_.count(w[1])) Fail("a second voice named '" + w[1] + "'");
    Voice v;
    v.name = w[1];
    VoiceInfo info;
    info.index = static_cast<int>(piece_.voices.size());
    bool drums = w[0] == "drums";
    if (drums) v.channel = kDrumChannel;
    // A drum kit has its channel set above and needs no program, so both count as given; any other
    // voice must state them.
    bool hasChannel = drums, hasProgram = drums;
    for (size_t i = 2; i < w.size(); i += 2) {
      if (i + 1 >= w.size()) Fail("'" + w[i] + "' needs a value");
      const std::string& k = w[i];
      const std::string& val = w[i + 1];
      if (k == "channel" && !drums) {
        v.channel = Int(val, 1, 16, "a channel");
        if (v.channel == kDrumChannel) Fail("channel 10 is the drum kit: declare it with 'drums'");
        hasChannel = true;
      } else if (k == "program" && !drums) {
        v.program = Int(val, 1, 128, "a General MIDI program");
        hasProgram = true;
      } else if (k == "volume") {
        v.volume = Int(val, 0, 127, "a volume");
      } else if (k == "pan") {
        v.pan = Int(val, 0, 127, "a pan");
      } else if (k == "reverb") {
        v.reverb = Int(val, 0, 127, "a reverb level");
      } else if (k == "chorus") {
        v.chorus = Int(val, 0, 127, "a chorus level");
      } else if (k == "velocity") {
        v.velocity = Int(val, 1, 127, "a velocity");
      } else if (k == "step" && drums) {
        info.stepTicks = notation::ParseLength(val);
      } else {
        Fail("unknown setting '" + k + "' of " + w[0]);
      }
    }
    if (!hasChannel || !hasProgram) Fail("a voice needs its channel and program");
    // Channels are unique to a voice. As every 'drums' voice gets kDrumChannel, this also limits a
    // score to one kit.
    for (const Voice& other : piece_.voices) {
      if (other.channel == v.channel)
        Fail("voices '" + other.name + "' and '" + v.name + "' share a channel");
    }
    voices_[v.name] = info;
    piece_.voices.push_back(v);
  }

  // Uses the same budget that is handed to the notation readers, so copied notes and written notes
  // draw on one limit.
  void CountNotes(uint64_t count) {
    budget_.notes += count;
    if (budget_.notes > kMaxNotes) Fail("more than " + std::to_string(kMaxNotes) + " notes in the score");
  }

  // The pointer goes into sections_ and is valid only until the next section is added.
  Section* FindSection(const std::string& name) {
    for (Section& s : sections_) {
      if (s.name == name) return &s;
    }
    return nullptr;
  }

  void BeginSection(const std::vector<std::string>& w) {
    // The open section is closed first, so 'from' copies only from sections already checked, and
    // section_ is null before sections_ can move its elements.
    FinishSection();
    if (w.size() != 2 && !(w.size() == 4 && w[2] == "from"))
      Fail("write 'section NAME' or 'section NAME from OTHER'");
    if (!IsName(w[1])) Fail("'" + w[1] + "' is no section name");
    if (FindSection(w[1])) Fail("a second section named '" + w[1] + "'");
    Section s;
    s.name = w[1];
    s.line = line_;
    if (w.size() == 4) {
      Section* from = FindSection(w[3]);
      if (!from) Fail("no section named '" + w[3] + "' before this line");
      s.tempo = from->tempo;
      s.transpose = from->transpose;
      // Counted before the copy is made, so the limit stops a chain of 'from' sections before it
      // takes the memory.
      for (const auto& [key, part] : from->parts) CountNotes(part.notes.size());  // copies count too
      s.parts = from->parts;
      for (const auto& [key, part] : s.parts) s.inherited.push_back(key);
    }
    sections_.push_back(std::move(s));
    // Taken after push_back, which may reallocate and leave earlier pointers into sections_
    // dangling, 'from' included.
    section_ = &sections_.back();
  }

  void VoiceLine(const std::vector<std::string>& head, const std::string& text) {
    if (!section_) Fail("a line of music outside a section");
    auto it = voices_.find(head[0]);
    if (it == voices_.end()) Fail("no voice named '" + head[0] + "'");
    const Voice& voice = piece_.voices[static_cast<size_t>(it->second.index)];
    int drumKey = -1;
    if (voice.drums()) {
      if (head.size() != 2) Fail("a drum line names its drum: '" + voice.name + " hat: x.x.x.x.'");
      drumKey = notation::DrumKey(head[1]);
      if (drumKey < 0) Fail("unknown drum '" + head[1] + "'");
    } else if (head.size() != 1) {
      Fail("'" + head[1] + "': only drum lines name an instrument");
    }
    // Each drum gets a part of its own, so 'kit hat' and 'kit snare' run side by side from the
    // section's start. Assemble cuts the key at the space to find the voice again.
    std::string key = head.size() == 2 ? head[0] + " " + head[1] : head[0];
    Part& part = PartFor(key);
    if (voice.drums()) {
      notation::ReadDrumLine(text, drumKey, voice.velocity, it->second.stepTicks, BarTicks(), part, budget_);
    } else {
      notation::ReadNoteLine(text, voice.velocity, BarTicks(), part, budget_);
    }
  }

  // Finds or creates the part a line writes to. In 'section B from A', the first 'melody:' line
  // empties the copied part and takes it off the inherited list; a second 'melody:' line then gets
  // the same part back with its notes kept. The reference holds until another part is added.
  Part& PartFor(const std::string& key) {
    auto inherited = std::find(section_->inherited.begin(), section_->inherited.end(), key);
    for (auto& [k, part] : section_->parts) {
      if (k != key) continue;
      if (inherited != section_->inherited.end()) {
        part = Part{};  // written anew in this section
        section_->inherited.erase(inherited);
      }
      return part;
    }
    section_->parts.emplace_back(key, Part{});
    return section_->parts.back().second;
  }

  uint64_t BarTicks() const {
    // In 6/8 this is six eighth notes. Dividing first loses nothing, because the meter check
    // allows only beats of whole ticks.
    return static_cast<uint64_t>(kTicksPerWhole / piece_.beatUnit * piece_.beatsPerBar);
  }

  // Words a length for error messages: in 4/4, fourteen quarter notes give '3 bars and 2 beats'.
  // The stream prints half a beat as 0.5, where to_string would give 0.500000.
  std::string Bars(uint64_t ticks) const {
    uint64_t beat = static_cast<uint64_t>(kTicksPerWhole / piece_.beatUnit);
    std::string s = std::to_string(ticks / BarTicks()) + " bars";
    if (uint64_t rest = ticks % BarTicks()) {
      std::ostringstream beats;
      beats << static_cast<double>(rest) / static_cast<double>(beat);
      s += " and " + beats.str() + " beats";
    }
    return s;
  }

  // Closes the open section, if there is one, and checks that its parts, inherited ones included,
  // are equally long. A section from another that lengthens one part must therefore rewrite the
  // rest. Errors point to the section's heading, so line_ is swapped for the duration.
  void FinishSection() {
    if (!section_) return;
    int at = line_;
    line_ = section_->line;
    uint64_t length = 0;
    for (const auto& [key, part] : section_->parts) length = std::max(length, part.length);
    if (length == 0) Fail("section '" + section_->name + "' has no music");
    for (const auto& [key, part] : section_->parts) {
      if (part.length != length) {
        Fail("in section '" + section_->name + "', '" + key + "' lasts " + Bars(part.length) +
             " but the longest part " + Bars(length));
      }
    }
    // Whole bars keep each section's start on a bar line wherever it is played, so Humanize can
    // find first beats from the piece's ticks alone.
    if (length % BarTicks() != 0)
      Fail("section '" + section_->name + "' lasts " + Bars(length) + ", not whole bars");
    section_->length = length;
    section_ = nullptr;
    line_ = at;
  }

  Piece Assemble() {
    if (piece_.title.empty()) Fail("the score has no title");
    if (!hasKey_) Fail("the score has no key");
    if (order_.empty()) Fail("the score plays no section ('play A B ...')");
    uint64_t at = 0;
    // No tempo can be -1, so the first section always writes a mark at tick 0; later ones write a
    // mark only when the tempo changes.
    double lastTempo = -1;
    for (const std::string& name : order_) {
      // Never null here, since 'play' accepts only names already found and sections are not
      // removed.
      const Section& s = *FindSection(name);
      // Sections played again count again: the notes and length of the whole piece stay bounded.
      uint64_t notes = piece_.notes.size();
      for (const auto& [key, part] : s.parts) notes += part.notes.size();
      if (notes > kMaxNotes) Fail("the sections played come to more than " + std::to_string(kMaxNotes) + " notes");
      if (at + s.length > kMaxTicks)
        Fail("the sections played last more than " + std::to_string(kMaxTicks) +
             " ticks, the longest piece a MIDI file can time");
      double bpm = s.tempo.value_or(tempo_);
      if (bpm != lastTempo) piece_.tempos.push_back({at, bpm});
      lastTempo = bpm;
      for (const auto& [key, part] : s.parts) {
        std::string voiceName = key.substr(0, key.find(' '));
        const VoiceInfo& info = voices_.at(voiceName);
        const Voice& voice = piece_.voices[static_cast<size_t>(info.index)];
        for (const notation::PartNote& n : part.notes) {
          Note note;
          note.start = at + n.start;
          // Even a note of zero length lasts one tick, so its end comes after its start.
          note.length = std::max<uint64_t>(1, n.length);
          note.voice = info.index;
          // A drum's key selects an instrument, not a pitch, so transposing would swap the drum.
          note.key = n.key + (voice.drums() ? 0 : s.transpose);
          if (note.key < 0 || note.key > 127)
            Fail("section '" + name + "' transposes a note outside the MIDI keys");
          note.velocity = Humanize(n.velocity, note.start, note.key);
          piece_.notes.push_back(note);
        }
      }
      at += s.length;
    }
    // Notes were added section by section and part by part. A stable sort keeps that order among
    // notes starting together, so the result is the same on each run.
    std::stable_sort(piece_.notes.begin(), piece_.notes.end(),
                     [](const Note& a, const Note& b) { return a.start < b.start; });
    piece_.musicEndTick = at;
    // The tail is in seconds and runs at the last section's tempo: at 120 a second holds two
    // quarter notes, so 1.5 seconds add three quarters' worth of ticks.
    double ticksPerSecond = lastTempo / 60.0 * kTicksPerQuarter;
    piece_.endTick = at + static_cast<uint64_t>(std::llround(piece_.tailSeconds * ticksPerSecond));
    if (piece_.endTick > kMaxTicks)
      Fail("the piece with its tail lasts more than " + std::to_string(kMaxTicks) + " ticks");
    // A member is not moved implicitly on return. This empties piece_, so a reader serves for one
    // score.
    return std::move(piece_);
  }

  // A player's touch: the bar's first beat leans a little, and no two notes come out quite alike.
  // Deterministic, so a score always makes the same file.
  int Humanize(int velocity, uint64_t tick, int key) const {
    // Unsigned products wrap, so overflow is harmless here. The tick is the one in the whole
    // piece, so a repeated section can get different touches. The shift brings high bits down
    // before the remainder, which gives -3 to 3.
    uint64_t h = tick * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(key) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    int jitter = static_cast<int>(h % 7) - 3;
    int lean = tick % BarTicks() == 0 ? 4 : 0;
    // Velocity 126 with +3 and the first beat's 4 would be 133 and becomes 127. The floor is 1
    // because MIDI treats a note-on with velocity 0 as a note-off.
    return std::clamp(velocity + jitter + lean, 1, 127);
  }

  std::string name_;
  int line_ = 0;
  Piece piece_;
  double tempo_ = 100;
  bool hasKey_ = false;
  std::map<std::string, VoiceInfo> voices_;
  std::vector<Section> sections_;
  Section* section_ = nullptr;  // the last of sections_ while its lines are being read
  std::vector<std::string> order_;
  notation::Budget budget_;
};

}  // namespace

// Adds up the stretches between tempo marks, which must be in tick order. With 120 from the start
// and 60 after four quarters, the eighth quarter ends at 2 + 4 = 6 seconds. Without marks it uses
// 120, the MIDI default.
double Piece::SecondsAt(uint64_t tick) const {
  double seconds = 0;
  uint64_t at = 0;
  double bpm = tempos.empty() ? 120 : tempos.front().bpm;
  for (const TempoMark& m : tempos) {
    if (m.tick >= tick) break;
    seconds += static_cast<double>(m.tick - at) / kTicksPerQuarter * 60.0 / bpm;
    at = m.tick;
    bpm = m.bpm;
  }
  return seconds + static_cast<double>(tick - at) / kTicksPerQuarter * 60.0 / bpm;
}

Piece ParseScore(const std::string& text, const std::string& name) {
  return ScoreReader(name).Read(text);
}

Piece LoadScore(const std::string& path) {
  // Binary mode passes line ends through unchanged on every platform; the parser copes with a
  // stray '\r'. The path serves as the name in error messages.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ScoreError(path + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return ParseScore(text.str(), path);
}

}  // namespace music
