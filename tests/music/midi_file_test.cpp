// Reading MIDI files: the length of a piece through its tempo map, and refusing what is not a MIDI
// file without reading out of bounds.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "midi_test_files.h"
#include "platform/errors.h"
#include "platform/midi_file.h"

namespace {

using namespace music_test;

plat::MidiFileInfo Parse(const Bytes& b) {
  return plat::ParseMidi(b.data(), b.size());
}

TEST(MidiFile, LengthOfThePiece) {
  struct Case {
    const char* name;
    Bytes file;
    uint64_t endTick;
    double durationMs;
    int notes;
  };
  const Bytes twoTempos =
      Cat({Header(0, 1, 480),
           Track(Cat({Ev(0, {0x90, 60, 90}), Tempo(480, 1000000), Ev(0, {0x80, 60, 0}), EndOfTrack(480)}))});
  // Format 1: the tempo lives in the first track, the longest track decides the end.
  const Bytes twoTracks =
      Cat({Header(1, 2, 500), Track(Cat({Tempo(0, 250000), EndOfTrack(100)})),
           Track(Cat({Ev(0, {0x91, 60, 90}), Ev(1000, {0x81, 60, 0}), EndOfTrack(1000)}))});
  // Running status, a velocity-0 note-on as a note-off, a program change (one data byte).
  const Bytes running =
      Cat({Header(0, 1, 500), Track(Cat({Ev(0, {0xC0, 5}), Ev(0, {0x90, 60, 90}), Ev(0, {62, 90}),
                                         Ev(500, {60, 0}), Ev(0, {62, 0}), EndOfTrack(0)}))});
  // 25 frames a second of 40 ticks: a thousand ticks a second, whatever the tempo says.
  const Bytes smpte = Cat({Header(0, 1, (0xE7 << 8) | 40),
                           Track(Cat({Tempo(0, 100000), Ev(0, {0x90, 60, 90}), EndOfTrack(1500)}))});
  // An unknown chunk, a text event and a system-exclusive message are skipped.
  const Bytes skipped = Cat({Header(0, 1, 500), Bytes{'X', 'Y', 'Z', 'W', 0, 0, 0, 2, 1, 2},
                             Track(Cat({Ev(0, {0xFF, 0x01, 3, 'a', 'b', 'c'}), Ev(0, {0xF0, 2, 0x7E, 0xF7}),
                                        Ev(0, {0x90, 60, 90}), EndOfTrack(700)}))});
  // No end-of-track: the track ends with its last event; events after an end-of-track do not count.
  const Bytes noEnd = Cat({Header(0, 1, 500), Track(Cat({Ev(0, {0x90, 60, 90}), Ev(800, {0x80, 60, 0})}))});
  const Bytes afterEnd = Cat({Header(0, 1, 500), Track(Cat({EndOfTrack(300), Ev(5000, {0x90, 60, 90})}))});
  for (const Case& c :
       {Case{"short piece", ShortPiece(1500, 2000), 2000, 2000, 3},
        Case{"tempo change", twoTempos, 960, 500 + 1000, 1}, Case{"two tracks", twoTracks, 2000, 1000, 1},
        Case{"running status", running, 500, 500, 2}, Case{"smpte", smpte, 1500, 1500, 1},
        Case{"skipped", skipped, 700, 700, 1}, Case{"no end", noEnd, 800, 800, 1},
        Case{"after end", afterEnd, 300, 300, 0}}) {
    SCOPED_TRACE(c.name);
    plat::MidiFileInfo info = Parse(c.file);
    EXPECT_EQ(info.endTick, c.endTick);
    EXPECT_NEAR(info.durationMs, c.durationMs, 1e-6);
    EXPECT_EQ(info.noteCount, c.notes);
  }
}

TEST(MidiFile, RefusesWhatIsNoMidiFile) {
  struct Case {
    const char* name;
    Bytes file;
    const char* reason;
  };
  const Bytes longHeader = {'M', 'T', 'h', 'd', 0, 0, 0, 4, 0, 0, 0, 1, 1, 0xE0};
  for (const Case& c : {
           Case{"empty", {}, "no MIDI header"},
           Case{"riff", {'R', 'I', 'F', 'F', 0, 0, 0, 4, 'R', 'M', 'I', 'D', 0, 0}, "no MIDI header"},
           Case{"short header", longHeader, "too short"},
           Case{"format 3", Cat({Header(3, 1, 480), Track(EndOfTrack(0))}), "format 3"},
           Case{"no tracks", Header(0, 0, 480), "no tracks"},
           Case{"division 0", Cat({Header(0, 1, 0), Track(EndOfTrack(0))}), "division of zero"},
           Case{"missing track", Cat({Header(1, 2, 480), Track(EndOfTrack(0))}), "before track 2 of 2"},
           Case{"chunk past end", Cat({Header(0, 1, 480), Bytes{'M', 'T', 'r', 'k', 0, 0, 1, 0, 0}}),
                "past the end"},
           Case{"data without status", Cat({Header(0, 1, 480), Track(Ev(0, {60, 90}))}), "without a status"},
           Case{"endless number", Cat({Header(0, 1, 480), Track({0x81, 0x82, 0x83, 0x84, 0x05})}),
                "longer than four"},
           Case{"cut note", Cat({Header(0, 1, 480), Track(Ev(0, {0x90, 60}))}), "ends inside"},
           Case{"status as data", Cat({Header(0, 1, 480), Track(Ev(0, {0x90, 60, 0x90}))}), "too few data"},
           Case{"cut meta", Cat({Header(0, 1, 480), Track(Ev(0, {0xFF, 0x01, 9, 'a'}))}), "ends inside"},
           Case{"zero tempo", Cat({Header(0, 1, 480), Track(Tempo(0, 0))}), "tempo of zero"},
           Case{"system message", Cat({Header(0, 1, 480), Track(Ev(0, {0xF2, 1, 2}))}), "system message"},
       }) {
    SCOPED_TRACE(c.name);
    try {
      Parse(c.file);
      ADD_FAILURE() << "parsed";
    } catch (const plat::Exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

// Every cut and many damaged copies of a real file either parse or raise; none reads out of bounds
// (the sanitizer build watches).
TEST(MidiFile, DamagedFilesNeverReadOutOfBounds) {
  const Bytes good = Cat(
      {Header(1, 2, 480), Track(Cat({Tempo(0, 600000), EndOfTrack(10)})),
       Track(Cat({Ev(0, {0xC1, 3}), Ev(0, {0x91, 60, 90}), Ev(0, {64, 90}), Ev(240, {0x81, 60, 0}),
                  Ev(0, {0xFF, 0x03, 4, 'l', 'e', 'a', 'd'}), Ev(0, {0xF0, 1, 0xF7}), EndOfTrack(100)}))});
  auto tryParse = [](const Bytes& b) {
    try {
      Parse(b);
    } catch (const plat::Exception&) {
    }
  };
  for (size_t n = 0; n < good.size(); ++n) tryParse(Bytes(good.begin(), good.begin() + static_cast<long>(n)));
  std::mt19937 rng(1234);
  for (int i = 0; i < 5000; ++i) {
    Bytes b = good;
    for (int k = 0; k < 3; ++k) b[rng() % b.size()] = static_cast<uint8_t>(rng());
    tryParse(b);
  }
}

TEST(MidiFile, LoadNamesTheFileItCannotPlay) {
  ScratchDir dir;
  const std::string piece = dir.Write("data/Music1.mid", ShortPiece(100, 200));
  dir.Write("data/Empty.mid", {});
  struct Case {
    std::string path;
    const char* text;
  };
  for (const Case& c : {Case{dir.Path() + "/data/Music6.mid", "The specified file cannot be found"},
                        Case{dir.Path() + "/nothing/Music1.mid", "The specified file cannot be found"},
                        Case{dir.Path() + "/data", "it is not a file"},
                        Case{dir.Path() + "/data/Empty.mid", "not a valid MIDI file (no MIDI header)"}}) {
    SCOPED_TRACE(c.path);
    try {
      plat::LoadMidiFile(c.path);
      ADD_FAILURE() << "loaded";
    } catch (const plat::EMCIDeviceError& e) {
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
    }
  }
  // The start piece is spelled with a small m: it finds the file of the first piece.
  plat::MidiFileData data = plat::LoadMidiFile(dir.Path() + "/DATA/music1.MID");
  EXPECT_TRUE(std::filesystem::equivalent(data.path, piece)) << data.path;
  EXPECT_EQ(data.info.endTick, 200u);
}

}  // namespace
