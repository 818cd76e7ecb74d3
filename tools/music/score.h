// The game's music as the composing tool sees it: a text score (notation in docs/formats.md, under
// "Music scores") compiled into timed notes, ready to be written as a Standard MIDI File.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace music {

constexpr int kTicksPerQuarter = 480;
constexpr int kTicksPerWhole = 4 * kTicksPerQuarter;
constexpr int kDrumChannel = 10;  // General MIDI percussion, counted from 1

// Bounds of a score, far above any piece of game music, so that a small text cannot ask for hours of
// work or gigabytes: the notes of the whole piece, the token steps of all its lines ((...)xN groups
// counted as often as they repeat), and its length in ticks (below 2^28, so that every time gap fits
// the four bytes of a MIDI variable-length number; 2^28 ticks are 155 hours at 60 bpm).
constexpr uint64_t kMaxNotes = 200'000;
constexpr uint64_t kMaxSteps = 2'000'000;
constexpr uint64_t kMaxTicks = (uint64_t{1} << 28) - 1;
// The game's MIDI reader refuses larger files.
constexpr size_t kMaxMidiFileBytes = size_t{16} << 20;

// A mistake in a score: the message starts with "NAME:LINE: ".
class ScoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Voice {
  std::string name;
  int channel = 1;    // 1 to 16; 10 is the drum kit
  int program = 1;    // General MIDI program, 1 to 128 as the instrument lists count them
  int volume = 100;   // controller 7
  int pan = 64;       // controller 10, 0 left to 127 right
  int reverb = 40;    // controller 91
  int chorus = 0;     // controller 93
  int velocity = 80;  // the starting loudness of each of the voice's lines
  bool drums() const { return channel == kDrumChannel; }
};

struct Note {
  uint64_t start = 0;   // ticks from the start of the piece
  uint64_t length = 0;  // ticks, at least 1
  int voice = 0;        // index into Piece::voices
  int key = 60;         // MIDI key; 60 is c4
  int velocity = 80;    // 1 to 127
};

struct TempoMark {
  uint64_t tick = 0;
  double bpm = 120;  // quarter notes per minute
};

struct Piece {
  std::string title;
  int beatsPerBar = 4;
  int beatUnit = 4;
  int tonic = 0;  // pitch class of the key's tonic, 0 = c
  bool minor = false;
  double tailSeconds = 0.5;  // from the end of the last section to the end of the piece
  std::vector<Voice> voices;
  std::vector<Note> notes;        // in order of start
  std::vector<TempoMark> tempos;  // the first at tick 0
  uint64_t musicEndTick = 0;      // end of the last section played
  uint64_t endTick = 0;           // the piece's end: the end-of-track of every track

  // Seconds from the start to `tick` through the tempo marks.
  double SecondsAt(uint64_t tick) const;
  double DurationSeconds() const { return SecondsAt(endTick); }
};

// Compiles a score's text; `name` heads error messages. Raises ScoreError on any mistake: unknown
// words, a bar line that falls inside a bar, voices of unequal length in a section, a note outside
// the MIDI range...
Piece ParseScore(const std::string& text, const std::string& name);

// Reads a score file and compiles it; raises ScoreError (also when the file cannot be read).
Piece LoadScore(const std::string& path);

// The piece as a format-1 Standard MIDI File: a conductor track (title, meter, key, tempo) and one
// track per voice (name, program, controllers, notes), all ending at the piece's end. Raises
// ScoreError rather than write a file that the game's reader refuses (a time gap of 2^28 ticks or
// more, a file above kMaxMidiFileBytes).
std::vector<uint8_t> WriteMidi(const Piece& piece);

}  // namespace music
