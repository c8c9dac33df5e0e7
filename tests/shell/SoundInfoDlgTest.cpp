// The info dialog on root and derived records: the texts it shows and what OK and Cancel
// leave in the record.

#include "shell/SoundInfoDlg.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include "storage/SoundInfo.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Cp1252.h"

namespace {

// Reads a dialog item as a QLineEdit and converts its text to CP-1252. An id that is absent or is
// not a line edit gives "<missing>", so the expectation fails with a readable value instead of
// dereferencing null.
std::string Text(const CSoundInfoDlg& dialog, unsigned id) {
  auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(id));
  return edit ? ToCp1252(edit->text()) : std::string("<missing>");
}

// Each test builds its own CSoundInfo. The fixture only makes sure the application exists before
// any widget and gives a temporary folder for the soundfiles whose size the dialog reports.
class SoundInfoDlgTest : public ::testing::Test {
 protected:
  SoundInfoDlgTest() { ui_test::EnsureApp(); }
  testing_support::TempDir dir;
};

TEST_F(SoundInfoDlgTest, RootRecordShowsFormatDatesAndKeepsNotesOnOk) {
  CSoundInfo info;
  info.rootFlag = 1;
  info.path = dir.File("SONG0100.WAV");
  // The shown size comes from the file on disk, so 1044 zero bytes must read back as "1044 bytes".
  testing_support::WriteFileBytes(info.path, testing_support::Bytes(1044, 0));
  info.sampleRate = 44100;
  info.stereoFlag = 1;
  info.bitsPerSample = 16;
  info.playingTime = 1020550;
  // These two values read back as "94-10-20, 12:20": the date as its YYMMDD digits, and only the
  // first four digits of the time, as hours and minutes.
  info.recordingDate = 941020;
  info.recordingTime = 12202310;
  info.comments = "old";
  CSoundInfoDlg dialog(info, nullptr);
  EXPECT_EQ(dialog.HelpId(), 20118u);
  EXPECT_EQ(Text(dialog, 1038), info.path);
  EXPECT_EQ(Text(dialog, 1000), "WAVE");
  EXPECT_EQ(Text(dialog, 1004), "1044 bytes");
  EXPECT_EQ(Text(dialog, 1001), "44100 Hz");
  EXPECT_EQ(Text(dialog, 1002), "stereo");
  EXPECT_EQ(Text(dialog, 1003), "16 bits per sample");
  EXPECT_EQ(Text(dialog, 1005), info.PlayingTimeText());
  EXPECT_EQ(Text(dialog, 121), "94-10-20, 12:20");
  EXPECT_EQ(Text(dialog, 102), "Root file");
  EXPECT_EQ(Text(dialog, 120), "RuboPro 32");
  EXPECT_EQ(Text(dialog, 107), "old");

  qobject_cast<QLineEdit*>(dialog.GetDlgItem(107))->setText("new notes");
  // Forty characters typed into item 130 come back as 31 in recordingSource, so OK cuts the source
  // text at 31.
  qobject_cast<QLineEdit*>(dialog.GetDlgItem(130))->setText(QString(40, 'x'));
  dialog.OnCommand(CSoundInfoDlg::kOkId);
  EXPECT_EQ(info.comments, "new notes");
  EXPECT_EQ(info.recordingSource, std::string(31, 'x'));
}

TEST_F(SoundInfoDlgTest, DerivedRecordAndMissingOrEmptySoundfiles) {
  CSoundInfo info;
  info.rootFlag = 0;
  info.path = dir.File("SONG0101.WAV");
  info.sourceFile = dir.File("SONG0100.WAV");
  info.sourceIsRoot = 1;
  info.contents = "kept";
  {
    CSoundInfoDlg dialog(info, nullptr);
    EXPECT_EQ(dialog.HelpId(), 20119u);
    // Nothing exists at info.path yet, so the size item reads "0 (deleted)" rather than failing.
    EXPECT_EQ(Text(dialog, 1004), "0 (deleted)");
    // The source is shown by file name only, with "(root)" added because sourceIsRoot is 1.
    EXPECT_EQ(Text(dialog, 102), "SONG0100.WAV (root)");
    EXPECT_EQ(Text(dialog, 120), info.ToolName());
    EXPECT_EQ(Text(dialog, 123), info.ParametersText());
    // A derived file's notes other than the comments are not taken back.
    qobject_cast<QLineEdit*>(dialog.GetDlgItem(108))->setText("changed");
    dialog.OnCommand(CSoundInfoDlg::kOkId);
    EXPECT_EQ(info.contents, "kept");
  }
  // Once a 44-byte file of zeros exists, the rate, channel and bits items each read "(void)"; the
  // << id names the failing item.
  testing_support::WriteFileBytes(info.path, testing_support::Bytes(44, 0));
  CSoundInfoDlg dialog(info, nullptr);
  for (unsigned id : {1001u, 1002u, 1003u}) EXPECT_EQ(Text(dialog, id), "(void)") << id;
}

}  // namespace
