// RUBO-Eye: the facts its keys show for wave windows (mono, stereo), a binary window and no
// window, and the window itself through the frame's command.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "shell/dialogs/InfoDlg.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/frame/SoundWindowFactory.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/DerivedFiles.h"
#include "storage/DetFile.h"
#include "storage/SoundInfo.h"
#include "storage/SoundTree.h"
#include "tests/shell/FakeSoundWindow.h"
#include "tests/storage/SoundTreeFixtures.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/UiTestSupport.h"

namespace {

using testing_support::WavBuilder;

class InfoDlgTest : public ::testing::Test {
 protected:
  // The application object must exist before any widget is built. The remembered key starts as
  // 'F', so the command test's first display is the soundfile line.
  InfoDlgTest() {
    ui_test::EnsureApp();
    frame = std::make_unique<CMainMDIFrame>(factory, dir.File("settings"));
    frame->Initialize();
    frame->resize(1000, 700);
    g_infoKey = 'F';
  }
  // The frame is destroyed first, and events are pumped while the factory and the temporary folder
  // still exist.
  ~InfoDlgTest() override {
    frame.reset();
    shell_test::FrameFixture::Pump();
  }

  // frames frames of a constant value per channel (left 100, right -200) at 8 kHz.
  std::string Write(const std::string& name, int channels, int frames) {
    // Samples are interleaved one frame at a time, left then right, so 70,000 stereo frames give
    // 140,000 samples.
    std::vector<std::int16_t> samples;
    for (int i = 0; i < frames; ++i) {
      samples.push_back(100);
      if (channels == 2) samples.push_back(-200);
    }
    const std::string path = dir.File(name);
    testing_support::WriteFileBytes(
        path, WavBuilder().Format(channels, 16, 8000).Data(testing_support::Samples16(samples)).Build());
    return path;
  }
  // Resolution 1 is what the 'R' key reports. Activating the window makes it the one that InfoText
  // reads.
  CWaveWnd* Open(const std::string& path) {
    CWaveWnd* wave = shell_test::OpenWaveWindow(*frame, path);
    if (wave) {
      wave->SetResolution(1);
      frame->ActivateWindow(wave);
    }
    return wave;
  }
  // Gets the text for one key from the frame's active window without showing the dialog.
  std::string Text(int key) { return CInfoDlg::InfoText(*frame, key); }
  static std::string S(unsigned id) { return plat::LoadString(id); }

  testing_support::TempDir dir;
  plat::RecordingUserServices user;
  CSoundWindowFactory factory;
  std::unique_ptr<CMainMDIFrame> frame;
};

// Each case names the window by channel count (windows[channels - 1]), the key, and the exact text
// expected.
TEST_F(InfoDlgTest, KeysOverMonoAndStereoWaveWindows) {
  struct Case {
    int channels;
    int key;
    std::string text;
  };
  // 70,000 frames at 8 kHz (8.750 s); the cursor on frame 15,999 (1.999 s); a block
  // selected from right to left over 40,000 .. 8,000.
  const std::string mono = Write("mono.wav", 1, 70000);
  const std::string stereo = Write("stereo.wav", 2, 70000);
  // Worked numbers: 15,999 / 8,000 = 1.999875 is shown as "1.999", so the time is cut off rather
  // than rounded. The percent fits (15,999 + 1) * 100 / 70,000 = 22.86, shown as "22 %". The block
  // was selected as 40,000 .. 8,000 but its beginning reads 8,000. Lower-case 'b' and 't' give the
  // same facts as 'B' and 'T', and '0' gives the same line as 'F'.
  const std::vector<Case> cases = {
      {1, '1', "15999"},
      {1, '2', "1.999"},
      {1, '3', "22 %"},
      {1, '4', "100"},
      {2, '4', "100, -200"},
      {1, '5', "1"},
      {1, '6', "8000"},
      {1, '7', "1.000"},
      {1, '8', "40000"},
      {1, '9', "5.000"},
      {1, 'b', "Beginning of the block:\r\nSample number: 8000\r\nTime: 1.000"},
      {1, 'E', "End of the block:\r\nSample number: 40000\r\nTime: 5.000"},
      {1, 'L', "File length:\r\nNumber of samples: 70000\r\nTime: 8.750"},
      {1, 'R', "Resolution: 1"},
      {1, 'T', "File type:\r\nmono\r\nSampling frequency: 8000 Hz\r\nSampling resolution: 16 bits"},
      {2, 't', "File type:\r\nstereo\r\nSampling frequency: 8000 Hz\r\nSampling resolution: 16 bits"},
      {1, 'C',
       "Cursor position:\r\nSample number: 15999\r\nTime: 1.999\r\nRelative cursor position: 22 %\r\nSample value: "
       "100"},
      {2, 'C',
       "Cursor position:\r\nSample number: 15999\r\nTime: 1.999\r\nRelative cursor position: 22 %\r\nLeft channel "
       "sample value: 100\r\nRight channel sample value: -200"},
      {1, 'P', "Soundfile is not registered."},
      {1, 'F', "Soundfile: " + mono},
      {1, '0', "Soundfile: " + mono},
  };
  // Both windows get the same cursor and block, so the mono and stereo cases differ only in their
  // sample data.
  CWaveWnd* windows[2] = {Open(mono), Open(stereo)};
  for (CWaveWnd* wave : windows) {
    ASSERT_NE(wave, nullptr);
    wave->SetCursorPos(15999, true, true, false);
    wave->SelectRange(40000, 8000);
  }
  for (const Case& c : cases) {
    // InfoText reads the active window, so each case activates its window first.
    frame->ActivateWindow(windows[c.channels - 1]);
    EXPECT_EQ(Text(c.key), c.text) << c.channels << " " << static_cast<char>(c.key);
  }
  // The roles, the open files in opening order; without a block the block keys say so.
  frame->SetSource(windows[0]);
  frame->ActivateWindow(windows[0]);
  EXPECT_EQ(Text('S'), "Source status: active");
  EXPECT_EQ(Text('D'), "Destination status: inactive");
  // Every open path, the last one included, is followed by "\r\n", in the frame's own list order.
  EXPECT_EQ(Text('A'), "Open files:\r\n" + frame->OpenFiles().Paths()[0] + "\r\n" + frame->OpenFiles().Paths()[1] +
                           "\r\n");
  windows[0]->ClearSelection();
  // Once the selection is cleared, every block key, lower or upper case, gives the same
  // string-table text.
  for (int key : {'6', '7', '8', '9', 'B', 'E'}) EXPECT_EQ(Text(key), S(5325)) << static_cast<char>(key);
}

TEST_F(InfoDlgTest, BinaryWindowAndNoWindow) {
  // With no window open, these keys give one fixed string-table text.
  for (int key : {'1', 'C', 'P', 'F'}) EXPECT_EQ(Text(key), S(5315)) << static_cast<char>(key);
  const std::string det = dir.File("take.det");
  CDetFile file;
  ASSERT_TRUE(file.Open(det, OF_CREATE | OF_READWRITE));
  // A .det file of 1,000 zero bytes opens as a binary window, where the wave-only keys give
  // another fixed text.
  const std::vector<std::uint8_t> zeros(1000, 0);
  ASSERT_EQ(file.Write(zeros.data(), 1000), 1000);
  file.Close();
  ISoundWindow* binary = frame->OpenSoundWindow(det, true);
  ASSERT_NE(binary, nullptr);
  frame->ActivateWindow(binary);
  for (int key : {'D', 'P', 'S', 'T', '4'}) EXPECT_EQ(Text(key), S(5318)) << static_cast<char>(key);
  binary->SetCursorPos(499, true, true, false);
  EXPECT_EQ(Text('1'), "499");
  // The same rule as for wave windows: (499 + 1) * 100 / 1,000 = 50 %.
  EXPECT_EQ(Text('3'), "50 %");
  EXPECT_EQ(Text('F'), "Binary file: " + det);
}

// A fake window lets the test set length and cursor directly. Even 30,000,000 * 100 = 3e9 is past
// the 32-bit signed range, and a length of 0 must give "0 %" instead of dividing by zero.
TEST_F(InfoDlgTest, RelativePositionIn64BitsAndOfAnEmptyFile) {
  shell_test::FakeWindowFactory fakes;
  CMainMDIFrame fakeFrame(fakes, dir.File("fake-settings"));
  fakeFrame.Initialize();
  // dynamic_cast gives null if the fake factory built another window type, and the ASSERT then
  // stops the test.
  auto* window = dynamic_cast<shell_test::FakeSoundWindow*>(fakeFrame.OpenSoundWindow(dir.File("long.wav"), false));
  ASSERT_NE(window, nullptr);
  fakeFrame.ActivateWindow(window);
  struct Case {
    std::int64_t length, cursor;
    const char* relative;
  };
  for (const Case c : {Case{30'000'000, 29'999'999, "100 %"}, Case{30'000'000, 14'999'999, "50 %"},
                       Case{0, 0, "0 %"}, Case{3'000'000'000, 2'999'999'999, "100 %"}}) {
    window->length = c.length;
    window->cursor = c.cursor;
    EXPECT_EQ(CInfoDlg::InfoText(fakeFrame, '3'), c.relative) << c.length;
    EXPECT_EQ(CInfoDlg::InfoText(fakeFrame, '1'), std::to_string(c.cursor)) << c.length;
  }
}

TEST_F(InfoDlgTest, ProcessingOfRegisteredFiles) {
  soundtree_test::TreeFolder tree;
  soundtree_test::MakeWave(tree.Node(1));
  // Node 1 is registered as derived from node 0 twice: tool 5 with true and tool 16 with false.
  // These show up as the processing tool and the local processing.
  ASSERT_TRUE(RegisterDerivedFile(tree.Node(0), tree.Node(1), 5, nullptr, true, nullptr));
  ASSERT_TRUE(RegisterDerivedFile(tree.Node(0), tree.Node(1), 16, nullptr, false, nullptr));
  CWaveWnd* root = Open(tree.Node(0));
  ASSERT_NE(root, nullptr);
  // The root file has no processing, so 'P' gives its string-table text.
  EXPECT_EQ(Text('P'), S(5329));
  CWaveWnd* derived = Open(tree.Node(1));
  ASSERT_NE(derived, nullptr);
  // The expected text is built from the same process records, so the tool names and parameters are
  // not written into the test.
  const auto record = CreateProcessRecord(5);
  std::string description;
  record->Describe(description);
  const std::string expected = "Processing tool: " + S(record->GetNameId()) + "\r\n" + description +
                               "\r\nLocal processing: " + S(CreateProcessRecord(16)->GetNameId()) + ".";
  EXPECT_EQ(DescribeProcessing(*derived), expected);
  EXPECT_EQ(Text('P'), "Processing parameters:\r\n" + expected);
}

TEST_F(InfoDlgTest, TheCommandShowsTheRememberedKeyAndKeysChooseTheFact) {
  const std::string path = Write("eye.wav", 1, 1000);
  ASSERT_NE(Open(path), nullptr);
  std::vector<std::string> shown;
  // Each call queues one handler for the next modal dialog. OnCommand returns only after the
  // dialog closes, so the handler must be in place before the command.
  const auto look = [&shown](bool pressL) {
    shell_test::WhenModalShows([&shown, pressL](QWidget* modal) {
      auto* dialog = qobject_cast<CInfoDlg*>(modal);
      if (!dialog) return false;
      // The dialog shows line breaks as "\n", unlike InfoText's "\r\n".
      shown.push_back(dialog->GetItemText(CInfoDlg::kTextId));
      if (pressL) {
        QTest::keyClick(dialog, Qt::Key_L);
        shown.push_back(dialog->GetItemText(CInfoDlg::kTextId));
      }
      // Control 1 stays disabled both before and after the key press.
      EXPECT_FALSE(dialog->GetDlgItem(1)->isEnabled());
      QMetaObject::invokeMethod(dialog, "reject");
      return true;
    });
  };
  look(true);
  frame->OnCommand(40068);
  // The second opening shows the length again without a key press, and g_infoKey then holds 'L'.
  // That is 1,000 / 8,000 = 0.125 s.
  look(false);
  frame->OnCommand(40068);
  const std::string length = "File length:\nNumber of samples: 1000\nTime: 0.125";
  EXPECT_EQ(shown, (std::vector<std::string>{"Soundfile: " + path, length, length}));
  EXPECT_EQ(g_infoKey, 'L');
}


// The path fact and the open files show a name with letters outside ASCII as the file system
// spells it, not its UTF-8 bytes read as Windows-1252 letters.
TEST_F(InfoDlgTest, PathsOutsideAsciiReadAsTheirNames) {
  const std::string path = Write("\xC3\x89tude.wav", 1, 1000);
  ASSERT_NE(Open(path), nullptr);
  std::vector<std::string> shown;  // as UTF-8
  shell_test::WhenModalShows([&shown](QWidget* modal) {
    auto* dialog = qobject_cast<CInfoDlg*>(modal);
    if (!dialog) return false;
    // ControlText converted with toStdString is UTF-8, so it compares byte for byte with the path
    // as written.
    shown.push_back(ControlText(dialog->GetDlgItem(CInfoDlg::kTextId)).toStdString());
    QTest::keyClick(dialog, Qt::Key_A);
    shown.push_back(ControlText(dialog->GetDlgItem(CInfoDlg::kTextId)).toStdString());
    QMetaObject::invokeMethod(dialog, "reject");
    return true;
  });
  frame->OnCommand(40068);
  EXPECT_EQ(shown, (std::vector<std::string>{"Soundfile: " + path, "Open files:\n" + path + "\n"}));
}

}  // namespace
