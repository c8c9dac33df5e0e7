// The info dialog on root and derived records: the texts it shows and what OK and Cancel
// leave in the record.

#include "shell/dialogs/SoundInfoDlg.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>

#include "storage/ProcessRecord.h"
#include "storage/SoundInfo.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/UiTestSupport.h"

namespace {

std::string Text(const CSoundInfoDlg& dialog, unsigned id) {
  return dialog.GetDlgItem(id) ? dialog.GetItemText(id) : std::string("<missing>");
}

class SoundInfoDlgTest : public ::testing::Test {
 protected:
  SoundInfoDlgTest() { ui_test::EnsureApp(); }
  testing_support::TempDir dir;
};

TEST_F(SoundInfoDlgTest, RootRecordShowsFormatDatesAndKeepsNotesOnOk) {
  CSoundInfo info;
  info.rootFlag = 1;
  info.path = dir.File("SONG0100.WAV");
  testing_support::WriteFileBytes(info.path, testing_support::Bytes(1044, 0));
  info.sampleRate = 44100;
  info.stereoFlag = 1;
  info.bitsPerSample = 16;
  info.playingTime = 1020550;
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

  dialog.SetItemText(107, "new notes");
  dialog.SetItemText(130, std::string(40, 'x'));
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
    EXPECT_EQ(Text(dialog, 1004), "0 (deleted)");
    EXPECT_EQ(Text(dialog, 102), "SONG0100.WAV (root)");
    EXPECT_EQ(Text(dialog, 120), info.ToolName());
    EXPECT_EQ(Text(dialog, 123), info.ParametersText());
    // A derived file's notes other than the comments are not taken back.
    dialog.SetItemText(108, "changed");
    dialog.OnCommand(CSoundInfoDlg::kOkId);
    EXPECT_EQ(info.contents, "kept");
  }
  testing_support::WriteFileBytes(info.path, testing_support::Bytes(44, 0));
  CSoundInfoDlg dialog(info, nullptr);
  for (unsigned id : {1001u, 1002u, 1003u}) EXPECT_EQ(Text(dialog, id), "(void)") << id;
}


// The processing parameters run over several lines and are shown whole, read only; the
// comments take line breaks typed with Enter (which does not end the dialog) and keep them
// as the record's "\r\n".
TEST_F(SoundInfoDlgTest, ParametersShowEveryLineAndCommentsTakeLineBreaks) {
  CSoundInfo info;
  info.rootFlag = 0;
  info.path = dir.File("SONG0102.WAV");
  info.sourceFile = dir.File("SONG0101.WAV");
  info.comments = "first\r\nsecond";
  info.SetProducingOperation(5, *CreateProcessRecord(5));
  info.AddHistoryEntry(3, *CreateProcessRecord(3));
  info.AddHistoryEntry(10, *CreateProcessRecord(10));
  info.AddLocalOperation(16);
  const std::string parameters = info.ParametersText();
  ASSERT_NE(parameters.find("\r\n"), std::string::npos);

  CSoundInfoDlg dialog(info, nullptr);
  dialog.show();
  auto* shown = qobject_cast<QPlainTextEdit*>(dialog.GetDlgItem(123));
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->isReadOnly());
  EXPECT_EQ(Text(dialog, 123), parameters);
  // Every line of the text is a line of the field, the first one at its top.
  std::size_t lines = 1;
  for (std::size_t at = parameters.find("\r\n"); at != std::string::npos; at = parameters.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(static_cast<std::size_t>(shown->document()->blockCount()), lines);
  EXPECT_EQ(shown->verticalScrollBar()->value(), 0);

  auto* comments = qobject_cast<QPlainTextEdit*>(dialog.GetDlgItem(107));
  ASSERT_NE(comments, nullptr);
  EXPECT_FALSE(comments->isReadOnly());
  EXPECT_EQ(comments->document()->blockCount(), 2);
  EXPECT_EQ(comments->textCursor().position(), 0);
  comments->setFocus();
  comments->moveCursor(QTextCursor::End);
  QTest::keyClick(comments, Qt::Key_Return);
  QTest::keyClicks(comments, "third");
  EXPECT_TRUE(dialog.isVisible());
  dialog.OnCommand(CSoundInfoDlg::kOkId);
  EXPECT_EQ(info.comments, "first\r\nsecond\r\nthird");
}

}  // namespace
