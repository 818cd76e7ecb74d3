/*
 * Checks that a block of bytes is a Standard MIDI File and works out how long it plays.
 * LoadMidiFile resolves the path, reads the bytes under a size limit and hands them to ParseMidi,
 * which reads the header and then the chunks in file order. ParseTrack walks one track at a time
 * and adds its tempo changes and notes to totals shared by the tracks. TicksToMs runs last, since
 * a tempo event in one track sets the speed for the others too. Parse errors leave ParseMidi as
 * plain Exception; LoadMidiFile turns them into EMCIDeviceError with the path.
 */
#include "platform/midi_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/errors.h"
#include "platform/file_stream.h"
#include "platform/rtl.h"

namespace plat {
namespace {

constexpr size_t kMaxFileBytes = 16u << 20;  // far above any piece of music; keeps a stray file cheap
constexpr uint32_t kDefaultTempo = 500000;   // microseconds per quarter note (120 beats per minute)

// Reads big-endian numbers and variable-length quantities from one chunk, never past its end.
class ByteReader {
 public:
  // Borrows the bytes, which must outlive the reader. A copy has a position of its own, so
  // ParseTrack, taking its reader by value, does not move the caller's.
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool AtEnd() const { return pos_ >= size_; }
  // Cannot wrap below zero: Byte and Skip check the bounds before they move pos_, so it never
  // passes size_.
  size_t Remaining() const { return size_ - pos_; }
  size_t Pos() const { return pos_; }

  uint8_t Byte(const char* what) {
    if (pos_ >= size_) throw Exception(std::string("the data ends inside ") + what);
    return data_[pos_++];
  }
  uint8_t Peek(const char* what) const {
    if (pos_ >= size_) throw Exception(std::string("the data ends inside ") + what);
    return data_[pos_];
  }
  // Holds at most four bytes; more would push the first ones out of the result. The bytes 07 A1 20
  // give 500000.
  uint32_t Big(int bytes, const char* what) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | Byte(what);
    return v;
  }
  // At most four bytes of seven bits each, the last without its top bit.
  uint32_t VarLen(const char* what) {
    // The top bit of a byte says that another follows. 81 48 gives 1 * 128 + 72 = 200, and four
    // bytes reach at most 268435455.
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t b = Byte(what);
      v = v << 7 | (b & 0x7F);
      if ((b & 0x80) == 0) return v;
    }
    throw Exception(std::string("a number longer than four bytes in ") + what);
  }
  void Skip(size_t n, const char* what) {
    // Compared with what is left, not as pos_ + n, which a huge n could wrap round.
    if (n > Remaining()) throw Exception(std::string("the data ends inside ") + what);
    pos_ += n;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// A tempo that holds from `tick` on, counted from the start of the track.
struct TempoChange {
  uint64_t tick;
  uint32_t usPerQuarter;
};

// Walks one track's events; returns the tick of its last event.
uint64_t ParseTrack(ByteReader r, std::vector<TempoChange>& tempos, int& notes) {
  // Events store only the distance from the one before, so the sum is the absolute tick; 64 bits
  // keep many large distances from overflowing.
  uint64_t tick = 0;
  uint8_t running = 0;
  while (!r.AtEnd()) {
    tick += r.VarLen("an event's delta time");
    // Only peeked at: under running status this byte is already the first data byte and must stay
    // for the loop below. After 90 3C 40, the bytes 00 3E 40 are a second note-on at the same
    // tick.
    uint8_t status = r.Peek("an event");
    if (status & 0x80) {
      r.Byte("an event");
    } else {
      if (running == 0) throw Exception("a data byte without a status byte in a track");
      status = running;
    }
    if (status == 0xFF) {
      uint8_t type = r.Byte("a meta event");
      uint32_t len = r.VarLen("a meta event");
      // The marker's own delta time is already in `tick`, so silence at the end of a track counts.
      // The rest may stay unread, because ParseMidi skips the chunk by its length.
      if (type == 0x2F) return tick;  // end of track: anything after it is not played
      if (type == 0x51 && len == 3) {
        uint32_t us = r.Big(3, "a tempo event");
        if (us == 0) throw Exception("a tempo of zero microseconds per quarter note");
        tempos.push_back({tick, us});
      } else {
        r.Skip(len, "a meta event");
      }
      // Meta and system-exclusive events cancel running status, so a data byte straight after one
      // is refused.
      running = 0;
    } else if (status == 0xF0 || status == 0xF7) {
      r.Skip(r.VarLen("a system-exclusive event"), "a system-exclusive event");
      running = 0;
    } else if (status > 0xF0) {
      throw Exception("a system message that has no place in a file");
    } else {
      running = status;
      // Program change (Cx) and channel pressure (Dx) carry one data byte, the other channel
      // events two.
      int count = ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) ? 1 : 2;
      uint8_t data[2] = {0, 0};
      for (int i = 0; i < count; ++i) {
        data[i] = r.Byte("a channel event");
        if (data[i] & 0x80) throw Exception("a channel event with too few data bytes");
      }
      // A note-on with velocity zero is a note-off by convention, so it is not counted.
      if ((status & 0xF0) == 0x90 && data[1] > 0) ++notes;
    }
  }
  return tick;
}

double TicksToMs(uint64_t endTick, int division, std::vector<TempoChange> tempos) {
  // A negative division fixes the length of a tick, so the tempo list plays no part. 0xE728 has
  // the high byte -25, for 25 frames a second, and the low byte 40: 1000 ticks a second, one
  // millisecond each.
  if (division < 0) {
    // SMPTE: frames per second (29 stands for 29.97) times ticks per frame.
    int fps = -static_cast<int8_t>(static_cast<uint16_t>(division) >> 8);
    int perFrame = division & 0xFF;
    double frameRate = fps == 29 ? 29.97 : fps;
    if (fps <= 0 || perFrame == 0) throw Exception("a time division of zero");
    return static_cast<double>(endTick) * 1000.0 / (frameRate * perFrame);
  }
  // The list is in order within a track but not across tracks. Being stable, the sort keeps file
  // order for equal ticks, so the later entry wins.
  std::stable_sort(tempos.begin(), tempos.end(),
                   [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
  double ms = 0;
  uint64_t at = 0;
  uint32_t tempo = kDefaultTempo;
  for (const TempoChange& t : tempos) {
    // A change at or after the end cannot alter the length.
    if (t.tick >= endTick) break;
    // Adds the stretch played at the old tempo before switching. With division 480, an end at tick
    // 960 and a change to 250000 at tick 480, this adds 500 ms and the last stretch 250 ms.
    ms += static_cast<double>(t.tick - at) * tempo / 1000.0 / division;
    at = t.tick;
    tempo = t.usPerQuarter;
  }
  ms += static_cast<double>(endTick - at) * tempo / 1000.0 / division;
  return ms;
}

}  // namespace

MidiFileInfo ParseMidi(const uint8_t* data, size_t size) {
  ByteReader file(data, size);
  // The size is tested first, so memcmp never reads past a short or empty buffer.
  if (size < 14 || std::memcmp(data, "MThd", 4) != 0) throw Exception("no MIDI header");
  file.Skip(4, "the header");
  uint32_t headerLen = file.Big(4, "the header");
  if (headerLen < 6) throw Exception("a MIDI header that is too short");
  MidiFileInfo info;
  info.format = static_cast<int>(file.Big(2, "the header"));
  int declaredTracks = static_cast<int>(file.Big(2, "the header"));
  // The cast through int16_t keeps the sign that marks SMPTE timing.
  info.division = static_cast<int16_t>(file.Big(2, "the header"));
  // A header may be longer than the six bytes used here; the extra is passed over.
  file.Skip(headerLen - 6, "the header");
  if (info.format > 2) throw Exception("an unknown MIDI format " + std::to_string(info.format));
  if (declaredTracks == 0) throw Exception("no tracks");
  if (info.division == 0) throw Exception("a time division of zero");

  std::vector<TempoChange> tempos;
  // Only MTrk chunks count towards the declared number, and anything after the last declared track
  // is ignored. Eight bytes are a chunk's type and length.
  while (info.trackCount < declaredTracks && file.Remaining() >= 8) {
    size_t start = file.Pos();
    file.Skip(4, "a chunk header");
    uint32_t len = file.Big(4, "a chunk header");
    // Must come before the track's reader is built, which takes `len` on trust.
    if (len > file.Remaining()) throw Exception("a chunk that runs past the end of the file");
    if (std::memcmp(data + start, "MTrk", 4) == 0) {
      ByteReader track(data + file.Pos(), len);
      info.endTick = std::max(info.endTick, ParseTrack(track, tempos, info.noteCount));
      ++info.trackCount;
    }
    file.Skip(len, "a chunk");
  }
  if (info.trackCount < declaredTracks) {
    throw Exception("the file ends before track " + std::to_string(info.trackCount + 1) + " of " +
                    std::to_string(declaredTracks));
  }
  info.durationMs = TicksToMs(info.endTick, info.division, std::move(tempos));
  return info;
}

MidiFileData LoadMidiFile(const std::string& path) {
  MidiFileData out;
  out.path = ResolveCase(path);
  // Opened first, without blocking, and checked on the open handle: nothing swapped in after a check
  // (a FIFO) can hold the player up.
  OpenFailure failure;
  TFileStream stream(out.path, failure);
  if (!stream.IsOpen()) {
    if (failure.missing) {
      throw EMCIDeviceError("The specified file cannot be found: \"" + path +
                            "\". Make sure the path and filename are correct.");
    }
    if (failure.irregular) throw EMCIDeviceError("Cannot open \"" + path + "\": it is not a file");
    throw EMCIDeviceError("Cannot open \"" + path + "\": " + failure.reason);
  }
  bool fits = false;
  try {
    fits = stream.ReadAll(out.bytes, kMaxFileBytes);
  } catch (const EReadError&) {
    throw EMCIDeviceError("Cannot read \"" + path + "\"");
  }
  if (!fits) throw EMCIDeviceError("Cannot play \"" + path + "\": the file is too large for a MIDI file");
  // The messages raised while parsing know nothing of the file, so the path is added here.
  try {
    out.info = ParseMidi(out.bytes.data(), out.bytes.size());
  } catch (const Exception& e) {
    throw EMCIDeviceError("Cannot play \"" + path + "\": it is not a valid MIDI file (" + e.what() + ")");
  }
  return out;
}

}  // namespace plat
