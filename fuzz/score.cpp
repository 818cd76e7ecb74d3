// The score compiler on any text, then the MIDI round trip: what it writes, the game's reader reads,
// with the piece's end and its count of notes.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/midi_file.h"
#include "score.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  music::Piece piece;
  std::vector<uint8_t> file;
  try {
    piece = music::ParseScore(text, "fuzz.score");
    file = music::WriteMidi(piece);
  } catch (const music::ScoreError&) {
    return 0;
  }
  try {
    plat::MidiFileInfo info = plat::ParseMidi(file.data(), file.size());
    if (info.endTick != piece.endTick) __builtin_trap();
    if (info.noteCount != static_cast<int>(piece.notes.size())) __builtin_trap();
  } catch (const plat::Exception&) {
    __builtin_trap();  // the compiler wrote a file that the game refuses
  }
  return 0;
}
