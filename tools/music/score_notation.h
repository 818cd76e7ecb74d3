// The notation of one line of a voice inside a section: notes, rests, chords and dynamics for the
// instruments, step grids for the drum kit. The score reader (score_parser.cpp) hands each line's
// text here and places the result in the piece.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace music::notation {

// A mistake inside one line; the reader adds the file and line number.
class NotationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PartNote {
  uint64_t start = 0;  // ticks from the start of the section
  uint64_t length = 1;
  int key = 60;
  int velocity = 80;
};

// Everything one voice (or one drum of a kit) plays in one section, line after line.
struct Part {
  uint64_t length = 0;  // ticks written so far: where the next line goes on
  std::vector<PartNote> notes;
  std::map<int, size_t> ties;  // keys held over by '~', to the note they lengthen
};

// What the lines of one score have used of its bounds (kMaxSteps, kMaxNotes in score.h); a line
// that goes past them raises NotationError. Shared by every line of a score.
struct Budget {
  uint64_t steps = 0;
  uint64_t notes = 0;
};

// Appends a line of notes: "c4:8 d e f [c4 e g]:2~ [c4 e g]:4 r !mf g3:4.". Octave, length and
// loudness start as 4, a quarter and `velocity` on each line and carry from token to token.
// `barTicks` checks bar lines.
void ReadNoteLine(const std::string& text, int velocity, uint64_t barTicks, Part& part, Budget& budget);
void ReadNoteLine(const std::string& text, int velocity, uint64_t barTicks, Part& part);

// Appends a line of a drum's step grid: "x...X...o...x.x." (x a hit, X accented, o soft, . or -
// nothing), each character `stepTicks` long; bar lines and (...)xN groups as in note lines.
void ReadDrumLine(const std::string& text, int key, int velocity, uint64_t stepTicks, uint64_t barTicks,
                  Part& part, Budget& budget);
void ReadDrumLine(const std::string& text, int key, int velocity, uint64_t stepTicks, uint64_t barTicks,
                  Part& part);

// The General MIDI key of a drum by its name in scores ("kick", "snare", "hat"...), or a number 27
// to 87 written out; -1 when the name is unknown.
int DrumKey(const std::string& name);

// A length in ticks: "4" (a quarter), "8." (a dotted eighth), "3/8" (three eighths of a whole).
// Raises NotationError when it is malformed or does not come to whole ticks.
uint64_t ParseLength(const std::string& text);

// A pitch class from a note name ("c", "f#", "bb"); -1 when it is no note name.
int PitchClass(const std::string& text);

}  // namespace music::notation
