// The File info dialog: the texts it shows for headers of every size, its Register button,
// and the frame's services showing it for the file dialogs' Info button.

#include "shell/wavewnd/FileInfoDlg.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include "shell/frame/FrameServices.h"
#include "tests/shell/FakeSoundWindow.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Cp1252.h"

namespace {

using namespace shell_test;

// Reads an edit control of the dialog by id and turns its text into a cp1252 string. A control
// that is absent or is not a QLineEdit gives "<missing>", so the comparison fails with a readable
// value instead of a null dereference.
std::string Text(const CFileInfoDlg& dialog, unsigned id) {
  auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(id));
  return edit ? ToCp1252(edit->text()) : std::string("<missing>");
}

class FileInfoDlgTest : public ::testing::Test {
 protected:
  // Runs before each test body, so the application setup is done before any dialog is constructed.
  FileInfoDlgTest() { ui_test::EnsureApp(); }
};

// Builds a header whose derived fields agree with the format: blockAlign = channels × bits / 8 and
// bytesPerSecond = rate × blockAlign. For example, stereo 16-bit at 44100 Hz gives 4 and 176400.
WAVEFILEHEADER Header(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, std::uint32_t dataBytes) {
  WAVEFILEHEADER h;
  h.channels = channels;
  h.sampleRate = rate;
  h.bitsPerSample = bits;
  h.blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
  h.bytesPerSecond = rate * h.blockAlign;
  h.dataSize = dataBytes;
  // 36 is the header's size after the RIFF tag and size field, so the expected length texts below
  // are dataSize + 36, e.g. 8820 + 36 = 8856 bytes.
  h.riffSize = 36 + dataBytes;
  return h;
}

TEST_F(FileInfoDlgTest, TextsForHeaders) {
  struct Case {
    const char* what;
    WAVEFILEHEADER header;
    const char* rate;
    const char* channels;
    const char* bits;
    const char* length;
    const char* time;
  };
  // The expected times cut whole seconds down: 3221225472 / 176400 is 18260.9 s, shown as 5 hrs 4
  // min 20 sec. With no data, rate, channels and bits show "(void)" even though the header holds a
  // format.
  const Case cases[] = {
      {"no data", Header(2, 44100, 16, 0), "(void)", "(void)", "(void)", "36 bytes", " 0 sec"},
      // 0.2 s of sound shows as one second rather than none.
      {"0.2 s", Header(1, 22050, 16, 8820), "22050 Hz", "mono", "16 bits per sample", "8856 bytes", " 1 sec"},
      {"1:02:03", Header(1, 8000, 8, 3723 * 8000), "8000 Hz", "mono", "8 bits per sample", "29784036 bytes",
       " 1 hrs   2 min   3 sec"},
      {"minutes", Header(2, 44100, 16, 65 * 176400), "44100 Hz", "stereo", "16 bits per sample",
       "11466036 bytes", " 1 min   5 sec"},
      // Sizes past 2 GiB are unsigned: a 3 GiB file keeps its size and its playing time.
      {"3 GiB", Header(2, 44100, 16, 3221225472u), "44100 Hz", "stereo", "16 bits per sample",
       "3221225508 bytes", " 5 hrs   4 min  20 sec"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fields are read straight after construction, without showing the dialog; false means no
    // Register button is offered.
    CFileInfoDlg dialog(nullptr, c.header, "/music/take.wav", false);
    EXPECT_EQ(Text(dialog, 1038), "/music/take.wav");
    EXPECT_EQ(Text(dialog, 1000), "WAVE");
    EXPECT_EQ(Text(dialog, 1001), c.rate);
    EXPECT_EQ(Text(dialog, 1002), c.channels);
    EXPECT_EQ(Text(dialog, 1003), c.bits);
    EXPECT_EQ(Text(dialog, 1004), c.length);
    EXPECT_EQ(Text(dialog, 1005), c.time);
  }
  // A header with a zero byte rate gives no time instead of dividing by zero.
  EXPECT_EQ(CFileInfoDlg::PlayingTimeText(1000, 0), " 0 sec");
}

TEST_F(FileInfoDlgTest, RegisterButtonOnlyWhenOffered) {
  for (bool offer : {false, true}) {
    CFileInfoDlg dialog(nullptr, Header(1, 22050, 16, 100), "/music/take.wav", offer);
    // The hook answers the modal that DoModal puts up. It checks that the Register button is
    // visible exactly when offered, then closes the dialog with the Register command or OK, whose
    // id DoModal returns.
    WhenModalShows([offer](QWidget* modal) {
      auto* dlg = dynamic_cast<CSkinDialog*>(modal);
      if (!dlg) return false;
      EXPECT_EQ(dlg->GetDlgItem(CFileInfoDlg::kRegisterId)->isVisible(), offer);
      dlg->OnCommand(offer ? CFileInfoDlg::kRegisterId : IDOK);
      return true;
    });
    EXPECT_EQ(dialog.DoModal(), offer ? static_cast<int>(CFileInfoDlg::kRegisterId) : IDOK);
    // The help id is set only when registration is offered.
    EXPECT_EQ(dialog.HelpId(), offer ? 20116u : 0u);
  }
}

class FileInfoServicesTest : public FrameFixture {};

TEST_F(FileInfoServicesTest, FrameServicesShowItForTheFileDialogsInfo) {
  CFrameServices services(*frame);
  ASSERT_TRUE(services.CanShowInfo());
  std::string shownPath;
  WhenModalShows([&](QWidget* modal) {
    auto* dlg = dynamic_cast<CFileInfoDlg*>(modal);
    if (!dlg) return false;
    // Joining path and rate with "|" lets one comparison show that the services passed on both the
    // path and the header.
    shownPath = Text(*dlg, 1038) + "|" + Text(*dlg, 1001);
    EXPECT_FALSE(dlg->GetDlgItem(CFileInfoDlg::kRegisterId)->isVisible());
    dlg->OnCommand(IDOK);
    return true;
  });
  services.ShowFileInfo(nullptr, dir.File("a.wav"), Header(1, 11025, 8, 11025));
  EXPECT_EQ(shownPath, dir.File("a.wav") + "|11025 Hz");
}

}  // namespace
