// The playlist view offscreen, through its buttons and lists: the browser (directories up and
// down, the file type, lower-case names over real paths, a drive that cannot be entered),
// adding, removing, renaming and moving entries, the gap through the entry's info dialog,
// the totals, and the transport with the fake device: play modes, Previous in each mode,
// sample mode, and a list that changes under the player.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <memory>

#include "burnlet/BurnletApp.h"
#include "burnlet/BurnletDoc.h"
#include "burnlet/BurnletView.h"
#include "burnlet/BurnletViewDraw.h"
#include "burnlet/NewFileNameDlg.h"
#include "burnlet/PlaylistInfoDlg.h"
#include "platform/EventPoster.h"
#include "platform/FakeAudioSystem.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "storage/BufferedFile.h"
#include "storage/PathUtil.h"
#include "ui/DialogTemplate.h"
#include "tests/burnlet/BurnletTestFiles.h"
#include "tests/ui/UiTestSupport.h"

namespace {

using burnlet_test::WriteWav;

// A path label shows the path whole or, too long for the label, its end after an ellipsis,
// so the name of the file or folder stays in sight; the tooltip holds the whole path.
void ExpectPathLabel(const CBurnletView& view, unsigned id, const std::string& path) {
  auto* label = qobject_cast<QLabel*>(view.GetDlgItem(id));
  ASSERT_NE(label, nullptr);
  const QString whole = QString::fromStdString(path);
  EXPECT_EQ(label->toolTip(), whole);
  const QString shown = label->text();
  EXPECT_TRUE(shown == whole || (shown.startsWith(QChar(0x2026)) && whole.endsWith(shown.mid(1)))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(whole.mid(whole.lastIndexOf('/')))) << shown.toStdString();
  EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->width());
}

class BurnletViewTest : public testing::Test, public ui_test::AppFirst {
 protected:
  void SetUp() override {
    SelectBurnletEnvironment();
    plat::InstallAudioSystem(&audio);
    char here[4096];
    old_ = getcwd(here, sizeof here) ? here : "/";
    QDir().mkpath(QString::fromStdString(dir.File("Music/Sub Dir")));
    WriteWav(dir, "Music/B Song.wav", 2, 16, 8000, 8000 * 3);
    WriteWav(dir, "Music/A.WAV", 1, 16, 8000, 8000 * 61);
    WriteWav(dir, "Music/c.wav", 1, 8, 8000, 8000 * 2);
    testing_support::WriteFileBytes(dir.File("Music/other.wa"), {1});
    EXPECT_EQ(chdir(dir.File("Music").c_str()), 0);
    doc.onUpdate = [this](int hint) { view->OnUpdate(hint); };
    view = std::make_unique<CBurnletView>(doc, nullptr);
    view->resize(700, 400);
    doc.OnNewDocument();
    view->OnInitialUpdate();
  }
  void TearDown() override {
    view.reset();
    if (chdir(old_.c_str()) != 0) ADD_FAILURE();
    plat::InstallAudioSystem(nullptr);
    plat::SelectProgramStrings(0);
    SetFileFlavor(FileFlavor::Sonrest);
  }
  QStringList Shown(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
  }
  void SelectFiles(std::initializer_list<int> rows) {
    QListWidget* files = view->FileListBox();
    files->clearSelection();
    for (int r : rows) files->item(r)->setSelected(true);
  }
  void Play() {
    for (int guard = 0; guard < 100000; ++guard) {
      poster.Drain();
      QCoreApplication::processEvents();
      if (!audio.AdvanceToNextEvent()) break;
    }
    poster.Drain();
    QCoreApplication::processEvents();
  }
  plat::RecordingUserServices ui;
  plat::QueuedEventPoster poster;
  plat::FakeAudioSystem audio{poster};
  testing_support::TempDir dir;
  CBurnletDoc doc;
  std::unique_ptr<CBurnletView> view;
  std::string old_;
};

TEST_F(BurnletViewTest, TheBrowserListsLowerCaseNamesOfWaveFiles) {
  EXPECT_EQ(Shown(view->FileListBox()), (QStringList{"a.wav", "b song.wav", "c.wav"}));
  view->FileTypeBox()->setCurrentIndex(0);
  view->FillFileList();
  EXPECT_EQ(Shown(view->FileListBox()), (QStringList{"a.wav", "b song.wav", "c.wav", "other.wa"}));
  const QStringList dirs = Shown(view->DirectoryBox());
  EXPECT_EQ(dirs.front(), "/");
  EXPECT_EQ(dirs.back(), "sub dir");
  EXPECT_EQ(dirs[view->PathDepth() - 1], "music");
  EXPECT_EQ(view->BrowserDirectory(), dir.File("Music"));
  ExpectPathLabel(*view, CBurnletView::kDirectoryText, dir.File("Music"));
  EXPECT_EQ(view->DirectoryBox()->item(view->PathDepth())->data(kPictureRole).toInt(), 115);
  EXPECT_EQ(view->DirectoryBox()->item(view->PathDepth() - 1)->data(kPictureRole).toInt(), 114);
}

TEST_F(BurnletViewTest, DoubleClicksGoDownIntoASubdirectoryAndUpToTheRoot) {
  QListWidget* dirs = view->DirectoryBox();
  dirs->setCurrentRow(dirs->count() - 1);
  view->OnDblclkDirectories();
  EXPECT_EQ(view->BrowserDirectory(), dir.File("Music/Sub Dir"));
  EXPECT_EQ(doc.GetDirectory(), dir.File("Music/Sub Dir"));
  EXPECT_EQ(view->FileListBox()->count(), 0);
  dirs->setCurrentRow(view->PathDepth() - 2);
  view->OnDblclkDirectories();
  EXPECT_EQ(view->BrowserDirectory(), dir.File("Music"));
  dirs->setCurrentRow(0);
  view->OnDblclkDirectories();
  EXPECT_EQ(view->BrowserDirectory(), "/");
  EXPECT_EQ(view->PathDepth(), 1);
}

TEST_F(BurnletViewTest, ADriveThatCannotBeEnteredSaysSoAndStays) {
  QComboBox* drives = view->DriveBox();
  drives->addItem("/no/such/mount");
  drives->setItemData(drives->count() - 1, QString("/no/such/mount"), kRealNameRole);
  drives->setCurrentIndex(drives->count() - 1);
  view->OnSelchangeDrives();
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, "Drive not responding.");
  EXPECT_EQ(view->BrowserDirectory(), dir.File("Music"));
  EXPECT_NE(drives->currentText(), "/no/such/mount");
}

TEST_F(BurnletViewTest, AddThreeRemoveRenameAndMove) {
  SelectFiles({0, 1, 2});
  EXPECT_TRUE(view->GetDlgItem(CBurnletView::kAdd)->isEnabled());
  view->OnCommand(CBurnletView::kAdd);
  ASSERT_EQ(doc.GetCount(), 3);
  EXPECT_EQ(doc.GetTitle(0), "a.wav");
  EXPECT_EQ(doc.GetPath(0), dir.File("Music/A.WAV"));  // the real name makes the path
  EXPECT_EQ(doc.GetTitle(1), "b song.wav");
  EXPECT_EQ(view->PlaylistBox()->currentRow(), 2);
  ExpectPathLabel(*view, CBurnletView::kEntryPath, dir.File("Music/c.wav"));
  EXPECT_EQ(view->GetItemText(CBurnletView::kTotalTime), " 0:01.06");
  EXPECT_EQ(view->GetItemText(CBurnletView::kTotalBytes), std::to_string(doc.GetTotalBytes()));
  EXPECT_EQ(view->PlaylistBox()->item(0)->text(), QString::fromStdString(doc.FormatEntry(0)));

  // Down at the end and up at the start do nothing.
  view->OnCommand(CBurnletView::kMoveDown);
  EXPECT_EQ(doc.GetTitle(2), "c.wav");
  view->PlaylistBox()->setCurrentRow(0);
  view->OnCommand(CBurnletView::kMoveUp);
  EXPECT_EQ(doc.GetTitle(0), "a.wav");
  doc.GetEntry(0).gap = 9.0;
  view->OnCommand(CBurnletView::kMoveDown);
  EXPECT_EQ(doc.GetTitle(1), "a.wav");
  EXPECT_EQ(doc.GetEntry(1).gap, 9.0);
  EXPECT_EQ(view->PlaylistBox()->currentRow(), 1);

  view->runDialog = [](CSkinDialog& d) {
    d.SetItemText(CNewFileNameDlg::kNameId, "Intro");
    d.OnCommand(IDOK);
    return d.result();
  };
  view->OnCommand(CBurnletView::kRename);
  EXPECT_EQ(doc.GetTitle(1), "Intro");
  EXPECT_EQ(doc.GetPath(1), dir.File("Music/A.WAV"));

  view->OnCommand(CBurnletView::kRemove);
  ASSERT_EQ(doc.GetCount(), 2);
  EXPECT_EQ(view->PlaylistBox()->currentRow(), 1);
  view->OnCommand(CBurnletView::kRemove);
  EXPECT_EQ(doc.GetCount(), 1);
  EXPECT_EQ(view->PlaylistBox()->currentRow(), -1);  // past the end: no selection
  EXPECT_FALSE(view->GetDlgItem(CBurnletView::kRemove)->isEnabled());
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(BurnletViewTest, AddAsAddsThenRenamesTheLast) {
  SelectFiles({1});
  view->runDialog = [](CSkinDialog& d) {
    d.SetItemText(CNewFileNameDlg::kNameId, "Song B");
    d.OnCommand(IDOK);
    return d.result();
  };
  view->OnCommand(CBurnletView::kAddAs);
  ASSERT_EQ(doc.GetCount(), 1);
  EXPECT_EQ(doc.GetTitle(0), "Song B");
}

TEST_F(BurnletViewTest, GapThroughTheInfoDialog) {
  view->OnCommand(CBurnletView::kAddAll);
  ASSERT_EQ(doc.GetCount(), 3);
  struct Case {
    const char* apply;  // null: no Apply to all
    const char* gap;
    int ending;
    double selected, others;
  };
  for (const Case& c : {Case{"5", "3", IDOK, 3.0, 5.0}, Case{"5", "3", IDCANCEL, 2.0, 2.0},
                        Case{nullptr, "30", IDOK, 30.0, 2.0},
                        Case{"7", "4", static_cast<int>(CPlaylistInfoDlg::kRegisterId), 2.0, 2.0}}) {
    for (int i = 0; i < 3; ++i) doc.GetEntry(i).gap = 2.0;
    view->PlaylistBox()->setCurrentRow(1);
    view->runDialog = [&c](CSkinDialog& d) {
      if (c.apply) {
        d.SetItemText(CPlaylistInfoDlg::kGapId, c.apply);
        d.OnCommand(CPlaylistInfoDlg::kApplyAllId);
      }
      d.SetItemText(CPlaylistInfoDlg::kGapId, c.gap);
      d.OnCommand(static_cast<unsigned>(c.ending));
      return d.result();
    };
    view->OnCommand(CBurnletView::kEntryInfo);
    EXPECT_EQ(doc.GetEntry(1).gap, c.selected) << c.gap << " " << c.ending;
    EXPECT_EQ(doc.GetEntry(0).gap, c.others) << c.gap << " " << c.ending;
    EXPECT_EQ(doc.GetEntry(2).gap, c.others) << c.gap << " " << c.ending;
  }
}

TEST_F(BurnletViewTest, PlayModesAndTheNextEntry) {
  view->OnCommand(CBurnletView::kAddAll);  // a.wav 61 s, b song.wav 3 s, c.wav 2 s
  EXPECT_EQ(view->GetItemText(CBurnletView::kPlayMode), "#BMP_MODELOOP2");
  view->OnCommand(CBurnletView::kPlayMode);
  EXPECT_EQ(view->GetItemText(CBurnletView::kPlayMode), "#BMP_MODESINGLE1");
  view->OnCommand(CBurnletView::kPlayMode);
  EXPECT_EQ(view->GetItemText(CBurnletView::kPlayMode), "#BMP_MODESAMPLE");
  // Sample mode: the first 5 seconds of every entry once, then the player goes.
  view->PlaylistBox()->setCurrentRow(0);
  view->OnCommand(CBurnletView::kPlayList);
  ASSERT_NE(view->Player(), nullptr);
  Play();
  EXPECT_EQ(view->Player(), nullptr);
  ASSERT_EQ(audio.Opens().size(), 3u);
  std::size_t bytes = 0;
  for (const auto& b : audio.Played())
    if (b.format.channels == 1 && b.format.bitsPerSample == 16) bytes += b.data.size();
  EXPECT_LT(bytes, 8000u * 2 * 9);  // a.wav: about 5 s and the buffers already queued, not 61 s
  EXPECT_GT(bytes, 8000u * 2 * 5);
  EXPECT_EQ(view->CurrentIndex(), 2);
}

TEST_F(BurnletViewTest, PreviousInSingleAndLoopModes) {
  view->OnCommand(CBurnletView::kAddAll);
  view->OnCommand(CBurnletView::kPlayMode);  // single
  view->PlaylistBox()->setCurrentRow(0);
  view->OnCommand(CBurnletView::kPlayList);
  view->OnCommand(CBurnletView::kPrevious);  // p stays 0; the end of the file adds one
  Play();
  EXPECT_EQ(view->CurrentIndex(), 2);
  EXPECT_EQ(audio.Opens().size(), 3u);  // entries 1 and 2 followed the stopped first one
  EXPECT_EQ(view->Player(), nullptr);

  view->OnCommand(CBurnletView::kPlayMode);
  view->OnCommand(CBurnletView::kPlayMode);  // loop
  view->PlaylistBox()->setCurrentRow(0);
  view->OnCommand(CBurnletView::kPlayList);
  view->OnCommand(CBurnletView::kPrevious);  // wraps: the last entry comes next
  poster.Drain();
  audio.AdvanceToNextEvent();
  poster.Drain();
  EXPECT_EQ(view->CurrentIndex(), 2);
  view->OnCommand(CBurnletView::kStop);
  EXPECT_EQ(view->Player(), nullptr);
}

TEST_F(BurnletViewTest, AListThatChangesUnderThePlayerEndsIt) {
  view->OnCommand(CBurnletView::kAddAll);
  view->OnCommand(CBurnletView::kPlayMode);  // single
  view->PlaylistBox()->setCurrentRow(2);
  view->OnCommand(CBurnletView::kPlayList);
  ASSERT_NE(view->Player(), nullptr);
  doc.OnNewDocument();  // the list empties under the playing entry 2
  Play();
  EXPECT_EQ(view->Player(), nullptr);

  view->OnCommand(CBurnletView::kPlayMode);
  view->OnCommand(CBurnletView::kPlayMode);  // loop
  view->FillFileList();
  view->OnCommand(CBurnletView::kAddAll);
  view->PlaylistBox()->setCurrentRow(0);
  view->OnCommand(CBurnletView::kPlayList);
  doc.RemoveAll();
  view->OnUpdate(2);
  view->OnCommand(CBurnletView::kPrevious);
  Play();
  EXPECT_EQ(view->Player(), nullptr);
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(BurnletViewTest, PauseResumeAndStopInAPause) {
  view->OnCommand(CBurnletView::kAddAll);
  view->OnCommand(CBurnletView::kPlayList);
  view->OnCommand(CBurnletView::kPause);
  EXPECT_TRUE(view->IsPaused());
  EXPECT_TRUE(view->Player()->IsPaused());
  view->OnCommand(CBurnletView::kPlayList);  // resumes
  EXPECT_FALSE(view->IsPaused());
  EXPECT_FALSE(view->Player()->IsPaused());
  view->OnCommand(CBurnletView::kPause);
  view->OnCommand(CBurnletView::kStop);
  EXPECT_EQ(view->Player(), nullptr);
  EXPECT_EQ(audio.OpenDevices(), 0);
  view->OnCommand(CBurnletView::kPlayList);  // a new player plays, not paused
  ASSERT_NE(view->Player(), nullptr);
  EXPECT_TRUE(view->Player()->IsPlaying());
  EXPECT_FALSE(view->Player()->IsPaused());
  view->OnCommand(CBurnletView::kStop);
}

TEST_F(BurnletViewTest, TheFormStaysCentredAndNeverLeavesTheCorner) {
  QWidget* panel = view->GetDlgItem(CBurnletView::kPanelLeft);
  QWidget* right = view->GetDlgItem(CBurnletView::kPanelRight);
  const int width = right->geometry().right() - panel->geometry().left() + 1;
  view->show();
  view->resize(width + 200, 800);
  QCoreApplication::processEvents();
  EXPECT_EQ(panel->x(), 100);
  view->resize(300, 200);
  QCoreApplication::processEvents();
  EXPECT_EQ(panel->x(), 0);
  EXPECT_EQ(panel->y(), 0);
}

// An entry whose soundfile has gone is reported and passed over as the mode says; when no
// entry of the list opens the player stops instead of going round for ever.
TEST_F(BurnletViewTest, AVanishedSoundfileIsPassedOver) {
  view->OnCommand(CBurnletView::kAddAll);  // a.wav, b song.wav, c.wav
  const std::string gone = dir.File("Music/B Song.wav");
  ASSERT_EQ(std::remove(gone.c_str()), 0);
  view->OnCommand(CBurnletView::kPlayMode);  // single
  view->PlaylistBox()->setCurrentRow(0);
  view->OnCommand(CBurnletView::kPlayList);
  Play();
  EXPECT_EQ(view->Player(), nullptr);
  EXPECT_EQ(view->CurrentIndex(), 2);
  ASSERT_EQ(audio.Opens().size(), 2u);  // a.wav and c.wav
  // c.wav goes to the device in its own 8-bit format, byte for byte as stored.
  burnlet_test::Bytes eightBit;
  for (const auto& b : audio.Played())
    if (b.format.bitsPerSample == 8) eightBit.insert(eightBit.end(), b.data.begin(), b.data.end());
  EXPECT_TRUE(eightBit == burnlet_test::MakePcm(8000 * 2, 1, 8));
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, "Couldn't open a file " + gone + ".");

  // Loop mode on a list whose files have all gone: one message each, then it stops.
  ui.Clear();
  for (const char* name : {"Music/A.WAV", "Music/c.wav"}) ASSERT_EQ(std::remove(dir.File(name).c_str()), 0);
  view->OnCommand(CBurnletView::kPlayMode);
  view->OnCommand(CBurnletView::kPlayMode);  // loop
  view->PlaylistBox()->setCurrentRow(1);
  view->OnCommand(CBurnletView::kPlayList);
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();  // no sound: only queued ends
  EXPECT_EQ(view->Player(), nullptr);
  EXPECT_EQ(ui.Messages().size(), 3u);
}

// Removing entries while the list plays keeps the selection on the playing entry; when the
// playing entry itself goes, the one that took its place plays next.
TEST_F(BurnletViewTest, RemoveDuringPlaybackFollowsThePlayingEntry) {
  view->OnCommand(CBurnletView::kAddAll);
  view->OnCommand(CBurnletView::kAddAll);  // six entries: a, b, c, a, b, c
  view->PlaylistBox()->setCurrentRow(2);
  view->OnCommand(CBurnletView::kPlayList);
  ASSERT_NE(view->Player(), nullptr);
  view->PlaylistBox()->setCurrentRow(0);  // an entry before the playing one
  view->OnCommand(CBurnletView::kRemove);
  EXPECT_EQ(view->CurrentIndex(), 1);
  EXPECT_EQ(view->PlaylistBox()->currentRow(), 1);
  view->PlaylistBox()->setCurrentRow(3);  // one after it
  view->OnCommand(CBurnletView::kRemove);
  EXPECT_EQ(view->CurrentIndex(), 1);
  EXPECT_EQ(view->PlaylistBox()->currentRow(), 1);
  view->OnCommand(CBurnletView::kRemove);  // the playing entry: a.wav, which took its place, is next
  EXPECT_EQ(doc.GetTitle(1), "a.wav");
  EXPECT_EQ(view->PlaylistBox()->currentRow(), 1);
  view->OnCommand(CBurnletView::kNext);
  poster.Drain();
  QCoreApplication::processEvents();
  EXPECT_EQ(view->CurrentIndex(), 1);
  EXPECT_EQ(view->PlaylistBox()->currentRow(), 1);
  view->OnCommand(CBurnletView::kStop);
}

// Info on a browser file leaves the playlist's selection where it was.
TEST_F(BurnletViewTest, BrowserInfoKeepsThePlaylistSelection) {
  view->OnCommand(CBurnletView::kAddAll);
  view->PlaylistBox()->setCurrentRow(0);
  SelectFiles({1});
  int shown = 0;
  view->runDialog = [&shown](CSkinDialog&) {
    ++shown;
    return IDOK;
  };
  view->OnCommand(CBurnletView::kFileInfo);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(view->PlaylistBox()->currentRow(), 0);
  ExpectPathLabel(*view, CBurnletView::kEntryPath, doc.GetPath(0));
}

// Names are UTF-8 on disk: the browser, the path labels and File info show them as such,
// and a default title holds them as its 8-bit text (Windows-1252), '?' where it cannot.
TEST_F(BurnletViewTest, NonAsciiNamesAreShownAsTheFileSystemNamesThem) {
  const std::string folder = dir.File("Music/\xc3\x9c" "ber");  // "Über"
  QDir().mkpath(QString::fromUtf8(folder));
  const std::string cafe = folder + "/Caf\xc3\xa9.wav";  // "Café.wav"
  const std::string kanji = folder + "/\xe6\x97\xa5.wav";
  for (const std::string& path : {cafe, kanji})
    testing_support::WriteFileBytes(
        path, testing_support::WavBuilder().Format(1, 16, 8000).Data(burnlet_test::MakePcm(8000, 1, 16)).Build());
  ASSERT_EQ(chdir(folder.c_str()), 0);
  view->FillFileList();
  EXPECT_EQ(Shown(view->FileListBox()), (QStringList{QString::fromUtf8("caf\xc3\xa9.wav"), QString::fromUtf8("\xe6\x97\xa5.wav")}));
  EXPECT_EQ(Shown(view->DirectoryBox())[view->PathDepth() - 1], QString::fromUtf8("\xc3\xbc" "ber"));
  ExpectPathLabel(*view, CBurnletView::kDirectoryText, folder);
  view->OnCommand(CBurnletView::kAddAll);
  ASSERT_EQ(doc.GetCount(), 2);
  EXPECT_EQ(doc.GetPath(0), cafe);
  EXPECT_EQ(doc.GetTitle(0), "caf\xe9.wav");
  EXPECT_EQ(doc.GetTitle(1), "?.wav");
  EXPECT_TRUE(view->PlaylistBox()->item(0)->text().contains(QString::fromUtf8("caf\xc3\xa9.wav")));
  view->PlaylistBox()->setCurrentRow(0);
  ExpectPathLabel(*view, CBurnletView::kEntryPath, cafe);
  QString infoName;
  view->runDialog = [&infoName](CSkinDialog& d) {
    d.OnInitDialog();
    infoName = ControlText(d.GetDlgItem(1038));
    return IDCANCEL;
  };
  view->OnCommand(CBurnletView::kEntryInfo);
  EXPECT_EQ(infoName, QString::fromUtf8(cafe));
  // A soundfile's message names it in the message's 8-bit text.
  ASSERT_EQ(std::remove(cafe.c_str()), 0);
  view->OnCommand(CBurnletView::kEntryInfo);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, "Couldn't open a file " + PathForText(cafe) + ".");
  EXPECT_NE(ui.Messages()[0].text.find("Caf\xe9.wav"), std::string::npos);
}

}  // namespace
