// Small MIDI files built byte by byte for the music tests, and a scratch folder that cleans up after
// itself.
#pragma once


#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "../scratch_dir.h"

namespace music_test {

using Bytes = std::vector<uint8_t>;

inline void AppendVarLen(Bytes& out, uint32_t v) {
  uint8_t b[5];
  int n = 0;
  b[n++] = v & 0x7F;
  while (v >>= 7) b[n++] = static_cast<uint8_t>(0x80 | (v & 0x7F));
  while (n > 0) out.push_back(b[--n]);
}

inline void AppendBig(Bytes& out, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes Header(int format, int tracks, int division) {
  Bytes h = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  AppendBig(h, static_cast<uint32_t>(format), 2);
  AppendBig(h, static_cast<uint32_t>(tracks), 2);
  AppendBig(h, static_cast<uint32_t>(division) & 0xFFFF, 2);
  return h;
}

inline Bytes Track(const Bytes& events) {
  Bytes t = {'M', 'T', 'r', 'k'};
  AppendBig(t, static_cast<uint32_t>(events.size()), 4);
  t.insert(t.end(), events.begin(), events.end());
  return t;
}

// One event: its delta time, then its bytes.
inline Bytes Ev(uint32_t delta, std::initializer_list<uint8_t> bytes) {
  Bytes e;
  AppendVarLen(e, delta);
  e.insert(e.end(), bytes);
  return e;
}

inline Bytes Tempo(uint32_t delta, uint32_t usPerQuarter) {
  return Ev(delta, {0xFF, 0x51, 3, static_cast<uint8_t>(usPerQuarter >> 16),
                    static_cast<uint8_t>(usPerQuarter >> 8), static_cast<uint8_t>(usPerQuarter)});
}

inline Bytes EndOfTrack(uint32_t delta) {
  return Ev(delta, {0xFF, 0x2F, 0});
}

// A piano chord (C major) sounding from 0 to `noteMs`, the piece ending at `endMs`: one tick is one
// millisecond (500 ticks a quarter at 120 beats per minute).
inline Bytes ShortPiece(uint32_t noteMs, uint32_t endMs) {
  Bytes events = Cat({Tempo(0, 500000), Ev(0, {0xC0, 0}), Ev(0, {0x90, 60, 100}), Ev(0, {0x90, 64, 100}),
                      Ev(0, {0x90, 67, 100}), Ev(noteMs, {0x80, 60, 64}), Ev(0, {0x80, 64, 64}),
                      Ev(0, {0x80, 67, 64}), EndOfTrack(endMs - noteMs)});
  return Cat({Header(0, 1, 500), Track(events)});
}

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class ScratchDir {
 public:
  ScratchDir() : path_(::test::MakeScratchDir("vellorin-music-")) {}
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& Path() const { return path_; }

  // Writes `bytes` to `relative` (folders made as needed) and returns the full path.
  std::string Write(const std::string& relative, const Bytes& bytes) const {
    std::filesystem::path p = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p.string();
  }

 private:
  std::string path_;
};

}  // namespace music_test
