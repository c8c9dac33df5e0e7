// Playback from the wave window through the fake device: the frames each play command
// queues, one channel of a stereo file, 8-bit data, stopping by key and click, loop and
// restart, the cursor while playing, Play mix with Tab, markers by Enter, the file dialog's
// Play, and the failures (no device, a device that will not open, a file that cannot be read
// any more).

#include <gtest/gtest.h>

#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/EventPoster.h"
#include "platform/FakeAudioSystem.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "shell/frame/FrameServices.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/common/MenuSet.h"
#include "shell/frame/SoundWindowFactory.h"
#include "shell/wavewnd/WavePlayback.h"
#include "shell/wavewnd/WaveWnd.h"
#include "tests/shell/FakeSoundWindow.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ControlClasses.h"
#include "ui/MainToolBar.h"
#include "ui/ProgressDlg.h"

namespace {

using plat::FakeAudioSystem;
using testing_support::Bytes;

constexpr std::int64_t kFrames = 100000;
constexpr std::uint32_t kRate = 44100;
constexpr std::int64_t kBufferFrames = 2756;  // 44100 x 2 / 16 = 11025 bytes: 2756 frames

// Runs the device's notifications in the Qt loop, where PlayRange waits for them, and after
// each one the test's hook: what the user does at that moment of the sound.
class HookedPoster : public plat::IEventPoster {
 public:
  void Post(std::function<void()> call) override {
    QMetaObject::invokeMethod(
        &context_,
        [this, call = std::move(call)] {
          call();
          if (after) after();
        },
        Qt::QueuedConnection);
  }
  std::function<void()> after;

 private:
  QObject context_;
};

// Sample i of channel c: distinct for every frame of the files used here.
std::int16_t Sample16(std::int64_t i, int c) {
  return static_cast<std::int16_t>((i * 3 + c * 1000) % 30000 - 15000);
}

Bytes Pcm(std::int64_t frames, int channels, int bits) {
  Bytes out;
  for (std::int64_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      if (bits == 8) {
        out.push_back(static_cast<std::uint8_t>((i + 100 * c) % 251));
      } else {
        const auto v = static_cast<std::uint16_t>(Sample16(i, c));
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
      }
    }
  }
  return out;
}

class WavePlaybackTest : public ::testing::Test {
 protected:
  WavePlaybackTest() {
    ui_test::EnsureApp();
    PlayGlobals() = {};
    fake.SetAutoAdvance(true);
    plat::InstallAudioSystem(&fake);
    frame = std::make_unique<CMainMDIFrame>(factory, dir.File("settings"));
    frame->Initialize();
    frame->resize(1000, 600);
  }
  ~WavePlaybackTest() override {
    poster.after = nullptr;
    frame.reset();
    plat::InstallAudioSystem(nullptr);
    PlayGlobals() = {};
  }

  std::string Write(const std::string& name, const Bytes& data, int channels = 1, int bits = 16,
                    std::uint32_t rate = kRate) {
    const std::string path = dir.File(name);
    testing_support::WriteFileBytes(
        path, testing_support::WavBuilder().Format(channels, bits, rate).Data(data).Build());
    return path;
  }

  CWaveWnd* Open(const std::string& path) {
    CWaveWnd* wave = shell_test::OpenWaveWindow(*frame, path);
    if (wave) wave->SetResolution(1);
    return wave;
  }

  // The bytes of the buffers written from buffer `from` on, in order.
  Bytes Played(std::size_t from = 0) const {
    Bytes out;
    for (std::size_t i = from; i < fake.Played().size(); ++i)
      out.insert(out.end(), fake.Played()[i].data.begin(), fake.Played()[i].data.end());
    return out;
  }
  std::size_t Written() const { return fake.Played().size(); }

  // The first time `when` holds after a notification, `what` runs.
  void Once(std::function<bool()> when, std::function<void()> what) {
    poster.after = [this, when = std::move(when), what = std::move(what), done = false]() mutable {
      if (done || !when()) return;
      done = true;
      what();
    };
  }

  testing_support::TempDir dir;
  plat::RecordingUserServices user;
  HookedPoster poster;
  FakeAudioSystem fake{poster};
  CSoundWindowFactory factory;
  std::unique_ptr<CMainMDIFrame> frame;
};

Bytes Slice(const Bytes& data, std::int64_t first, std::int64_t last, int align) {
  return Bytes(data.begin() + first * align, data.begin() + (last + 1) * align);
}

TEST_F(WavePlaybackTest, EachPlayCommandQueuesItsRangeAndPutsTheCursorBack) {
  const Bytes data = Pcm(kFrames, 1, 16);
  CWaveWnd* wave = Open(Write("m.wav", data));
  ASSERT_NE(wave, nullptr);
  const std::int64_t h = 22050;  // half of the default local play time of 1 s
  struct Case {
    const char* name;
    unsigned command;
    std::int64_t cursor;
    std::function<void(CWaveWnd&)> setUp;
    std::int64_t first, last;  // -1: computed from the window
  };
  const std::int64_t windowEnd = 30000 + static_cast<std::int64_t>(wave->ClientWidth() - 82) * 10;
  const Case cases[] = {
      {"all", 1001, 5000, nullptr, 0, kFrames - 1},
      {"window", 1002, 5000,
       [](CWaveWnd& w) {
         w.SetResolution(10);
         w.SetDisplayStart(30000, 0);
       },
       30000, windowEnd},
      {"block", 1003, 5000, [](CWaveWnd& w) { w.SelectRange(5678, 1234); }, 1234, 5678},
      {"from cursor", 40005, 90000, nullptr, 90000, kFrames - 1},
      {"local", 1005, 50000, nullptr, 50000 - h, 50000 + h},
      {"local at the start", 1005, 1000, nullptr, 0, 1000 + h},
      {"local at the end", 1005, kFrames - 100, nullptr, kFrames - 100 - h, kFrames - 1},
      {"next local, first", 40037, 50000, nullptr, 50000 - h, 50000 + h},
      {"previous local, first", 40038, 50000, nullptr, 50000 - h, 50000 + h},
  };
  for (const Case& c : cases) {
    wave->SetResolution(1);
    wave->SetDisplayStart(0, 0);
    wave->ClearSelection();
    wave->SetCursorPos(c.cursor, true, false, false);
    if (c.setUp) c.setUp(*wave);
    const std::int64_t cursorBefore = wave->GetCursor();
    const std::size_t from = Written();
    frame->OnCommand(c.command);
    EXPECT_EQ(Played(from), Slice(data, c.first, c.last, 2)) << c.name;
    for (std::size_t i = from; i < Written(); ++i) {
      EXPECT_LE(fake.Played()[i].data.size(), static_cast<std::size_t>(kBufferFrames * 2)) << c.name;
      EXPECT_EQ(fake.Played()[i].format, (plat::PcmFormat{1, kRate, 16})) << c.name;
    }
    if (c.command != 40037 && c.command != 40038) {
      EXPECT_EQ(wave->GetCursor(), cursorBefore) << c.name;
    }
    EXPECT_EQ(wave->GetPlayCommand(), c.command) << c.name;
    EXPECT_EQ(PlayGlobals().lastPlayCommand, c.command) << c.name;
    EXPECT_EQ(fake.OpenDevices(), 0) << c.name;
    EXPECT_FALSE(wave->IsPlaying()) << c.name;
  }
  EXPECT_TRUE(user.Messages().empty());
  // Play block without a selection plays nothing.
  wave->ClearSelection();
  const std::size_t before = Written();
  frame->OnCommand(1003);
  EXPECT_EQ(Written(), before);
}

// Save setup writes unchecked values into the settings; a local play time of 0 or below
// still steps through the file by one frame, and Play local returns at once.
TEST_F(WavePlaybackTest, UncheckedLocalPlayTimesStillStepOn) {
  const Bytes data = Pcm(kFrames, 1, 16);
  CWaveWnd* wave = Open(Write("m.wav", data));
  ASSERT_NE(wave, nullptr);
  for (float seconds : {0.0f, -3.0f}) {
    frame->Settings().localPlayTime = seconds;
    wave->SetCursorPos(50000, true, false, false);
    frame->OnCommand(1005);
    EXPECT_FALSE(wave->IsPlaying()) << seconds;
    wave->SetCursorPos(50000, true, false, false);
    frame->OnCommand(40037);
    const std::int64_t first = wave->GetLastLocalStart();
    frame->OnCommand(40037);
    EXPECT_EQ(wave->GetLastLocalStart(), first + 1) << seconds;
  }
  EXPECT_TRUE(user.Messages().empty());
}

TEST_F(WavePlaybackTest, LocalPlaysStepThroughTheFileAndStopAtItsEnds) {
  const Bytes data = Pcm(kFrames, 1, 16);
  CWaveWnd* wave = Open(Write("m.wav", data));
  ASSERT_NE(wave, nullptr);
  wave->SetCursorPos(50000, true, false, false);
  frame->OnCommand(1005);
  EXPECT_EQ(wave->GetLastLocalStart(), 27950);
  std::size_t from = Written();
  frame->OnCommand(40037);  // the next second: 72050 .. the end
  EXPECT_EQ(Played(from), Slice(data, 72050, kFrames - 1, 2));
  EXPECT_EQ(wave->GetLastLocalStart(), 72050);
  frame->OnCommand(40037);
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, plat::LoadString(5022));
  from = Written();
  frame->OnCommand(40038);  // back one second from 72050
  EXPECT_EQ(Played(from), Slice(data, 27950, 72050, 2));
  frame->OnCommand(40038);  // 0 .. 44100
  EXPECT_EQ(wave->GetLastLocalStart(), 0);
  frame->OnCommand(40038);
  ASSERT_EQ(user.Messages().size(), 2u);
  EXPECT_EQ(user.Messages()[1].text, plat::LoadString(5023));
  // Any cursor move forgets the local-play start; Select local block selects without playing.
  wave->SetCursorPos(30000, true, false, false);
  EXPECT_EQ(wave->GetLastLocalStart(), -1);
  from = Written();
  frame->OnCommand(225);
  EXPECT_EQ(Written(), from);
  std::int64_t lo = 0;
  std::int64_t hi = 0;
  wave->GetSelection(lo, hi);
  EXPECT_EQ(lo, 30000 - 22050);
  EXPECT_EQ(hi, 30000 + 22050);
}

TEST_F(WavePlaybackTest, OneShownChannelPlaysAloneAndEightBitDataPlayAsBytes) {
  struct Case {
    int bits;
    int shown;  // 0 both, 1 right, 2 left
  };
  for (const Case c : {Case{16, 0}, Case{16, 1}, Case{16, 2}, Case{8, 0}, Case{8, 1}, Case{8, 2}}) {
    const std::int64_t frames = 20000;
    const Bytes data = Pcm(frames, 2, c.bits);
    CWaveWnd* wave =
        Open(Write("s" + std::to_string(c.bits) + std::to_string(c.shown) + ".wav", data, 2, c.bits));
    ASSERT_NE(wave, nullptr);
    wave->SetShownChannel(c.shown);
    wave->GetFile()->SetExpand8Bit(1);
    const std::size_t from = Written();
    frame->OnCommand(1001);
    const int sampleBytes = c.bits / 8;
    Bytes expected;
    for (std::int64_t i = 0; i < frames; ++i) {
      for (int channel = 0; channel < 2; ++channel) {
        if (c.shown == 1 && channel == 0) continue;
        if (c.shown == 2 && channel == 1) continue;
        const auto at = data.begin() + (i * 2 + channel) * sampleBytes;
        expected.insert(expected.end(), at, at + sampleBytes);
      }
    }
    EXPECT_EQ(Played(from), expected) << c.bits << " bits, shown " << c.shown;
    ASSERT_LT(from, Written());
    EXPECT_EQ(fake.Played()[from].format, (plat::PcmFormat{c.shown ? 1 : 2, kRate, c.bits}));
    // The file's 8-bit expansion is as it was.
    EXPECT_EQ(wave->GetFile()->SetExpand8Bit(1), 1);
    wave->close();
    QCoreApplication::processEvents();
  }
}

TEST_F(WavePlaybackTest, KeysAndClicksStopAndChooseWhereTheCursorStays) {
  const Bytes data = Pcm(kFrames, 1, 16);
  CWaveWnd* wave = Open(Write("m.wav", data));
  ASSERT_NE(wave, nullptr);
  struct Case {
    const char* name;
    std::function<void()> input;
    bool stays;
  };
  const Case cases[] = {
      {"Space", [&] { QTest::keyClick(wave, Qt::Key_Space); }, false},
      {"Esc", [&] { QTest::keyClick(wave, Qt::Key_Escape); }, true},
      {"left click", [&] { QTest::mouseClick(wave, Qt::LeftButton); }, false},
      {"right click", [&] { QTest::mouseClick(wave, Qt::RightButton); }, true},
  };
  for (const Case& c : cases) {
    wave->SetCursorPos(40000, true, false, false);
    const std::size_t from = Written();
    std::int64_t cursorAtStop = -1;
    // Two buffers have come back and been refilled.
    Once([&] { return Written() >= from + 7; },
         [&] {
           cursorAtStop = wave->GetCursor();
           c.input();
         });
    frame->OnCommand(40005);
    EXPECT_EQ(cursorAtStop, 40000 + kBufferFrames / 2 + 2 * kBufferFrames) << c.name;
    EXPECT_EQ(wave->GetCursor(), c.stays ? cursorAtStop : 40000) << c.name;
    EXPECT_EQ(Written(), from + 7) << c.name;
    EXPECT_LT(fake.Played().back().playedBytes, fake.Played().back().data.size()) << c.name;
    EXPECT_EQ(fake.OpenDevices(), 0) << c.name;
    EXPECT_EQ(fake.Opens().size(), static_cast<std::size_t>(&c - cases + 1)) << c.name;
  }
}

TEST_F(WavePlaybackTest, TheCursorFollowsTheSoundWithTheIndicatorsLit) {
  const Bytes data = Pcm(kFrames, 1, 16);
  CWaveWnd* wave = Open(Write("m.wav", data));
  ASSERT_NE(wave, nullptr);
  wave->SetCursorPos(500, true, false, false);
  wave->SelectRange(10000, 30000);
  // The view shows the range's start, so the toolbar's indicator lights while it is heard.
  wave->SetDisplayStart(10000, 0);
  std::vector<std::int64_t> cursors;
  bool ledLit = false;
  bool indicatorShown = false;
  poster.after = [&] {
    if (cursors.empty() || cursors.back() != wave->GetCursor()) cursors.push_back(wave->GetCursor());
    ledLit = ledLit || frame->ToolBar()->IsButtonAlternate(CMainToolBar::kLed);
    QWidget* indicator = FindControl(wave, CWavePlayback::kIndicatorId);
    indicatorShown = indicatorShown || (indicator && indicator->isVisible());
  };
  frame->OnCommand(1003);
  poster.after = nullptr;
  // The middle of the first buffer, then one buffer further each time one comes back, until
  // the heard position reaches the range's end.
  std::vector<std::int64_t> expected;
  for (std::int64_t heard = 10000 + kBufferFrames / 2; heard < 30000; heard += kBufferFrames)
    expected.push_back(heard);
  EXPECT_EQ(cursors, expected);
  EXPECT_EQ(wave->GetCursor(), 500);
  EXPECT_TRUE(ledLit);
  EXPECT_TRUE(indicatorShown);
  EXPECT_FALSE(frame->ToolBar()->IsButtonAlternate(CMainToolBar::kLed));
  EXPECT_EQ(FindControl(wave, CWavePlayback::kIndicatorId), nullptr);
}

TEST_F(WavePlaybackTest, BetweenReturnedBuffersTheCursorMovesOnWithTheClock) {
  const Bytes data = Pcm(kFrames, 1, 16);
  CWaveWnd* wave = Open(Write("m.wav", data));
  ASSERT_NE(wave, nullptr);
  wave->SetCursorPos(500, true, false, false);
  wave->SelectRange(10000, 30000);
  wave->SetDisplayStart(10000, 0);
  // The device's clock stands still: no buffer comes back while the test watches the cursor.
  fake.SetAutoAdvance(false);
  const std::int64_t firstHeard = 10000 + kBufferFrames / 2;
  std::vector<std::int64_t> cursors;
  QTimer watch;
  QElapsedTimer waited;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (cursors.empty() || cursors.back() != wave->GetCursor()) cursors.push_back(wave->GetCursor());
    // Once the cursor has passed the first buffer's middle (or after a generous wait), stop.
    if (cursors.back() > firstHeard || waited.elapsed() > 5000) QTest::keyClick(wave, Qt::Key_Space);
  });
  waited.start();
  watch.start(5);
  frame->OnCommand(1003);
  watch.stop();
  ASSERT_FALSE(cursors.empty());
  EXPECT_EQ(cursors.front(), firstHeard);
  EXPECT_GT(cursors.back(), firstHeard);
  // Never as far as the next returned buffer would put it.
  EXPECT_LT(cursors.back(), firstHeard + kBufferFrames);
  EXPECT_EQ(fake.Played().front().playedBytes, 0u);
  EXPECT_EQ(wave->GetCursor(), 500);
}

TEST_F(WavePlaybackTest, LoopRepeatsARangePlayedToItsEndAndTheToolBarPlayButtonRestarts) {
  const Bytes data = Pcm(kFrames, 1, 16);
  CWaveWnd* wave = Open(Write("m.wav", data));
  ASSERT_NE(wave, nullptr);
  wave->SelectRange(1000, 9000);
  frame->OnCommand(40036);
  EXPECT_TRUE(PlayGlobals().loop);
  EXPECT_TRUE(frame->Menus().Action(40036)->isChecked());
  // The third run is stopped; a stopped run does not repeat.
  Once([&] { return fake.Opens().size() == 3; }, [&] { QTest::keyClick(wave, Qt::Key_Space); });
  frame->OnCommand(1003);
  ASSERT_EQ(fake.Opens().size(), 3u);
  const Bytes range = Slice(data, 1000, 9000, 2);
  Bytes twice = range;
  twice.insert(twice.end(), range.begin(), range.end());
  const Bytes loops = Played();
  ASSERT_GE(loops.size(), twice.size());
  EXPECT_EQ(Bytes(loops.begin(), loops.begin() + static_cast<std::ptrdiff_t>(twice.size())), twice);
  frame->OnCommand(40036);
  EXPECT_FALSE(PlayGlobals().loop);

  // A click on the main toolbar's Play button stops the sound and starts the range again.
  QWidget* play = FindControl(frame->ToolBar(), CMainToolBar::kPlay);
  ASSERT_NE(play, nullptr);
  const std::size_t from = Written();
  Once([&] { return Written() >= from + 1; }, [&] { QTest::mouseClick(play, Qt::LeftButton); });
  frame->OnCommand(1003);
  EXPECT_EQ(fake.Opens().size(), 5u);
  const Bytes all = Played(from);
  ASSERT_GE(all.size(), range.size());
  EXPECT_EQ(Bytes(all.end() - static_cast<std::ptrdiff_t>(range.size()), all.end()), range);
  // Repeat (Space, Ctrl+P, the toolbar's Play button) runs the last play command again.
  const std::size_t again = Written();
  frame->OnCommand(209);
  EXPECT_EQ(Played(again), range);
}

TEST_F(WavePlaybackTest, EnterSetsAMarkerTheResponseDelayBeforeWhatIsHeard) {
  const Bytes data = Pcm(kFrames, 1, 16);
  CWaveWnd* wave = Open(Write("m.wav", data));
  ASSERT_NE(wave, nullptr);
  wave->SetCursorPos(30000, true, false, false);
  const std::size_t from = Written();
  Once([&] { return Written() >= from + 7; }, [&] { QTest::keyClick(wave, Qt::Key_Return); });
  frame->OnCommand(40005);
  // Heard: 30000 + 1378 + 2 x 2756; 400 ms at 44100 Hz is 17640 frames.
  EXPECT_EQ(wave->GetMarkers(), (std::vector<std::int32_t>{30000 + 1378 + 2 * 2756 - 17640}));
  EXPECT_EQ(Played(from), Slice(data, 30000, kFrames - 1, 2));  // the sound goes on
}

TEST_F(WavePlaybackTest, NoDeviceOrADeviceThatWillNotOpenIsReportedAndPlaysNothing) {
  CWaveWnd* wave = Open(Write("m.wav", Pcm(kFrames, 1, 16)));
  ASSERT_NE(wave, nullptr);
  fake.SetDevices(plat::WaveDirection::kOutput, {});
  frame->OnCommand(1001);
  fake.SetDevices(plat::WaveDirection::kOutput, {"Fake output"});
  fake.FailNextOpen("The sound device is busy.");
  frame->OnCommand(1001);
  ASSERT_EQ(user.Messages().size(), 2u);
  EXPECT_EQ(user.Messages()[0].text, "No playing device available.");
  EXPECT_EQ(user.Messages()[1].text, "The sound device is busy.");
  EXPECT_EQ(Written(), 0u);
  EXPECT_FALSE(wave->IsPlaying());
  // Nothing installed at all (the layer's own system without devices) says the same.
  plat::InstallAudioSystem(nullptr);
  CWaveWnd player(wave->GetPathName());
  plat::FakeAudioSystem none(poster, {}, {});
  plat::InstallAudioSystem(&none);
  player.PlayRange(0, -1, wave->GetPathName().c_str());
  ASSERT_EQ(user.Messages().size(), 3u);
  EXPECT_EQ(user.Messages()[2].text, "No playing device available.");
  plat::InstallAudioSystem(&fake);
}

TEST_F(WavePlaybackTest, AFileThatCannotBeReadMidPlayEndsThePlaybackWithAMessage) {
  const Bytes data = Pcm(kFrames, 1, 16);
  const std::string path = Write("m.wav", data);
  CWaveWnd* wave = Open(path);
  ASSERT_NE(wave, nullptr);
  wave->SetCursorPos(700, true, false, false);
  Once([&] { return Written() >= 7; }, [&] { ASSERT_EQ(truncate(path.c_str(), 44 + 2 * 5000), 0); });
  frame->OnCommand(1001);
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, plat::FormatText(plat::LoadString(5167).c_str(), path.c_str()));
  const Bytes played = Played();
  EXPECT_LT(played.size(), data.size());
  EXPECT_EQ(played, Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(played.size())));
  EXPECT_EQ(fake.OpenDevices(), 0);
  EXPECT_EQ(wave->GetCursor(), 700);
  EXPECT_FALSE(wave->IsPlaying());
  // With Loop on, a run that failed does not repeat.
  Write("m.wav", data);
  PlayGlobals().loop = true;
  const std::size_t from = Written();
  Once([&] { return Written() >= from + 7; }, [&] { ASSERT_EQ(truncate(path.c_str(), 44 + 2 * 5000), 0); });
  frame->OnCommand(1001);
  PlayGlobals().loop = false;
  EXPECT_EQ(fake.Opens().size(), 2u);
  EXPECT_EQ(user.Messages().size(), 2u);
}

TEST_F(WavePlaybackTest, BufferSizesComeFromSixtyFourBitProductsAndAtLeastOneBufferASecond) {
  struct Case {
    const char* name;
    int buffersPerSecond;
    std::uint32_t rate;
    int channels;
    std::size_t bufferBytes;
  };
  const Case cases[] = {
      {"16 a second", 16, 44100, 2, 11024},  // 11025 bytes hold 2756 whole frames
      {"no buffers a second counts as one", 0, 44100, 2, 64000},
      {"one a second, too big", 1, 44100, 2, 64000},
      // The highest rate a soundfile may have: its bytes a second fill 31 bits (a higher one
      // is refused when the file opens).
      {"a rate whose bytes a second fill 31 bits", 16, 1073741823u, 1, 64000},
  };
  for (const Case& c : cases) {
    const std::int64_t frames = 200000;
    const Bytes data = Pcm(frames, c.channels, 16);
    CWaveWnd* wave =
        Open(Write(std::string("b") + std::to_string(&c - cases) + ".wav", data, c.channels, 16, c.rate));
    ASSERT_NE(wave, nullptr) << c.name;
    frame->Settings().playBuffersPerSecond = c.buffersPerSecond;
    const std::size_t from = Written();
    frame->OnCommand(1001);
    EXPECT_EQ(Played(from), data) << c.name;
    ASSERT_LT(from, Written()) << c.name;
    EXPECT_EQ(fake.Played()[from].data.size(), c.bufferBytes) << c.name;
    wave->close();
    QCoreApplication::processEvents();
  }
}

TEST_F(WavePlaybackTest, PlayMixSwitchesBetweenSourceAndDestinationWithTab) {
  const std::int64_t frames = 60000;
  Bytes one = Pcm(frames, 1, 16);
  Bytes two(one.size());
  for (std::size_t i = 0; i < one.size(); ++i) two[i] = static_cast<std::uint8_t>(one[i] ^ 0x55);
  CWaveWnd* source = Open(Write("one.wav", one));
  CWaveWnd* destination = Open(Write("two.wav", two));
  ASSERT_TRUE(source && destination);
  frame->OnCommand(40057);
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, plat::LoadString(5276));
  frame->SetSource(source);
  frame->SetDestination(destination);
  source->SetCursorPos(1000, true, false, false);
  Once([&] { return Written() >= 7; }, [&] { QTest::keyClick(source, Qt::Key_Tab); });
  frame->OnCommand(40057);
  // Seven buffers of the source were queued when Tab came; from there on the destination
  // is read at the same place.
  const std::size_t switchedAt = 7 * kBufferFrames * 2;
  Bytes expected = Slice(one, 1000, frames - 1, 2);
  const Bytes after = Slice(two, 1000, frames - 1, 2);
  std::copy(after.begin() + static_cast<std::ptrdiff_t>(switchedAt), after.end(),
            expected.begin() + static_cast<std::ptrdiff_t>(switchedAt));
  EXPECT_EQ(Played(), expected);
  EXPECT_EQ(source->GetPlayCommand(), 40057u);
  EXPECT_EQ(destination->GetPlayCommand(), 40057u);
  // Files of different formats are not mixed.
  CWaveWnd* stereo = Open(Write("st.wav", Pcm(frames, 2, 16), 2));
  ASSERT_NE(stereo, nullptr);
  frame->SetDestination(stereo);
  const std::size_t before = Written();
  frame->OnCommand(40057);
  EXPECT_EQ(Written(), before);
  ASSERT_EQ(user.Messages().size(), 2u);
  EXPECT_EQ(user.Messages()[1].text, plat::LoadString(5286));
}

TEST_F(WavePlaybackTest, TheFileDialogsPlayUsesAWindowlessWaveWindowAndAProgressDialog) {
  const Bytes data = Pcm(30000, 2, 16);
  const std::string path = Write("Preview.wav", data, 2);
  CFrameServices services(*frame);
  ASSERT_TRUE(services.CanPlay());
  QString caption;
  Once([&] { return Written() >= 1; },
       [&] {
         for (QWidget* w : QApplication::topLevelWidgets())
           if (qobject_cast<CProgressDlg*>(w) && w->isVisible()) caption = w->windowTitle();
       });
  services.PlayFile(nullptr, path, 30000);
  EXPECT_EQ(caption, QStringLiteral("Play: Preview.wav"));
  EXPECT_EQ(Played(), data);
  // Five buffers a second: 0.2 s of 44.1 kHz stereo.
  EXPECT_EQ(fake.Played()[0].data.size(), 8820u * 4);
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<CProgressDlg*>(w), nullptr);
  EXPECT_EQ(fake.OpenDevices(), 0);
}

TEST_F(WavePlaybackTest, PlayPasteBufferPlaysItsFramesInOtherFileMode) {
  CWaveWnd* wave = Open(Write("m.wav", Pcm(kFrames, 1, 16)));
  ASSERT_NE(wave, nullptr);
  frame->OnCommand(208);  // empty: nothing
  EXPECT_EQ(Written(), 0u);
  EXPECT_FALSE(frame->Menus().Action(208)->isEnabled());
  CWaveFile& paste = frame->PasteBuffer();
  WAVEFILEHEADER header;
  header.channels = 1;
  header.sampleRate = kRate;
  header.bytesPerSecond = kRate * 2;
  header.blockAlign = 2;
  header.bitsPerSample = 16;
  paste.SetHeader(header);
  ASSERT_GT(paste.WriteHeader(), 0);
  const Bytes clip = Pcm(5000, 1, 16);
  ASSERT_EQ(paste.WriteFrames(clip.data(), 5000), 5000);
  frame->RefreshCommandStates();
  EXPECT_TRUE(frame->Menus().Action(208)->isEnabled());
  frame->OnCommand(1005);
  frame->OnCommand(208);
  EXPECT_EQ(Played(Written() - 1), clip);    // one buffer: 0.2 s holds 8820 frames
  EXPECT_EQ(wave->GetPlayCommand(), 1005u);  // not a play command of its own
}

}  // namespace
