// The info dialog of files and playlist entries (fields, playing-time texts, the gap's
// limits, its spin, Apply to all with OK or Cancel, Register) and the new-name dialog's limit
// and character set.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "burnlet/NewFileNameDlg.h"
#include "burnlet/PlaylistInfoDlg.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "tests/burnlet/BurnletTestFiles.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/DialogTemplate.h"
#include "ui/SpinControl.h"

namespace {

// Fills a WAVEFILEHEADER from rate, channels, bits and data size: blockAlign is channels * bits /
// 8 and bytesPerSecond is rate * blockAlign, so 44100 Hz stereo 16-bit gives 4 and 176400.
// riffSize is 36 + dataBytes, the whole file less the RIFF id and size fields.
WAVEFILEHEADER Header(std::uint32_t rate, int channels, int bits, std::uint32_t dataBytes) {
  WAVEFILEHEADER h;
  h.channels = static_cast<std::uint16_t>(channels);
  h.bitsPerSample = static_cast<std::uint16_t>(bits);
  h.sampleRate = rate;
  h.blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
  h.bytesPerSecond = rate * h.blockAlign;
  h.dataSize = dataBytes;
  h.riffSize = 36 + dataBytes;
  return h;
}

// The dialogs report through ui, which keeps every message they show; tests read them with
// Messages() and reset them with Clear().
class BurnletDialogsTest : public testing::Test, public ui_test::AppFirst {
 protected:
  burnlet_test::BurnletMode mode;
  plat::RecordingUserServices ui;
};

TEST_F(BurnletDialogsTest, FieldsOfASoundfile) {
  // Ten seconds of data at 176400 bytes per second, so item 1005 reads "10 sec" and item 1004
  // shows riffSize, not dataSize.
  const WAVEFILEHEADER h = Header(44100, 2, 16, 44100 * 4 * 10);
  CPlaylistInfoDlg dlg(nullptr, &h, "/music/Song.wav", false);
  EXPECT_EQ(dlg.GetItemText(1038), "/music/Song.wav");
  EXPECT_EQ(dlg.GetItemText(1000), "WAVE");
  EXPECT_EQ(dlg.GetItemText(1001), "44.1 kHz");
  EXPECT_EQ(dlg.GetItemText(1002), "stereo");
  EXPECT_EQ(dlg.GetItemText(1003), "16 bits per sample");
  EXPECT_EQ(dlg.GetItemText(1004), std::to_string(36 + 44100 * 4 * 10) + " bytes");
  EXPECT_EQ(dlg.GetItemText(1005), "10 sec");
  // With no data, rate, channels and bits all read "(void)", and the time still has the
  // two-character padding as " 0 sec".
  const WAVEFILEHEADER empty = Header(22050, 1, 8, 0);
  CPlaylistInfoDlg none(nullptr, &empty, "/e.wav", false);
  for (unsigned id : {1001u, 1002u, 1003u}) EXPECT_EQ(none.GetItemText(id), "(void)");
  EXPECT_EQ(none.GetItemText(1005), " 0 sec");
}

TEST_F(BurnletDialogsTest, PlayingTimeTexts) {
  struct Case {
    std::uint32_t dataBytes;  // at 1,000 bytes per second
    const char* text;
  };
  // At 1000 bytes per second, dataBytes / 1000 is the seconds. 400 gives " 1 sec", yet 59999 gives
  // "59 sec", not 60. 3725000 is 3725 s, which is 1 h 2 min 5 s. Fields take two characters and
  // are joined by three spaces, and zero hours are left out.
  for (const Case& c : {Case{400, " 1 sec"}, Case{3725000, " 1 hrs   2 min   5 sec"}, Case{125000, " 2 min   5 sec"},
                        Case{59999, "59 sec"}}) {
    EXPECT_EQ(CPlaylistInfoDlg::PlayingTimeText(Header(1000, 1, 8, c.dataBytes)), c.text) << c.dataBytes;
  }
}

TEST_F(BurnletDialogsTest, GapLimitsOnOK) {
  const WAVEFILEHEADER h = Header(8000, 1, 16, 16000);
  struct Case {
    const char* text;
    bool accepted;
    double value;
  };
  // The limits 0 and 30 are both accepted. Out-of-range values leave gap at 2.0, while "abc" is
  // accepted as 0.
  for (const Case& c : {Case{"30", true, 30.0}, Case{"30.1", false, 2.0}, Case{"-0.5", false, 2.0},
                        Case{"abc", true, 0.0}, Case{"0", true, 0.0}, Case{"12.5", true, 12.5}}) {
    double gap = 2.0;
    CPlaylistInfoDlg dlg(nullptr, &h, "/a.wav", &gap);
    EXPECT_EQ(dlg.GetItemText(CPlaylistInfoDlg::kGapId), "2");
    // Clearing here makes the one-message check count only this case's refusal.
    ui.Clear();
    dlg.SetItemText(CPlaylistInfoDlg::kGapId, c.text);
    dlg.OnCommand(IDOK);
    // A result of 0 means the refused OK leaves the dialog open.
    EXPECT_EQ(dlg.result(), c.accepted ? IDOK : 0) << c.text;
    EXPECT_EQ(gap, c.value) << c.text;
    if (!c.accepted) {
      ASSERT_EQ(ui.Messages().size(), 1u) << c.text;
      EXPECT_EQ(ui.Messages()[0].text, "Gap must be a value between 0 and 30 second.");
    }
  }
}

TEST_F(BurnletDialogsTest, SpinStepsInTenthsWithinTheLimits) {
  const WAVEFILEHEADER h = Header(8000, 1, 16, 16000);
  double gap = 2.0;
  CPlaylistInfoDlg dlg(nullptr, &h, "/a.wav", &gap);
  auto* spin = qobject_cast<CSpinControl*>(dlg.GetDlgItem(CPlaylistInfoDlg::kSpinId));
  ASSERT_NE(spin, nullptr);
  // Ten up-steps move 2 to 3, so a step is 0.1, and the text drops trailing zeros ("3", not
  // "3.0").
  for (int i = 0; i < 10; ++i) spin->Step(SB_LINEUP);
  EXPECT_EQ(dlg.GetItemText(CPlaylistInfoDlg::kGapId), "3");
  spin->Step(SB_LINEDOWN);
  EXPECT_EQ(dlg.GetItemText(CPlaylistInfoDlg::kGapId), "2.9");
  dlg.SetItemText(CPlaylistInfoDlg::kGapId, "0");
  // At 0 a down-step stays at 0.
  spin->Step(SB_LINEDOWN);
  EXPECT_EQ(dlg.GetItemText(CPlaylistInfoDlg::kGapId), "0");
  dlg.SetItemText(CPlaylistInfoDlg::kGapId, "29.95");
  // An up-step from 29.95 is clamped to 30 rather than reaching 30.05.
  spin->Step(SB_LINEUP);
  EXPECT_EQ(dlg.GetItemText(CPlaylistInfoDlg::kGapId), "30");
  EXPECT_EQ(gap, 2.0);  // nothing stored before OK
}

TEST_F(BurnletDialogsTest, ApplyToAllThenOKOrCancelOrRegister) {
  const WAVEFILEHEADER h = Header(8000, 1, 16, 16000);
  for (int ending : {IDOK, IDCANCEL, static_cast<int>(CPlaylistInfoDlg::kRegisterId)}) {
    double gap = 2.0;
    CPlaylistInfoDlg dlg(nullptr, &h, "/a.wav", &gap);
    dlg.SetItemText(CPlaylistInfoDlg::kGapId, "31");
    // Apply to all with 31 is refused and ApplyAllGap stays -1.0; with 5 it takes 5.0 and does not
    // end the dialog.
    dlg.OnCommand(CPlaylistInfoDlg::kApplyAllId);
    EXPECT_EQ(dlg.ApplyAllGap(), -1.0);
    dlg.SetItemText(CPlaylistInfoDlg::kGapId, "5");
    dlg.OnCommand(CPlaylistInfoDlg::kApplyAllId);
    EXPECT_EQ(dlg.ApplyAllGap(), 5.0);
    EXPECT_FALSE(dlg.isVisible() && dlg.result() != 0);
    dlg.SetItemText(CPlaylistInfoDlg::kGapId, "3");
    // Every ending sets result() to its own id, but only IDOK writes 3 into gap. Cancel and
    // Register leave 2.0.
    dlg.OnCommand(static_cast<unsigned>(ending));
    EXPECT_EQ(dlg.result(), ending);
    EXPECT_EQ(gap, ending == IDOK ? 3.0 : 2.0) << ending;
  }
  // ui is never cleared in this test, so the count gathers one refusal per ending.
  EXPECT_EQ(ui.Messages().size(), 3u);  // the three refusals of 31
}

TEST_F(BurnletDialogsTest, NewNameKeepsToTwelveCharacters) {
  // A 16-character initial name is shown whole, yet OK refuses it and leaves result() at 0.
  // Exactly 12 characters pass.
  CNewFileNameDlg dlg(nullptr, "a long title.wav");
  EXPECT_EQ(dlg.GetItemText(CNewFileNameDlg::kNameId), "a long title.wav");
  dlg.OnCommand(IDOK);
  EXPECT_EQ(dlg.result(), 0);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, "Please enter no more than 12 characters.");
  dlg.SetItemText(CNewFileNameDlg::kNameId, "twelve chars");
  dlg.OnCommand(IDOK);
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(dlg.Name(), "twelve chars");
}

// Typing stops at 12 characters; a longer title put in beforehand stays whole (OK refuses
// it) and can only shrink. A character the 8-bit title cannot hold is refused on OK.
TEST_F(BurnletDialogsTest, NewNameTypingAndCharactersTheTitleCannotHold) {
  {
    CNewFileNameDlg dlg(nullptr, "");
    auto* edit = qobject_cast<QLineEdit*>(dlg.GetDlgItem(CNewFileNameDlg::kNameId));
    ASSERT_NE(edit, nullptr);
    // Typing keeps only the first 12 characters.
    QTest::keyClicks(edit, "a title of sixteen");
    EXPECT_EQ(edit->text(), "a title of s");
  }
  {
    CNewFileNameDlg dlg(nullptr, "a long title.wav");
    auto* edit = qobject_cast<QLineEdit*>(dlg.GetDlgItem(CNewFileNameDlg::kNameId));
    edit->setCursorPosition(16);
    // With the text already over 12 characters, typed input is dropped. After Backspace it is 15,
    // still over the limit, so "xy" is dropped too.
    QTest::keyClicks(edit, "x");
    EXPECT_EQ(edit->text(), "a long title.wav");
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, "xy");
    EXPECT_EQ(edit->text(), "a long title.wa");
  }
  struct Case {
    const char* typed;  // UTF-8
    bool accepted;
    std::string stored;
  };
  // Accepted cases expect Name() in the 8-bit set's single-byte encoding. The two refused cases
  // hold characters that set lacks.
  for (const Case& c : {Case{"caf\xc3\xa9 \xe2\x82\xac" "5", true, "caf\xe9 \x80" "5"}, Case{"why?", true, "why?"},
                        Case{"\xe6\x97\xa5\xe6\x9c\xac", false, ""}, Case{"smile \xf0\x9f\x99\x82", false, ""}}) {
    ui.Clear();
    CNewFileNameDlg dlg(nullptr, "old");
    // Setting the text directly skips the typing limit, so only OK's character check applies.
    SetControlText(dlg.GetDlgItem(CNewFileNameDlg::kNameId), QString::fromUtf8(c.typed));
    dlg.OnCommand(IDOK);
    EXPECT_EQ(dlg.result(), c.accepted ? IDOK : 0) << c.typed;
    if (c.accepted) {
      EXPECT_EQ(dlg.Name(), c.stored);
      EXPECT_TRUE(ui.Messages().empty());
    } else {
      // A refused name leaves Name() at the constructor's value.
      EXPECT_EQ(dlg.Name(), "old");
      ASSERT_EQ(ui.Messages().size(), 1u);
      EXPECT_EQ(ui.Messages()[0].text,
                "A title can hold only the characters of the Western European (Windows-1252) set.");
    }
  }
}

}  // namespace
