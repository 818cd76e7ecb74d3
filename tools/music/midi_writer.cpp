// Writes a compiled piece as a format-1 Standard MIDI File.
#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "score.h"

namespace music {
namespace {

// Appends the low `bytes` bytes of v, highest first, as MIDI files order them; Big(out, 480, 2)
// adds 01 E0.
void Big(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A variable-length number: at most four bytes of seven bits, as every MIDI reader expects.
void VarLen(std::vector<uint8_t>& out, uint64_t value) {
  // kMaxTicks is 2^28 - 1, the most that four groups of seven bits hold, so this check also keeps
  // the writes below inside bytes[4].
  if (value > kMaxTicks) {
    throw ScoreError("a time gap or length of " + std::to_string(value) +
                     " ticks does not fit a MIDI file (at most " + std::to_string(kMaxTicks) + ")");
  }
  auto v = static_cast<uint32_t>(value);
  uint8_t bytes[4];
  int n = 0;
  // Groups are split off lowest first and sent out backwards. The lowest group, the last one sent,
  // lacks the 0x80 bit and so marks the end of the number: 480 is stored as 60, 83 and sent as 83
  // 60.
  bytes[n++] = v & 0x7F;
  while (v >>= 7) bytes[n++] = static_cast<uint8_t>(0x80 | (v & 0x7F));
  while (n > 0) out.push_back(bytes[--n]);
}

// One track's events, each with its tick and an order among events of the same tick: meta and
// controllers first, then note-offs, then note-ons (so a repeated note is released before it
// sounds again).
class Track {
 public:
  void Meta(uint64_t tick, uint8_t type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> e = {0xFF, type};
    VarLen(e, data.size());
    e.insert(e.end(), data.begin(), data.end());
    Add(tick, 0, std::move(e));
  }
  void Channel(uint64_t tick, int order, std::vector<uint8_t> bytes) { Add(tick, order, std::move(bytes)); }

  std::vector<uint8_t> Bytes(uint64_t endTick) {
    // The sort must be stable: events equal in tick and order keep the order in which they were
    // added, which WriteMidi needs for its setup events at tick 0.
    std::stable_sort(events_.begin(), events_.end(), [](const Event& a, const Event& b) {
      return std::tie(a.tick, a.order) < std::tie(b.tick, b.order);
    });
    std::vector<uint8_t> body;
    uint64_t at = 0;
    for (const Event& e : events_) {
      // Times are stored as gaps from the event before; after the sort this unsigned difference
      // cannot wrap.
      VarLen(body, e.tick - at);
      body.insert(body.end(), e.bytes.begin(), e.bytes.end());
      at = e.tick;
    }
    // If an event lies after endTick, the track ends with that event, so the gap never drops below
    // zero.
    VarLen(body, std::max(endTick, at) - at);
    body.insert(body.end(), {0xFF, 0x2F, 0x00});
    std::vector<uint8_t> chunk = {'M', 'T', 'r', 'k'};
    Big(chunk, static_cast<uint32_t>(body.size()), 4);
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
  }

 private:
  struct Event {
    uint64_t tick;
    int order;
    std::vector<uint8_t> bytes;
  };
  void Add(uint64_t tick, int order, std::vector<uint8_t> bytes) {
    events_.push_back({tick, order, std::move(bytes)});
  }
  std::vector<Event> events_;
};

std::vector<uint8_t> Text(const std::string& s) {
  return {s.begin(), s.end()};
}

// Sharps (positive) or flats (negative) of the key signature.
int KeySignature(int tonic, bool minor) {
  static const int kMajor[12] = {0, -5, 2, -3, 4, -1, 6, 1, -4, 3, -2, 5};  // by the major tonic
  // A minor key has the signature of the major key three semitones higher: c minor looks up 0 + 3
  // and gets -3, three flats.
  return kMajor[(tonic + (minor ? 3 : 0)) % 12];
}

}  // namespace

std::vector<uint8_t> WriteMidi(const Piece& piece) {
  std::vector<Track> tracks(1 + piece.voices.size());
  Track& conductor = tracks[0];
  conductor.Meta(0, 0x03, Text(piece.title));
  // The meter event holds the beat unit as a power of two, so an eighth (8) becomes 3.
  int log2Unit = 0;
  while ((1 << log2Unit) < piece.beatUnit) ++log2Unit;
  uint8_t clocks = piece.beatUnit == 8 && piece.beatsPerBar % 3 == 0 ? 36 : 24;  // a dotted quarter in 6/8
  conductor.Meta(0, 0x58,
                 {static_cast<uint8_t>(piece.beatsPerBar), static_cast<uint8_t>(log2Unit), clocks, 8});
  // A count of flats is negative and goes out as a two's complement byte: -3 becomes FD.
  conductor.Meta(
      0, 0x59,
      {static_cast<uint8_t>(KeySignature(piece.tonic, piece.minor)), piece.minor ? uint8_t{1} : uint8_t{0}});
  for (const TempoMark& t : piece.tempos) {
    // Tempo is stored as microseconds per quarter in three bytes, highest first: 120 bpm gives
    // 500000, or 07 A1 20.
    auto us = static_cast<uint32_t>(std::llround(60'000'000.0 / t.bpm));
    conductor.Meta(t.tick, 0x51,
                   {static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 8), static_cast<uint8_t>(us)});
  }

  for (size_t i = 0; i < piece.voices.size(); ++i) {
    const Voice& v = piece.voices[i];
    Track& t = tracks[i + 1];
    auto ch = static_cast<uint8_t>(v.channel - 1);
    t.Meta(0, 0x03, Text(v.name));
    auto cc = [&](uint8_t number, int value) {
      t.Channel(0, 0, {static_cast<uint8_t>(0xB0 | ch), number, static_cast<uint8_t>(value)});
    };
    // Bank select has to come before the program change, because a synthesizer applies the bank at
    // the next program change.
    if (!v.drums()) cc(0, 0);  // bank select: the General MIDI bank
    t.Channel(0, 0, {static_cast<uint8_t>(0xC0 | ch), static_cast<uint8_t>(v.drums() ? 0 : v.program - 1)});
    cc(7, v.volume);
    cc(10, v.pan);
    cc(11, 127);
    cc(91, v.reverb);
    cc(93, v.chorus);
  }
  for (const Note& n : piece.notes) {
    Track& t = tracks[static_cast<size_t>(n.voice) + 1];
    auto ch = static_cast<uint8_t>(piece.voices[static_cast<size_t>(n.voice)].channel - 1);
    // Notes may be added in any order, since Bytes sorts them. A length of at least 1 matters
    // here: with 0, the note-off (order 1) would sort ahead of its own note-on (order 2).
    t.Channel(
        n.start, 2,
        {static_cast<uint8_t>(0x90 | ch), static_cast<uint8_t>(n.key), static_cast<uint8_t>(n.velocity)});
    t.Channel(n.start + n.length, 1, {static_cast<uint8_t>(0x80 | ch), static_cast<uint8_t>(n.key), 64});
  }

  std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
  Big(file, static_cast<uint32_t>(tracks.size()), 2);
  Big(file, kTicksPerQuarter, 2);
  for (Track& t : tracks) {
    std::vector<uint8_t> chunk = t.Bytes(piece.endTick);
    file.insert(file.end(), chunk.begin(), chunk.end());
  }
  // The size is known only once all the tracks are joined, so the limit is checked on the finished
  // bytes.
  if (file.size() > kMaxMidiFileBytes) {
    throw ScoreError("the MIDI file would take " + std::to_string(file.size()) + " bytes, more than the game reads (" +
                     std::to_string(kMaxMidiFileBytes) + ")");
  }
  return file;
}

}  // namespace music
