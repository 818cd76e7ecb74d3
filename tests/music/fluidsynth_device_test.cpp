// The real MIDI device: FluidSynth rendering through SDL's audio. SDL's `disk` driver writes what
// would go to the speakers into a file, so these tests need no sound card.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "midi_test_files.h"
#include "platform/application.h"
#include "platform/errors.h"
#include "platform/media_player.h"
#include "platform/sdl/sdl_backend.h"
#include "real_clock_backend.h"

namespace {

using music_test::ScratchDir;
using music_test::ShortPiece;
using plat::TMPModes;

// Plays real files through a player on a real clock and records when, in which mode and how often
// the end notice comes.
class FluidSynthTest : public ::testing::Test {
 protected:
  // The variables are set after the members are built, so they must take effect when a test calls
  // Open, not when the player is constructed.
  FluidSynthTest() {
    raw_ = dir_.Path() + "/speakers.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", raw_.c_str(), 1);
    ::unsetenv("VELLORIN_SOUNDFONT");
    // The mode is read inside the handler, because the tests check what the player reports at the
    // very moment of the notice.
    player_.OnNotify = [this] {
      noticeAt_ = backend_.NowMs();
      modeAtNotice_ = player_.Mode();
      ++notices_;
    };
  }

  void RunFor(uint64_t ms) {
    uint64_t until = backend_.NowMs() + ms;
    // The empty job gives the loop something to wake up for at the deadline; the condition is then
    // checked even if no other event arrives.
    app_.Schedule(until, [] {});
    app_.RunNestedLoop([&] { return backend_.NowMs() >= until; });
  }

  // What reached the speakers: 16-bit stereo samples.
  std::vector<int16_t> Speakers() const {
    // If the file is missing, the result is simply empty. Left and right samples alternate, so one
    // second takes two values per frame.
    std::ifstream in(raw_, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
  }

  ScratchDir dir_;
  std::string raw_;
  // Declared in order of dependence: the application refers to the backend and the player to the
  // application, so they are destroyed in reverse.
  music::RealClockBackend backend_{[] { return plat::MakeFluidSynthMidiDevice(); }, 20000};
  plat::TApplication app_{backend_};
  plat::TMediaPlayer player_{app_};
  std::optional<uint64_t> noticeAt_;
  TMPModes modeAtNotice_ = TMPModes::mpNotReady;
  int notices_ = 0;
};

TEST_F(FluidSynthTest, PlaysAudiblyAndReportsTheEndOnTime) {
  constexpr int64_t kLastEventMs = 1500;  // a chord for a second, then half a second to the end
  player_.FileName = dir_.Write("Chord.mid", ShortPiece(1000, kLastEventMs));
  player_.Open();
  // Taken before Play, so the time needed to start playback counts as lateness too.
  uint64_t start = backend_.NowMs();
  player_.Play();
  EXPECT_EQ(player_.Mode(), TMPModes::mpPlaying);
  app_.RunNestedLoop([&] { return noticeAt_.has_value(); });
  ASSERT_TRUE(noticeAt_.has_value()) << "no end notice";
  // The cast comes before the subtraction so that an early notice gives a negative number: 1480 ms
  // after the start yields -20 rather than a huge unsigned value.
  int64_t late = static_cast<int64_t>(*noticeAt_ - start) - kLastEventMs;
  std::printf("music: end notice %lld ms after the piece's last event (aim: within 250 ms)\n",
              static_cast<long long>(late));
  RecordProperty("end_notice_late_ms", static_cast<int>(late));
  EXPECT_GT(late, -100);
  EXPECT_LT(late, 250 + 150) << "150 ms of margin for a busy machine";
  EXPECT_EQ(modeAtNotice_, TMPModes::mpStopped);
  player_.Close();  // closes the audio device: the file is complete

  std::vector<int16_t> s = Speakers();
  // 44100 frames of two channels are 88200 values, the same range the loop below reads.
  ASSERT_GE(s.size(), 44100u * 2) << "at least a second of audio";
  double sum = 0;
  int peak = 0;
  for (size_t i = 0; i < 44100 * 2; ++i) {  // the first second: the chord sounds
    sum += static_cast<double>(s[i]) * s[i];
    peak = std::max(peak, std::abs(static_cast<int>(s[i])));
  }
  double rms = std::sqrt(sum / (44100 * 2));
  std::printf("music: the chord's first second: peak %d, rms %.0f of 32767\n", peak, rms);
  EXPECT_GT(peak, 1000);
  EXPECT_GT(rms, 100);
}

TEST_F(FluidSynthTest, CloseStopsAtOnceAndTheDeviceOpensAgain) {
  const std::string piece = dir_.Write("Chord.mid", ShortPiece(400, 600));
  player_.FileName = piece;
  player_.Open();
  player_.Play();
  RunFor(200);
  player_.Close();
  // Close came about 200 ms into a 600 ms piece, so another 800 ms runs well past its end, and a
  // leftover notice would have been counted.
  RunFor(800);
  EXPECT_EQ(notices_, 0) << "the closed piece's end never reports";
  player_.Open();
  player_.Play();
  // The count is still 0 here, so this wait ends with the first notice of the second playing.
  app_.RunNestedLoop([&] { return notices_ > 0; });
  EXPECT_EQ(notices_, 1);
  EXPECT_EQ(modeAtNotice_, TMPModes::mpStopped);
}

TEST_F(FluidSynthTest, OpenFailuresRaiseAndHoldNoFile) {
  // Each row breaks one thing only. A null soundfont leaves its variable unset, and text is the
  // part of the message that identifies the cause.
  struct Case {
    const char* name;
    const char* driver;
    const char* soundfont;
    bool fileExists;
    const char* text;
  };
  const std::string piece = dir_.Write("Chord.mid", ShortPiece(100, 200));
  for (const Case& c :
       {Case{"missing file", "disk", nullptr, false, "cannot be found"},
        Case{"no audio output", "no-such-driver", nullptr, true, "No audio output for the music: "},
        Case{"no soundfont", "disk", "/nonexistent/none.sf2", true, "none.sf2\" cannot be loaded"}}) {
    SCOPED_TRACE(c.name);
    ::setenv("SDL_AUDIODRIVER", c.driver, 1);
    if (c.soundfont) ::setenv("VELLORIN_SOUNDFONT", c.soundfont, 1);
    plat::TMediaPlayer player(app_);  // a fresh device: no synthesizer or audio set up yet
    player.FileName = c.fileExists ? piece : dir_.Path() + "/Missing.mid";
    try {
      player.Open();
      // Records the failure without leaving the loop, so the remaining rows still run.
      ADD_FAILURE() << "opened";
    } catch (const plat::EMCIDeviceError& e) {
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
    }
    // A failed Open must leave the player unopened, so Play raises the same error type instead of
    // starting.
    EXPECT_EQ(player.Mode(), TMPModes::mpNotReady);
    EXPECT_THROW(player.Play(), plat::EMCIDeviceError);
    ::unsetenv("VELLORIN_SOUNDFONT");
  }
}

}  // namespace
