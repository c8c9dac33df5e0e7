// Recording through the frame's Record command on the fake input device with scripted sound:
// the file holds exactly what the device recorded up to the Stop, recording over an existing
// file from a chosen position, monitoring, playback from the position, a full disk, the
// missing device and the bad rate; and the pure figures (buffer sizes, levels, texts, room).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/EventPoster.h"
#include "platform/FakeAudioSystem.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "shell/common/CommandIds.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/wavewnd/RecordDlg.h"
#include "shell/dialogs/SoundInfoDlg.h"
#include "shell/frame/SoundWindowFactory.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/SoundInfo.h"
#include "tests/shell/FakeSoundWindow.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/DialogTemplate.h"

namespace {

using namespace std::chrono_literals;
using plat::FakeAudioSystem;
using testing_support::Bytes;

// Runs the fake's notifications in the Qt loop, where the dialog handles them.
class QtPoster : public plat::IEventPoster {
 public:
  // Queued on context_, the call runs only when the Qt loop is pumped (Pump, Advance), never
  // inside the fake's own call, like a device notification arriving later.
  void Post(std::function<void()> call) override {
    QMetaObject::invokeMethod(&context_, std::move(call), Qt::QueuedConnection);
  }

 private:
  // The receiver for the queued calls; if it is destroyed, Qt drops calls still queued on it.
  QObject context_;
};

// Frames whose every sample differs from its neighbours': 16-bit ramps with a channel
// offset, 8-bit bytes cycling through 251 values.
Bytes Ramp(std::int64_t frames, int channels, int bits, int seed = 0) {
  // 8-bit values modulo 251 stay below 256; 16-bit values modulo 60000 fit an unsigned 16-bit word
  // and are stored low byte first, as in WAV data. For example, frame 1, channel 1, seed 0 at 16
  // bits gives 3 + 1000 = 1003, stored as bytes 0xEB 0x03.
  Bytes out;
  for (std::int64_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      if (bits == 8) {
        out.push_back(static_cast<std::uint8_t>((i + seed + 100 * c) % 251));
      } else {
        const auto v = static_cast<std::uint16_t>((i * 3 + seed + c * 1000) % 60000);
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
      }
    }
  }
  return out;
}

struct Wav {
  WAVEFILEHEADER header;
  Bytes data;
  std::int64_t size = 0;
};

// Splits a whole file into its fixed-size header and the bytes after it, which are taken as the
// sound data. A file shorter than a header keeps a default header and empty data but still reports
// its size.
Wav ReadWav(const std::string& path) {
  const Bytes bytes = testing_support::ReadFileBytes(path);
  Wav wav;
  wav.size = static_cast<std::int64_t>(bytes.size());
  if (bytes.size() < WAVEFILEHEADER::kSize) return wav;
  wav.header = WAVEFILEHEADER::Decode(bytes.data());
  wav.data.assign(bytes.begin() + WAVEFILEHEADER::kSize, bytes.end());
  return wav;
}

// Several passes let notifications posted while earlier ones are handled run as well, before the
// test looks at the state.
void Pump() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

QAbstractButton* Button(QWidget* dialog, unsigned id) {
  // Null when no control has the id or the control is not a button.
  return qobject_cast<QAbstractButton*>(FindControl(dialog, static_cast<int>(id)));
}

void Click(QWidget* dialog, unsigned id) {
  QAbstractButton* button = Button(dialog, id);
  ASSERT_NE(button, nullptr) << id;
  // QAbstractButton::click does nothing on a disabled button, so this assertion turns a silent
  // no-op into a failure.
  ASSERT_TRUE(button->isEnabled()) << id;
  button->click();
  Pump();
}

// Presses and releases rewind or forward, with Ctrl when asked.
void Wind(QWidget* dialog, unsigned id, bool ctrl = false) {
  QAbstractButton* button = Button(dialog, id);
  ASSERT_NE(button, nullptr) << id;
  const Qt::KeyboardModifiers mods = ctrl ? Qt::ControlModifier : Qt::NoModifier;
  // Press and release are used instead of click() so the modifier reaches the handler; with Ctrl
  // the dialog jumps to the first or last frame, as the Modify test shows.
  QTest::mousePress(button, Qt::LeftButton, mods);
  QTest::mouseRelease(button, Qt::LeftButton, mods);
  Pump();
}

class RecordTest : public ::testing::Test {
 protected:
  RecordTest() {
    ui_test::EnsureApp();
    // Clears the remembered record format so one test's recording cannot choose the next test's
    // defaults. The fake is installed before the frame is built so that the frame's dialogs use
    // it.
    LastRecordFormat() = {};
    plat::InstallAudioSystem(&fake);
    frame = std::make_unique<CMainMDIFrame>(factory, dir.File("settings"));
    frame->Initialize();
    frame->resize(1000, 600);
  }
  ~RecordTest() override {
    // Order matters: the frame goes first and its pending events are pumped while the fake is
    // still installed, then the fake is uninstalled before the member itself is destroyed.
    frame.reset();
    shell_test::FrameFixture::Pump();
    plat::InstallAudioSystem(nullptr);
    LastRecordFormat() = {};
  }

  // Runs Record through the frame with the name given to the file dialog; act handles the
  // Record dialog (answer: the button of the Overwrite / Modify question, 0 for none);
  // registerAnswer answers "Do you want to register this file?" afterwards (0: act scripts
  // the answers itself).
  void Record(const std::string& name, const std::function<void(CRecordDlg&)>& act, unsigned answer = 0,
              int registerAnswer = plat::IDNO) {
    shell_test::AnswerFileDialog(dir.Path(), name);
    if (answer) {
      // This hook clicks answer on the first modal that has an IDNO button and is not the Record
      // dialog, which is the Overwrite / Modify question.
      shell_test::WhenModalShows([answer](QWidget* modal) {
        if (!FindControl(modal, static_cast<int>(plat::IDNO)) || qobject_cast<CRecordDlg*>(modal)) return false;
        Button(modal, answer)->click();
        return true;
      });
    }
    // Set by the hook, so a Record command that never shows its dialog fails the test.
    bool ran = false;
    shell_test::WhenModalShows([&](QWidget* modal) {
      auto* dialog = qobject_cast<CRecordDlg*>(modal);
      if (!dialog) return false;
      ran = true;
      act(*dialog);
      // Scripted after act, just before the dialog closes, so it answers the registration question
      // that follows the recording.
      if (registerAnswer) user.ScriptAnswers({registerAnswer});
      // Cancel closes a dialog that act left open; the tests below show that the recorded data
      // stays in the file.
      if (dialog->isVisible()) Click(dialog, plat::IDCANCEL);
      return true;
    });
    frame->OnCommand(cmd::kRecord);
    EXPECT_TRUE(ran);
  }

  // The texts of the message boxes shown, without the registration question that follows
  // every recording.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    // Messages are matched by text, so any message equal to the registration question is left out.
    for (const auto& m : user.Messages())
      if (m.text != plat::LoadString(5154)) texts.push_back(m.text);
    return texts;
  }
  int RegisterQuestions() const {
    // Counts the messages that Texts dropped, i.e. the registration questions.
    return static_cast<int>(user.Messages().size() - Texts().size());
  }

  // The clock moves on and the dialog handles what the device hands back.
  void Advance(std::chrono::microseconds time) {
    // Pumping after the clock moves lets the dialog handle the buffers the fake returned before
    // the test checks positions or levels.
    fake.Advance(time);
    Pump();
  }

  std::string Write(const std::string& name, const Bytes& data, int channels, int bits, std::uint32_t rate) {
    const std::string path = dir.File(name);
    testing_support::WriteFileBytes(path,
                                    testing_support::WavBuilder().Format(channels, bits, rate).Data(data).Build());
    return path;
  }

  testing_support::TempDir dir;
  plat::RecordingUserServices user;
  QtPoster poster;
  // Built from poster, which is declared above it and so already exists; members are constructed
  // in declaration order.
  FakeAudioSystem fake{poster};
  CSoundWindowFactory factory;
  std::unique_ptr<CMainMDIFrame> frame;
};

TEST_F(RecordTest, ANewRecordingHoldsExactlyTheScriptUpToTheStopAndPlaysBackFromThePosition) {
  struct Case {
    int channels, bits;
    std::uint32_t rate;
  };
  const Case cases[] = {{1, 16, 8000}, {2, 16, 8000}, {1, 8, 11025}, {2, 8, 22050}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " ch " << c.bits << " bits " << c.rate);
    const std::string name = "rec" + std::to_string(c.channels) + std::to_string(c.bits) + ".wav";
    // Set before the dialog opens, so the dialog starts in this case's format; the same value is
    // compared again at the end.
    LastRecordFormat() = {c.channels == 1, c.rate, c.rate, c.bits};
    // Bytes per frame: 2 for mono 16-bit, 4 for stereo 16-bit, 1 for mono 8-bit, 2 for stereo
    // 8-bit.
    const int align = c.channels * c.bits / 8;
    // 1.3 s: whole buffers and a part-filled last one; the script is used up exactly.
    const std::int64_t frames = c.rate * 13 / 10;
    // At 8000 Hz the script is 10400 frames; at 11025 Hz it is 143325 / 10 = 14332, cut down by
    // integer division.
    const Bytes script = Ramp(frames, c.channels, c.bits);
    fake.ScriptInput(script);
    const std::size_t playedBefore = fake.Played().size();
    std::int64_t positionAfterRewind = -1;
    Record(name, [&](CRecordDlg& dialog) {
      EXPECT_EQ(dialog.Position(), 0);
      Wind(&dialog, CRecordDlg::kForward);  // nothing recorded yet: stays at 0
      EXPECT_EQ(dialog.Position(), 0);
      Click(&dialog, CRecordDlg::kRecord);
      EXPECT_TRUE(dialog.IsWriting());
      EXPECT_FALSE(Button(&dialog, CRecordDlg::kRate11)->isEnabled());
      Advance(1300ms);
      EXPECT_GT(dialog.Position(), 0);
      EXPECT_LT(dialog.Position(), frames);  // the part-filled buffer is still out
      Click(&dialog, CRecordDlg::kStop);
      EXPECT_FALSE(dialog.IsInputRunning());
      // Stop takes back the part-filled buffer, so the whole script is counted: position and end
      // both reach frames.
      EXPECT_EQ(dialog.Position(), frames);
      EXPECT_EQ(dialog.End(), frames);
      // Stopping also closes the input device.
      EXPECT_EQ(fake.OpenDevices(), 0);
      // At the end Play does nothing; a second back it plays the rest of the file.
      Click(&dialog, CRecordDlg::kPlay);
      EXPECT_FALSE(dialog.IsPlaying());
      Wind(&dialog, CRecordDlg::kRewind);
      positionAfterRewind = dialog.Position();
      // Rewind steps back one second, i.e. rate frames: 10400 − 8000 = 2400 in the first case.
      EXPECT_EQ(positionAfterRewind, frames - c.rate);
      Click(&dialog, CRecordDlg::kPlay);
      EXPECT_TRUE(dialog.IsPlaying());
      // Allows at most 20 × 200 ms = 4 s of clock for one second of sound, so a playback that
      // never ends fails instead of hanging.
      for (int i = 0; i < 20 && dialog.IsPlaying(); ++i) Advance(200ms);
      EXPECT_FALSE(dialog.IsPlaying());
      EXPECT_EQ(dialog.Position(), frames);
    });
    const std::string path = dir.File(name);
    const Wav wav = ReadWav(path);
    // The file's data equals the script byte for byte: nothing is lost at buffer edges and nothing
    // is kept from beyond the Stop.
    EXPECT_EQ(wav.data, script);
    EXPECT_EQ(wav.header.channels, c.channels);
    EXPECT_EQ(wav.header.bitsPerSample, c.bits);
    EXPECT_EQ(wav.header.sampleRate, c.rate);
    EXPECT_EQ(wav.header.blockAlign, align);
    // For example, 10400 frames × 2 bytes = 20800 for 8000 Hz mono 16-bit.
    EXPECT_EQ(wav.header.dataSize, frames * align);
    // The RIFF size counts everything after its own 8-byte tag and size field.
    EXPECT_EQ(wav.header.riffSize, wav.size - 8);
    // What was played back: the last second of the file, in the file's format.
    Bytes played;
    // Starts at playedBefore because earlier cases played into the same fake.
    for (std::size_t i = playedBefore; i < fake.Played().size(); ++i) {
      EXPECT_EQ(fake.Played()[i].format, (plat::PcmFormat{c.channels, c.rate, c.bits}));
      played.insert(played.end(), fake.Played()[i].data.begin(), fake.Played()[i].data.end());
    }
    // Playback starts at the rewound frame's byte offset, positionAfterRewind × align, and runs to
    // the end of the data.
    EXPECT_EQ(played, Bytes(wav.data.begin() + positionAfterRewind * align, wav.data.end()));
    // The window shows the recording and is the source; the next dialog offers this format.
    auto* wave = dynamic_cast<CWaveWnd*>(frame->FindWindowByPath(path));
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->GetLength(), frames);
    EXPECT_TRUE(wave->IsSource());
    EXPECT_TRUE(wave->IsModified());
    EXPECT_EQ(LastRecordFormat(), (RecordFormat{c.channels == 1, c.rate, c.rate, c.bits}));
    EXPECT_EQ(CWaveWnd::LastRecordDeviceName(), "Fake input");
  }
  EXPECT_TRUE(Texts().empty());
  // One registration question per recording, each answered No by Record's default.
  EXPECT_EQ(RegisterQuestions(), 4);
  EXPECT_EQ(frame->NewFileCount(), 1 + 4);
}

TEST_F(RecordTest, ModifyKeepsTheFormatAndRecordsOverFromTheChosenPositionAfterMonitoring) {
  constexpr std::uint32_t kRate = 44100;
  // Three seconds of stereo 16-bit, 4 bytes a frame; the script uses a different seed so recorded
  // frames can be told from old ones.
  const Bytes old = Ramp(kRate * 3, 2, 16, 7);
  const std::string path = Write("old.wav", old, 2, 16, kRate);
  const Bytes script = Ramp(kRate * 2, 2, 16, 12345);
  fake.ScriptInput(script);
  // A quarter second is monitored, then half a second recorded: 11025 and 22050 frames.
  const std::int64_t monitored = kRate / 4;
  const std::int64_t recorded = kRate / 2;
  Record(
      "old.wav",
      [&](CRecordDlg& dialog) {
        EXPECT_EQ(dialog.End(), kRate * 3);
        // With Modify, the six format buttons stay disabled and show the file's own format.
        for (unsigned id : {CRecordDlg::kRate11, CRecordDlg::kRate44, CRecordDlg::kMono, CRecordDlg::kStereo,
                            CRecordDlg::kBits8, CRecordDlg::kBits16})
          EXPECT_FALSE(Button(&dialog, id)->isEnabled()) << id;
        EXPECT_TRUE(Button(&dialog, CRecordDlg::kRate44)->isChecked());
        EXPECT_TRUE(Button(&dialog, CRecordDlg::kStereo)->isChecked());
        // Ctrl+forward: the last frame; Play does nothing there.
        Wind(&dialog, CRecordDlg::kForward, true);
        // Ctrl+forward lands on frame 132299, the last of 132300.
        EXPECT_EQ(dialog.Position(), kRate * 3 - 1);
        Click(&dialog, CRecordDlg::kPlay);
        EXPECT_FALSE(dialog.IsPlaying());
        Wind(&dialog, CRecordDlg::kRewind, true);
        EXPECT_EQ(dialog.Position(), 0);
        Wind(&dialog, CRecordDlg::kForward);
        Wind(&dialog, CRecordDlg::kForward);
        Wind(&dialog, CRecordDlg::kRewind);
        // Each plain wind moves one second, so two forwards and one rewind leave the position at
        // kRate.
        EXPECT_EQ(dialog.Position(), kRate);
        // Pause first only monitors: meters move, nothing is written, the counter stays.
        const std::string counter = dialog.GetItemText(CRecordDlg::kCounterText);
        Click(&dialog, CRecordDlg::kPause);
        EXPECT_TRUE(dialog.IsMonitoring());
        EXPECT_FALSE(dialog.IsWriting());
        // 11025 frames at 44100 Hz is 250000 µs of clock.
        Advance(std::chrono::microseconds(monitored * 1000000 / kRate));
        EXPECT_GT(dialog.Level(0), 0);
        EXPECT_EQ(dialog.Position(), kRate);
        EXPECT_EQ(dialog.GetItemText(CRecordDlg::kCounterText), counter);
        Click(&dialog, CRecordDlg::kPause);
        EXPECT_FALSE(dialog.IsInputRunning());
        EXPECT_EQ(dialog.Level(0), 0);
        EXPECT_FALSE(Button(&dialog, CRecordDlg::kRate11)->isEnabled());  // still a modification
        Click(&dialog, CRecordDlg::kRecord);
        Advance(std::chrono::microseconds(recorded * 1000000 / kRate));
        Click(&dialog, CRecordDlg::kStop);
        // 44100 + 22050 = 66150; the end stays at 132300 because the new sound lies inside the
        // old.
        EXPECT_EQ(dialog.Position(), kRate + recorded);
        EXPECT_EQ(dialog.End(), kRate * 3);
      },
      plat::IDNO);
  Bytes expected = old;
  // Monitoring used up the first 11025 script frames without writing them, so the written part is
  // script bytes 44100 to 132300, landing at file byte 176400 over the old sound.
  std::copy(script.begin() + monitored * 4, script.begin() + (monitored + recorded) * 4,
            expected.begin() + kRate * 4);
  const Wav wav = ReadWav(path);
  EXPECT_EQ(wav.data, expected);
  // The data size is unchanged: recording over the middle does not grow the file.
  EXPECT_EQ(wav.header.dataSize, old.size());
  EXPECT_EQ(wav.header.sampleRate, kRate);
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(RegisterQuestions(), 1);
}

TEST_F(RecordTest, CancelAtTheQuestionOrTheNameChangesNothingAndOverwriteEmptiesTheFile) {
  const Bytes old = Ramp(1000, 1, 16);
  const std::string path = Write("keep.wav", old, 1, 16, 8000);
  const Bytes before = testing_support::ReadFileBytes(path);
  shell_test::AnswerFileDialog(dir.Path(), "keep.wav");
  // No Record dialog is reached here, so the modal with an IDNO button is the question, and Cancel
  // is clicked on it.
  shell_test::WhenModalShows([](QWidget* modal) {
    if (!FindControl(modal, static_cast<int>(plat::IDNO))) return false;
    Button(modal, plat::IDCANCEL)->click();
    return true;
  });
  frame->OnCommand(cmd::kRecord);
  EXPECT_TRUE(frame->NewCancelled());
  EXPECT_EQ(testing_support::ReadFileBytes(path), before);
  EXPECT_EQ(frame->WaveWindowCount(), 0);

  shell_test::AnswerFileDialog(dir.Path(), "keep.wav", false);
  frame->OnCommand(cmd::kRecord);
  EXPECT_TRUE(frame->NewCancelled());

  // Overwrite: the old sound is gone before anything is recorded.
  Record(
      "keep.wav", [&](CRecordDlg& dialog) { EXPECT_EQ(dialog.End(), 0); }, plat::IDYES);
  // Overwrite (IDYES) emptied the old data before recording, as End() == 0 in the dialog showed.
  EXPECT_FALSE(frame->NewCancelled());
  EXPECT_TRUE(ReadWav(path).data.empty());
  EXPECT_EQ(frame->WaveWindowCount(), 1);
}

TEST_F(RecordTest, AFullDiskEndsTheRecordingWithItsMessageAndAHeaderTrueToTheData) {
  LastRecordFormat() = {true, 8000, 8000, 16};
  // One second of script for each case, used up by its one second of recording.
  const Bytes script = Ramp(8000, 1, 16);
  // 8 kHz mono 16-bit at 8 buffers a second: 1792-byte buffers of 896 frames.
  struct Case {
    const char* name;
    std::uint64_t room;   // [bytes] after the header
    std::int64_t frames;  // whole frames kept
  };
  // 3001 bytes hold 1500 whole 2-byte frames; 1792 bytes fill exactly one buffer of 896 frames.
  const Case cases[] = {
      {"room for 1500 frames and a stray byte", 1500 * 2 + 1, 1500},
      {"full at a buffer's edge", 896 * 2, 896},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    user.Clear();
    fake.ScriptInput(script);
    // &c − cases is the case's index, giving full0.wav and full1.wav.
    const std::string name = std::string("full") + std::to_string(&c - cases) + ".wav";
    Record(name, [&](CRecordDlg& dialog) {
      Click(&dialog, CRecordDlg::kRecord);
      {
        // The limit holds only inside this block, while the clock moves; the header size is added
        // so that room counts data bytes alone.
        testing_support::FileSizeLimit full(WAVEFILEHEADER::kSize + c.room);
        Advance(1s);
      }
      // The full disk ends the recording by itself: input stopped, device closed and the position
      // at the frames that fit.
      EXPECT_FALSE(dialog.IsInputRunning());
      EXPECT_EQ(fake.OpenDevices(), 0);
      EXPECT_EQ(dialog.Position(), c.frames);
    });
    ASSERT_FALSE(Texts().empty());
    EXPECT_EQ(Texts().back(), plat::LoadString(5017));
    const Wav wav = ReadWav(dir.File(name));
    // The header matches what reached the disk: data size = file size − header, RIFF size = file
    // size − 8.
    EXPECT_EQ(wav.header.dataSize, wav.size - static_cast<std::int64_t>(WAVEFILEHEADER::kSize));
    EXPECT_EQ(wav.header.riffSize, wav.size - 8);
    ASSERT_GE(wav.data.size(), static_cast<std::size_t>(c.frames * 2));
    // The kept frames are the script's first ones, in order.
    EXPECT_EQ(Bytes(wav.data.begin(), wav.data.begin() + c.frames * 2),
              Bytes(script.begin(), script.begin() + c.frames * 2));
    auto* wave = dynamic_cast<CWaveWnd*>(frame->FindWindowByPath(dir.File(name)));
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->GetLength(), c.frames);
  }
}

TEST_F(RecordTest, NoInputDeviceOrABadOtherRateStartsNothing) {
  // With an empty input list, both Record and Pause must fail before any device is opened.
  fake.SetDevices(plat::WaveDirection::kInput, {});
  Record("none.wav", [&](CRecordDlg& dialog) {
    Click(&dialog, CRecordDlg::kRecord);
    EXPECT_FALSE(dialog.IsInputRunning());
    Click(&dialog, CRecordDlg::kPause);
    EXPECT_FALSE(dialog.IsMonitoring());
    // The format is still free to change because nothing started.
    EXPECT_TRUE(Button(&dialog, CRecordDlg::kRate11)->isEnabled());
  });
  ASSERT_EQ(Texts().size(), 2u);
  EXPECT_EQ(Texts()[0], plat::LoadString(plat::IDS_NO_RECORDING_DEVICE));
  // No open was even tried.
  EXPECT_TRUE(fake.Opens().empty());

  fake.SetDevices(plat::WaveDirection::kInput, {"Fake input"});
  // Not a number, zero, negative and too large: each is refused before any device opens.
  for (const char* typed : {"abc", "0", "-5", "99999999999"}) {
    // Cleared so that Texts counts only this attempt's messages.
    user.Clear();
    Record("bad.wav", [&](CRecordDlg& dialog) {
      Click(&dialog, CRecordDlg::kRateOther);
      SetControlText(FindControl(&dialog, CRecordDlg::kOtherRate), QString::fromLatin1(typed));
      Click(&dialog, CRecordDlg::kRecord);
      EXPECT_FALSE(dialog.IsInputRunning());
    });
    ASSERT_EQ(Texts().size(), 1u) << typed;
    EXPECT_EQ(Texts()[0], plat::LoadString(5338)) << typed;
    EXPECT_EQ(LastRecordFormat().rate, 1u) << typed;  // an invalid Other rate is kept as 1
  }
  EXPECT_TRUE(fake.Opens().empty());
}

TEST_F(RecordTest, ARecordingRegisteredAfterwardsNamesTheInputDeviceInItsRecord) {
  LastRecordFormat() = {true, 8000, 8000, 16};
  fake.ScriptInput(Ramp(8000, 1, 16));
  std::string shownCard;
  // answer is 0 because a new file raises no question; registerAnswer is 0 because act scripted
  // the answers itself.
  Record(
      "take.wav",
      [&](CRecordDlg& dialog) {
        Click(&dialog, CRecordDlg::kRecord);
        Advance(500ms);
        Click(&dialog, CRecordDlg::kStop);
        // Yes, register it; No, keep the proposed name; Rename; OK in the new record.
        user.ScriptAnswers({plat::IDYES, plat::IDNO});
        shell_test::WhenModalShows([](QWidget* modal) {
          auto* question = dynamic_cast<CSkinDialog*>(modal);
          // Matched by title so only the registration dialog takes this answer.
          if (!question || question->windowTitle() != QStringLiteral("Register file")) return false;
          question->OnCommand(1);
          return true;
        });
        shell_test::WhenModalShows([&](QWidget* modal) {
          auto* record = dynamic_cast<CSoundInfoDlg*>(modal);
          if (!record) return false;
          shownCard = record->GetItemText(106);
          record->OnCommand(CSoundInfoDlg::kOkId);
          return true;
        });
      },
      0, 0);
  EXPECT_EQ(shownCard, "Fake input");
  // After Rename, the window and the record go by the new name, and take.wav no longer exists
  // (FileSize gives −1).
  const std::string root = dir.File("take__00.WAV");
  auto* wave = dynamic_cast<CWaveWnd*>(frame->FindWindowByPath(root));
  ASSERT_NE(wave, nullptr);
  EXPECT_TRUE(wave->IsRegistered());
  EXPECT_EQ(testing_support::FileSize(dir.File("take.wav")), -1);
  CSoundInfo info;
  ASSERT_TRUE(info.Load(dir.File("take__00.INF")));
  EXPECT_EQ(info.rootFlag, 1);
  EXPECT_EQ(info.soundCard, "Fake input");
  EXPECT_EQ(info.lengthFrames, wave->GetLength());
  EXPECT_GT(info.lengthFrames, 0u);
  // The device name is the sound card of this record only.
  EXPECT_TRUE(g_infoSoundCard.empty());
  EXPECT_EQ(RegisterQuestions(), 1);
}

TEST(RecordFigures, BufferSizes) {
  struct Case {
    plat::PcmFormat format;
    int perSecond;
    std::uint32_t bytes;
  };
  // As the cases show: bytes a second / perSecond (at least 1 a second), cut down to a multiple of
  // 256 but never below 256, and 64000 when the result passes 65535. For example, 176400 / 16 =
  // 11025 → 43 × 256 = 11008, and 8000 / 1 → 31 × 256 = 7936.
  const Case cases[] = {
      {{2, 44100, 16}, 8, 22016},  // 22050 rounded down to 256
      {{1, 8000, 8}, 64, 256},     // 125 would round to nothing
      {{1, 8000, 8}, 0, 7936},     // below 1 a second counts as 1
      {{2, 48000, 16}, 2, 64000},  // 96000 is above 65535
      {{2, 44100, 16}, 16, 11008},
  };
  for (const Case& c : cases) EXPECT_EQ(CRecordDlg::BufferBytes(c.format, c.perSecond), c.bytes) << c.perSecond;
}

TEST(RecordFigures, LevelsAndClipsOfBuffers) {
  struct Case {
    const char* name;
    Bytes data;
    int channels, bits;
    bool sparse;
    int left, right;
    bool clipLeft, clipRight;
  };
  const auto s16 = [](std::vector<std::int16_t> v) { return testing_support::Samples16(v); };
  // Levels run from 0 to 11, as the cases show. Only full-scale peaks clip: 32000 reaches level 11
  // without clipping, and ±1000 gives 5. 8-bit samples centre on 128, so 0 and 255 are both full
  // scale.
  const Case cases[] = {
      {"full scale", s16({0, 32767, 5, -3}), 1, 16, false, 11, 11, true, true},
      {"most negative", s16({-32768, 0}), 1, 16, false, 11, 11, true, true},
      {"silence", s16({0, 0, 0, 0}), 1, 16, false, 0, 0, false, false},
      {"just below clip", s16({32000}), 1, 16, false, 11, 11, false, false},
      {"-30 dB", s16({1000, -1000}), 1, 16, false, 5, 5, false, false},
      {"stereo", s16({0, 32767, 100, 0}), 2, 16, false, 2, 11, false, true},
      {"8-bit full", Bytes{128, 255, 128, 0}, 1, 8, false, 11, 11, true, true},
      {"8-bit silence", Bytes{128, 128}, 1, 8, false, 0, 0, false, false},
      // The sparse (fake VU) measurement looks only at every 256th byte.
      {"sparse misses", s16(std::vector<std::int16_t>(200, 0)), 1, 16, true, 0, 0, false, false},
  };
  // Taken by value so the sparse case can be edited without touching the const table.
  for (Case c : cases) {
    if (std::string(c.name) == "sparse misses") {
      // Bytes 2–3 put 32767 at sample 1, which a look at every 256th byte skips; bytes 256–257 put
      // 16383 at sample 128, which it sees, giving level 9 and no clip.
      c.data[2] = 0xFF;
      c.data[3] = 0x7F;
      c.data[256] = 0xFF;
      c.data[257] = 0x3F;  // 16383: about -6 dB
      c.left = c.right = 9;
    }
    // Left and right peaks; mono data gives both the same, as every mono case expects.
    int peaks[2];
    CRecordDlg::MeasurePeaks(c.data, c.channels, c.bits, c.sparse, peaks);
    EXPECT_EQ(CRecordDlg::LevelOfPeak(peaks[0]), c.left) << c.name;
    EXPECT_EQ(CRecordDlg::LevelOfPeak(peaks[1]), c.right) << c.name;
    EXPECT_EQ(CRecordDlg::ClipOfPeak(peaks[0]), c.clipLeft) << c.name;
    EXPECT_EQ(CRecordDlg::ClipOfPeak(peaks[1]), c.clipRight) << c.name;
  }
}

TEST(RecordFigures, TextsAndRoom) {
  // Bytes are right-aligned to ten places and seconds shown as m:ss: 24305 s = 405 × 60 + 5 →
  // 405:05.
  EXPECT_EQ(CRecordDlg::BytesTimeText(1058400, 6), "   1058400 bytes (  0:06)");
  EXPECT_EQ(CRecordDlg::BytesTimeText(5000000000, 24305), "5000000000 bytes (405:05)");
  EXPECT_EQ(CRecordDlg::CounterText(0, 0, 44100), "00:00:00");
  // 3725 s = 1 h 2 min 5 s.
  EXPECT_EQ(CRecordDlg::CounterText(44100LL * 3725, 44100LL * 4000, 44100), "01:02:05");
  EXPECT_EQ(CRecordDlg::CounterText(44100, 44100, 44100), "00:00:00");  // at the end: the last frame
  EXPECT_EQ(CRecordDlg::CounterText(44101, 44100, 44100), "00:00:01");
  const auto limit = static_cast<std::int64_t>(CRecordDlg::kRiffDataLimit);
  // Room is the disk space, but no more than the RIFF data limit less what is already used, and
  // never below 0: used = limit + 4 gives 0, not −4.
  EXPECT_EQ(CRecordDlg::RoomBytes(1000, 0), 1000);
  EXPECT_EQ(CRecordDlg::RoomBytes(20000000000, 0), limit);  // 4 GiB before 20 GB of disk
  EXPECT_EQ(CRecordDlg::RoomBytes(20000000000, 1000), limit - 1000);
  EXPECT_EQ(CRecordDlg::RoomBytes(20000000000, CRecordDlg::kRiffDataLimit + 4), 0);
  EXPECT_EQ(CRecordDlg::RoomBytes(0, 0), 0);
}

}  // namespace
