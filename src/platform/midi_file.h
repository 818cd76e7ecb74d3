// Standard MIDI Files as the media devices see them: a check that a file is one, and the length of
// the piece it holds. Both MIDI devices read files through here, so a file one refuses the other
// refuses with the same text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct MidiFileInfo {
  int format = 0;      // 0, 1 or 2
  int trackCount = 0;  // track chunks read
  int division = 0;    // the header's division word: ticks per quarter note, or SMPTE when negative
  // The tick of the last event of the longest track, end-of-track markers included: the piece ends
  // there.
  uint64_t endTick = 0;
  // The time of that tick from the start, through the tempo map (120 beats per minute until the
  // first tempo event).
  double durationMs = 0;
  int noteCount = 0;  // note-ons with a velocity above zero
};

// Parses a Standard MIDI File held in memory. Raises plat::Exception with the reason when the bytes
// are no such file (no header, a chunk running past the end, a malformed event...). Unknown chunks
// are skipped; a track may end without an end-of-track marker.
MidiFileInfo ParseMidi(const uint8_t* data, size_t size);

struct MidiFileData {
  std::string path;  // the path as found on disk (letter case resolved)
  std::vector<uint8_t> bytes;
  MidiFileInfo info;
};

// Reads and parses the MIDI file at `path` (letter case resolved, see ResolveCase). Raises
// EMCIDeviceError naming the file: missing, unreadable, too large (over 16 MiB) or no MIDI file.
MidiFileData LoadMidiFile(const std::string& path);

}  // namespace plat
