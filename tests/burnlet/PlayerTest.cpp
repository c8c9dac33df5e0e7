// Playback through the fake device: what the playlist player queues (buffer sizes, every
// frame once, in order), sample mode, the meters and clip lamps, pause and stop, files that
// are missing or have fewer than 100 frames, no device; and the play dialog: its buffers, a
// file of one frame, a key that stops it, progress in 64 bits, a file that goes away while
// it plays.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <functional>
#include <memory>

#include "burnlet/PlayFileDlg.h"
#include "burnlet/PlaylistPlayerDlg.h"
#include "platform/EventPoster.h"
#include "platform/FakeAudioSystem.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "storage/BufferedFile.h"
#include "tests/burnlet/BurnletTestFiles.h"
#include "tests/ui/UiTestSupport.h"

namespace {

using burnlet_test::Bytes;
using burnlet_test::MakePcm;
using burnlet_test::WriteWav;
using plat::FakeAudioSystem;

// The device's notifications run in the Qt loop; after each, the test's hook.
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

class Owner : public IPlaylistPlayerOwner {
 public:
  void OnPlayerFileEnded() override {
    ++ended;
    if (next) next();
  }
  int ended = 0;
  std::function<void()> next;
};

Bytes PlayedBytes(const FakeAudioSystem& audio) {
  Bytes all;
  for (const auto& b : audio.Played()) all.insert(all.end(), b.data.begin(), b.data.end());
  return all;
}

class PlayerTest : public testing::Test, public ui_test::AppFirst {
 protected:
  void SetUp() override { plat::InstallAudioSystem(&audio); }
  void TearDown() override { plat::InstallAudioSystem(nullptr); }
  std::unique_ptr<CPlaylistPlayerDlg> MakePlayer(const std::string& path) {
    auto player = std::make_unique<CPlaylistPlayerDlg>(path, &owner);
    player->CreateModeless(CPlaylistPlayerDlg::kTemplateId, nullptr, false, false);
    return player;
  }
  // Plays the manual fake until nothing more comes back.
  void RunDevice() {
    for (int guard = 0; guard < 100000; ++guard) {
      poster.Drain();
      if (!audio.AdvanceToNextEvent()) break;
    }
    poster.Drain();
  }

  burnlet_test::BurnletMode mode;
  plat::RecordingUserServices ui;
  plat::QueuedEventPoster poster;
  FakeAudioSystem audio{poster};
  Owner owner;
  testing_support::TempDir dir;
};

TEST_F(PlayerTest, QueuesEveryFrameOnceInEighthsOfASecond) {
  const std::string path = WriteWav(dir, "44100-2-16.wav", 2, 16, 44100, 30000);
  auto player = MakePlayer(path);
  player->Play();
  EXPECT_TRUE(player->IsPlaying());
  RunDevice();
  EXPECT_EQ(owner.ended, 1);
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_EQ(audio.OpenDevices(), 0);
  ASSERT_FALSE(audio.Played().empty());
  EXPECT_EQ(audio.Played()[0].data.size(), 22016u);  // 44100 x 4 / 8 = 22050, down to a multiple of 256
  EXPECT_EQ(audio.Played()[0].format, (plat::PcmFormat{2, 44100, 16}));
  EXPECT_EQ(PlayedBytes(audio), MakePcm(30000, 2, 16));
  EXPECT_EQ(player->Position(), 30000);
  EXPECT_EQ(player->GetItemText(CPlaylistPlayerDlg::kCounter), "00:00:00");
  EXPECT_EQ(player->GetItemText(CPlaylistPlayerDlg::kRate), "44100");
  EXPECT_EQ(player->GetItemText(CPlaylistPlayerDlg::kBits), "16 bits");
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(PlayerTest, SampleModeStopsAfterTheFirstBufferPastFiveSeconds) {
  // 8 kHz mono 16-bit: buffers of 1,792 bytes (896 frames); 5 s = 40,000 frames, passed by
  // the 45th buffer, with 15 more already queued behind it.
  const std::string longer = WriteWav(dir, "8000-1-16-60s.wav", 1, 16, 8000, 8000 * 60);
  auto player = MakePlayer(longer);
  player->SetSampleLimit(5.0f);
  player->Play();
  RunDevice();
  EXPECT_EQ(owner.ended, 1);
  EXPECT_EQ(audio.Played().size(), 60u);
  EXPECT_EQ(player->Position(), 60 * 896);

  const std::string shorter = WriteWav(dir, "8000-1-16-3s.wav", 1, 16, 8000, 8000 * 3);
  player->OpenFile(shorter);
  player->Play();
  RunDevice();
  EXPECT_EQ(owner.ended, 2);
  EXPECT_EQ(player->Position(), 8000 * 3);
}

TEST_F(PlayerTest, FullScale8BitStereoLightsBothLampsAndMeters) {
  const std::string path = WriteWav(dir, "8000-2-8-full.wav", 2, 8, 8000, 8000, true);
  auto player = MakePlayer(path);
  player->Play();
  ASSERT_TRUE(audio.AdvanceToNextEvent());
  poster.Drain();
  EXPECT_TRUE(player->ClipLamp(0));
  EXPECT_TRUE(player->ClipLamp(1));
  EXPECT_EQ(player->MeterLevel(0), 9);
  EXPECT_EQ(player->MeterLevel(1), 9);
  EXPECT_TRUE(player->GetDlgItem(CPlaylistPlayerDlg::kMeterRight)->isVisibleTo(player.get()));
  RunDevice();
}

TEST_F(PlayerTest, MonoShowsOneMeterMovedToTheMiddle) {
  const std::string stereo = WriteWav(dir, "s.wav", 2, 16, 8000, 8000);
  const std::string mono = WriteWav(dir, "m.wav", 1, 16, 8000, 8000);
  auto player = MakePlayer(stereo);
  QWidget* left = player->GetDlgItem(CPlaylistPlayerDlg::kMeterLeft);
  QWidget* right = player->GetDlgItem(CPlaylistPlayerDlg::kMeterRight);
  const int stereoLeft = left->x();
  const int half = (right->x() - left->x()) / 2;
  player->OpenFile(mono);
  EXPECT_FALSE(right->isVisibleTo(player.get()));
  EXPECT_FALSE(player->GetDlgItem(CPlaylistPlayerDlg::kLampRight)->isVisibleTo(player.get()));
  EXPECT_EQ(left->x(), stereoLeft + half);
  player->OpenFile(stereo);
  EXPECT_TRUE(right->isVisibleTo(player.get()));
  EXPECT_EQ(left->x(), stereoLeft);
}

TEST_F(PlayerTest, StopDuringAPauseAndDestroyReportsNothing) {
  const std::string path = WriteWav(dir, "p.wav", 2, 16, 44100, 44100 * 4);
  auto player = MakePlayer(path);
  player->Play();
  player->PauseToggle();
  EXPECT_TRUE(player->IsPaused());
  player->Stop();
  player.reset();
  RunDevice();
  EXPECT_EQ(owner.ended, 0);
  EXPECT_EQ(audio.OpenDevices(), 0);
}

TEST_F(PlayerTest, StopEndsTheFileOnceItsBuffersAreBack) {
  const std::string path = WriteWav(dir, "p.wav", 2, 16, 44100, 44100 * 4);
  auto player = MakePlayer(path);
  player->Play();
  player->Stop();
  RunDevice();
  EXPECT_EQ(owner.ended, 1);
  EXPECT_EQ(audio.OpenDevices(), 0);
}

TEST_F(PlayerTest, MissingShortAndUnplayableFiles) {
  const std::string missing = dir.File("missing.wav");
  auto player = MakePlayer(missing);
  EXPECT_EQ(player->GetItemText(CPlaylistPlayerDlg::kRate), "(void)");  // no facts of another file
  EXPECT_EQ(player->GetItemText(CPlaylistPlayerDlg::kBits), "(void)");
  player->Play();
  EXPECT_FALSE(testing_support::FileSize(missing) >= 0);  // nothing is created
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, "Couldn't open a file " + missing + ".");
  // It ends at once, after the call, so that the owner goes on with the next entry.
  EXPECT_EQ(owner.ended, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(owner.ended, 1);

  player->OpenFile(WriteWav(dir, "short.wav", 1, 16, 8000, 99));
  player->Play();
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_TRUE(audio.Opens().empty());

  ui.Clear();
  player->OpenFile(WriteWav(dir, "ok.wav", 1, 16, 8000, 8000));
  audio.SetDevices(plat::WaveDirection::kOutput, {});
  player->Play();
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, "No playing device available.");
  EXPECT_EQ(player->GetItemText(CPlaylistPlayerDlg::kRate), "8000");
  QCoreApplication::processEvents();
  EXPECT_EQ(owner.ended, 1);  // nothing more: a short file and no device end nothing
}

TEST_F(PlayerTest, ADeviceThatWillNotOpenShowsItsText) {
  auto player = MakePlayer(WriteWav(dir, "ok.wav", 1, 16, 8000, 8000));
  audio.FailNextOpen("The device is busy.");
  player->Play();
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, "The device is busy.");
  EXPECT_FALSE(player->IsPlaying());
}

// The play dialog runs its own loop: the fake plays by itself through a Qt poster.
class PlayFileDlgTest : public testing::Test, public ui_test::AppFirst {
 protected:
  void SetUp() override {
    audio.SetAutoAdvance(true);
    plat::InstallAudioSystem(&audio);
  }
  void TearDown() override { plat::InstallAudioSystem(nullptr); }
  burnlet_test::BurnletMode mode;
  plat::RecordingUserServices ui;
  HookedPoster poster;
  FakeAudioSystem audio{poster};
  testing_support::TempDir dir;
};

TEST_F(PlayFileDlgTest, PlaysTheWholeFileInSixteenthsOfASecond) {
  const std::string path = WriteWav(dir, "44100-2-16.wav", 2, 16, 44100, 50000);
  CPlayFileDlg dlg(path, nullptr);
  dlg.PlayRange(-1, -1);
  ASSERT_FALSE(audio.Played().empty());
  EXPECT_EQ(audio.Played()[0].data.size(), 2756u * 4);  // 44100 x 4 / 16 = 11025 bytes: 2,756 frames
  // Frames first .. last - 1 go out (the run covers last - first frames).
  const Bytes all = MakePcm(50000, 2, 16);
  EXPECT_EQ(PlayedBytes(audio), Bytes(all.begin(), all.end() - 4));
  EXPECT_EQ(audio.OpenDevices(), 0);
  EXPECT_FALSE(dlg.StoppedByUser());

  CPlayFileDlg one(WriteWav(dir, "one.wav", 1, 16, 8000, 1), nullptr);
  one.PlayRange(-1, -1);
  EXPECT_EQ(audio.Opens().size(), 1u);  // a file of one frame is not played
}

TEST_F(PlayFileDlgTest, AKeyStopsItAtOnce) {
  const std::string path = WriteWav(dir, "long.wav", 2, 16, 44100, 44100 * 20);
  CPlayFileDlg dlg(path, nullptr);
  int done = 0;
  poster.after = [&] {
    if (++done == 2) {
      QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
      QApplication::sendEvent(&dlg, &key);
    }
  };
  dlg.PlayRange(-1, -1);
  poster.after = nullptr;
  EXPECT_TRUE(dlg.StoppedByUser());
  EXPECT_LT(audio.Played().size(), 20u);
  EXPECT_EQ(audio.OpenDevices(), 0);
}

TEST_F(PlayFileDlgTest, ProgressOfLongFilesStaysWithin0To100) {
  // 4 MHz 8-bit mono: 25 million frames, past the 21.5 million at which (shown - first) x 100
  // leaves 32 bits.
  const std::int64_t frames = 25'000'000;
  const std::string path = dir.File("long8.wav");
  {
    Bytes header = testing_support::WavBuilder().Format(1, 8, 4000000).Data({}, frames).Build();
    header.resize(header.size() + static_cast<std::size_t>(frames), 128);
    testing_support::WriteFileBytes(path, header);
  }
  CPlayFileDlg dlg(path, nullptr);
  int lowest = 0, highest = 0, last = 0;
  bool monotonic = true;
  poster.after = [&] {
    const int p = dlg.Percent();
    lowest = std::min(lowest, p);
    highest = std::max(highest, p);
    monotonic = monotonic && p >= last;
    last = p;
  };
  dlg.PlayRange(-1, -1);
  poster.after = nullptr;
  EXPECT_EQ(lowest, 0);
  EXPECT_GE(highest, 99);
  EXPECT_LE(highest, 100);
  EXPECT_TRUE(monotonic);
}

TEST_F(PlayFileDlgTest, ADeviceThatStopsHandingBuffersBackIsResetAndTheRunEnds) {
  audio.SetAutoAdvance(false);  // the sound never moves on
  const std::string path = WriteWav(dir, "stall.wav", 1, 16, 44100, 44100 * 10);
  CPlayFileDlg dlg(path, nullptr);
  dlg.PlayRange(-1, -1);  // returns after the queued second and the grace
  EXPECT_EQ(audio.OpenDevices(), 0);
  EXPECT_EQ(audio.Played().size(), 16u);
}

TEST_F(PlayFileDlgTest, NoDeviceAndAFileThatGoesAway) {
  const std::string path = WriteWav(dir, "gone.wav", 2, 16, 44100, 44100 * 20);
  audio.SetDevices(plat::WaveDirection::kOutput, {});
  {
    CPlayFileDlg dlg(path, nullptr);
    dlg.PlayRange(-1, -1);
  }
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, "No playing device available.");
  audio.SetDevices(plat::WaveDirection::kOutput, {"Fake output"});
  ui.Clear();
  CPlayFileDlg dlg(path, nullptr);
  int done = 0;
  poster.after = [&] {
    if (++done == 1) std::remove(path.c_str());
  };
  dlg.PlayRange(-1, -1);
  poster.after = nullptr;
  EXPECT_EQ(audio.OpenDevices(), 0);
  EXPECT_LT(audio.Played().size(), 100u);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_NE(ui.Messages()[0].text.find(path), std::string::npos);
}

}  // namespace
