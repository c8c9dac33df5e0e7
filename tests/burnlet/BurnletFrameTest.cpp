// Burnlet's frame and application: start-up (an empty "NewList", the frame over the available
// area, the title), menu 2 with its keys and prompts, the disabled CD commands, the play-mode
// legend by id alone, New / Save As / Open through the frame's dispatch on real files, the
// recent files, Help contents and About.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QToolBar>
#include <QUrl>

#include "burnlet/BurnletApp.h"
#include "burnlet/BurnletDoc.h"
#include "burnlet/BurnletHelpWnd.h"
#include "burnlet/BurnletView.h"
#include "burnlet/MainFrame.h"
#include "burnlet/ReadTrackDlg.h"
#include "burnlet/cddevice/DeviceRegistry.h"
#include "platform/EmulatedCdRecorder.h"
#include "platform/EmulatedScsiBus.h"
#include "platform/EventPoster.h"
#include "platform/FakeAudioSystem.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "storage/BufferedFile.h"
#include "tests/burnlet/BurnletTestFiles.h"
#include "tests/ui/UiTestSupport.h"

namespace {

class BurnletFrameTest : public testing::Test, public ui_test::AppFirst {
 protected:
  void SetUp() override {
    plat::InstallAudioSystem(&audio);
    char here[4096];
    old_ = getcwd(here, sizeof here) ? here : "/";
    EXPECT_EQ(chdir(dir.Path().c_str()), 0);
  }
  void TearDown() override {
    if (chdir(old_.c_str()) != 0) ADD_FAILURE();
    plat::InstallAudioSystem(nullptr);
    plat::SelectProgramStrings(0);
    SetFileFlavor(FileFlavor::Sonrest);
  }
  plat::QueuedEventPoster poster;
  plat::FakeAudioSystem audio{poster};
  testing_support::TempDir dir;
  testing_support::TempDir settings;
  std::string old_;
};

TEST_F(BurnletFrameTest, StartsWithAnEmptyNewListOverTheAvailableArea) {
  CBurnletApp app(settings.Path());
  plat::RecordingUserServices ui;  // after the app's own services
  ASSERT_TRUE(app.InitInstance());
  CMainFrame* frame = app.Frame();
  EXPECT_EQ(frame->Document().GetCount(), 0);
  EXPECT_EQ(frame->windowTitle(), "NewList - RUBO Trackburner");
  EXPECT_EQ(frame->geometry().size(), QGuiApplication::primaryScreen()->availableGeometry().size());
  // Maximised: the window manager fits the outer frame, title bar included, to the work area.
  EXPECT_TRUE(frame->windowState() & Qt::WindowMaximized);
  EXPECT_EQ(plat::LoadString(IDS_APP_TITLE), "RUBO Burnlet");
  EXPECT_EQ(plat::LoadString(5337), "RUBO Burnlet");  // the message boxes' caption
  EXPECT_EQ(LoadDocumentStrings().filterName, "Burnlet playlists (*.bpl)");
  EXPECT_EQ(frame->Document().GetDirectory(), dir.Path());
}

TEST_F(BurnletFrameTest, MenuKeysPromptsAndCommandStates) {
  SelectBurnletEnvironment();
  plat::RecordingUserServices ui;
  CMainFrame frame(settings.Path());
  ASSERT_TRUE(frame.Create());
  struct Case {
    unsigned id;
    const char* key;
    bool enabled;
  };
  for (const Case& c : {Case{ID_FILE_NEW, "Ctrl+N", true}, Case{ID_FILE_OPEN, "Ctrl+O", true},
                        Case{ID_FILE_SAVE, "Ctrl+S", true}, Case{ID_FILE_SAVE_AS, "", true},
                        Case{ID_WRITE_CD, "", false}, Case{ID_READ_TRACK, "", true},  // nothing to write yet
                        Case{ID_FILE_MRU_FILE1, "", false}, Case{ID_APP_EXIT, "", true},
                        Case{ID_VIEW_TOOLBAR, "", true}, Case{ID_VIEW_STATUS_BAR, "", true},
                        Case{ID_HELP_CONTENTS, "F1", true}, Case{ID_APP_ABOUT, "", true}}) {
    QAction* action = frame.Action(c.id);
    ASSERT_NE(action, nullptr) << c.id;
    EXPECT_EQ(action->shortcut().toString(), c.key) << c.id;
    EXPECT_EQ(action->isEnabled(), c.enabled) << c.id;
  }
  EXPECT_EQ(frame.Action(ID_HELP_CONTENTS)->statusTip(), "Provides the help on Trackburner features");
  EXPECT_EQ(frame.Action(ID_PLAY_MODES), nullptr);  // reachable by id alone
  const QList<QAction*> bar = frame.menuBar()->actions();
  ASSERT_EQ(bar.size(), 3);
  EXPECT_EQ(bar[0]->text(), "&List");
  EXPECT_EQ(bar[2]->text(), "&Help");
  // Toolbar: New, Open, Save, Write to CD, then Help on its own.
  QList<QAction*> buttons;
  for (QAction* a : frame.ToolBar()->actions())
    if (!a->isSeparator() && !a->icon().isNull()) buttons << a;
  ASSERT_EQ(buttons.size(), 5);
  EXPECT_EQ(buttons[3], frame.Action(ID_WRITE_CD));
  EXPECT_EQ(buttons[4], frame.Action(ID_HELP_CONTENTS));
  frame.OnCommand(ID_VIEW_TOOLBAR);
  EXPECT_FALSE(frame.ToolBar()->isVisibleTo(&frame));
  EXPECT_FALSE(frame.Action(ID_VIEW_TOOLBAR)->isChecked());
}

TEST_F(BurnletFrameTest, NewSaveAsOpenAndRecentFilesThroughTheDispatch) {
  SelectBurnletEnvironment();
  plat::RecordingUserServices ui;
  const std::string song = burnlet_test::WriteWav(dir, "Song.wav", 2, 16, 8000, 8000 * 4);
  const std::string list = dir.File("My L\xc3\xafst.bpl");  // a UTF-8 name, "My Lïst.bpl"
  {
    CMainFrame frame(settings.Path());
    ASSERT_TRUE(frame.Create());
    frame.OnFileNew();
    frame.View()->OnCommand(CBurnletView::kAddAll);
    ASSERT_EQ(frame.Document().GetCount(), 1);
    std::string proposed;
    frame.chooseFile = [&](bool save, std::string* path) {
      EXPECT_TRUE(save);
      proposed = *path;
      *path = list;
      return true;
    };
    frame.OnCommand(ID_FILE_SAVE);  // untitled: Save As
    EXPECT_EQ(proposed, "NewList.bpl");
    EXPECT_EQ(frame.windowTitle(), "My L\xc3\xafst.bpl - RUBO Trackburner");
    ASSERT_GE(testing_support::FileSize(list), 0);
    frame.OnCommand(ID_FILE_NEW);
    EXPECT_EQ(frame.Document().GetCount(), 0);
    EXPECT_EQ(frame.windowTitle(), "NewList - RUBO Trackburner");
    EXPECT_TRUE(frame.Action(ID_FILE_MRU_FILE1)->isEnabled());
  }
  // A new frame finds the list among its recent files and opens it from there.
  CMainFrame frame(settings.Path());
  ASSERT_TRUE(frame.Create());
  frame.OnFileNew();
  ASSERT_EQ(frame.RecentFiles().Paths().size(), 1u);
  frame.OnCommand(ID_FILE_MRU_FILE1);
  ASSERT_EQ(frame.Document().GetCount(), 1);
  EXPECT_EQ(frame.Document().GetPath(0), song);
  EXPECT_EQ(frame.View()->PlaylistBox()->count(), 1);
  // Open through the file dialog; a list whose file went shows one message and drops it.
  std::remove(song.c_str());
  frame.chooseFile = [&](bool save, std::string* path) {
    EXPECT_FALSE(save);
    *path = list;
    return true;
  };
  frame.OnCommand(ID_FILE_OPEN);
  EXPECT_EQ(frame.Document().GetCount(), 0);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_NE(ui.Messages()[0].text.find("Cannot find file song.wav"), std::string::npos);
  // Write to CD with an empty playlist does nothing.
  frame.OnCommand(ID_WRITE_CD);
  EXPECT_EQ(ui.Messages().size(), 1u);
}

// A playlist one of whose entries is a named pipe opens at once without that entry, as any
// entry whose file does not open is dropped: one message says what stands under its name and
// that the entry is removed; the other entries are kept in their order.
TEST_F(BurnletFrameTest, APlaylistEntryThatIsANamedPipeIsDroppedWithoutWaitingOnIt) {
  SelectBurnletEnvironment();
  plat::RecordingUserServices ui;
  const std::string list = dir.File("three.bpl");
  std::vector<std::string> songs;
  {
    CBurnletDoc doc;
    for (const char* name : {"one.wav", "two.wav", "three.wav"}) {
      songs.push_back(burnlet_test::WriteWav(dir, name, 2, 16, 8000, 8000 * 3));
      doc.AddFile(songs.back(), name);
    }
    ASSERT_EQ(doc.GetCount(), 3);
    ASSERT_TRUE(doc.OnSaveDocument(list));
  }
  std::remove(songs[1].c_str());
  ASSERT_EQ(mkfifo(songs[1].c_str(), 0600), 0);
  testing_support::PipeWaitGuard guard(songs[1]);
  CMainFrame frame(settings.Path());
  ASSERT_TRUE(frame.Create());
  frame.OnFileNew();
  frame.chooseFile = [&](bool, std::string* path) {
    *path = list;
    return true;
  };
  frame.OnCommand(ID_FILE_OPEN);
  EXPECT_FALSE(guard.Waited());
  ASSERT_EQ(frame.Document().GetCount(), 2);
  EXPECT_EQ(frame.Document().GetPath(0), songs[0]);
  EXPECT_EQ(frame.Document().GetPath(1), songs[2]);
  EXPECT_EQ(frame.View()->PlaylistBox()->count(), 2);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, "Cannot use file two.wav (" + songs[1] +
                                       "): it is not a regular file (a named pipe, a device or a socket).\n File "
                                       "will be removed from the list.");
}

TEST_F(BurnletFrameTest, HelpAboutAndThePlayModeLegend) {
  SelectBurnletEnvironment();
  plat::RecordingUserServices ui;
  CMainFrame frame(settings.Path());
  ASSERT_TRUE(frame.Create());
  frame.OnCommand(ID_HELP_CONTENTS);
  ASSERT_NE(frame.HelpWindow(), nullptr);
  EXPECT_TRUE(frame.HelpWindow()->isVisible());
  EXPECT_TRUE(frame.HelpWindow()->Browser()->toPlainText().contains("Burnlet keeps playlists"));
  // It opens over the work area, below the menu bar and the toolbar.
  EXPECT_GE(frame.HelpWindow()->y(), frame.centralWidget()->mapToGlobal(QPoint(0, 0)).y());
  // The contents page leads to the pages of the CD commands.
  for (const char* page : {"writecd.html", "cdformat.html", "readtrack.html"}) {
    frame.HelpWindow()->Browser()->setSource(QUrl(QStringLiteral("qrc:/burnlet/help/") + QLatin1String(page)));
    EXPECT_GT(frame.HelpWindow()->Browser()->toPlainText().size(), 500) << page;
  }
  EXPECT_TRUE(frame.HelpWindow()->Browser()->toPlainText().contains("Abort"));
  for (unsigned id : {ID_APP_ABOUT, ID_PLAY_MODES}) {
    QString shown;
    QTimer::singleShot(0, [&shown] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) return;
      shown = modal->windowTitle();
      modal->close();
    });
    frame.OnCommand(id);
    EXPECT_FALSE(shown.isEmpty()) << id;
  }
}

TEST_F(BurnletFrameTest, ReadTrackThroughTheDispatchFindsTheSessionRecorder) {
  SelectBurnletEnvironment();
  plat::RecordingUserServices ui;
  plat::EmulatedScsiBus bus(1);
  plat::EmulatedDisc disc = plat::EmulatedDisc::Audio({90, 60});
  bus.Add(plat::ScsiAddress{0, 3, 0}, plat::MakeEmulatedRecorder("CDD2000", plat::EmulatedRecorderFamily::kSession, disc));
  plat::InstallScsiTransport(&bus);
  CMainFrame frame(settings.Path());
  ASSERT_TRUE(frame.Create());
  ReadTrackPrefix() = dir.File("take");
  bool listed = false;
  auto* timer = new QTimer(&frame);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [&] {
    if (auto* dlg = qobject_cast<CReadTrackDlg*>(QApplication::activeModalWidget())) {
      timer->stop();
      auto* list = qobject_cast<QTreeWidget*>(dlg->GetDlgItem(CReadTrackDlg::kListId));
      listed = list->topLevelItemCount() == 2;
      list->topLevelItem(1)->setSelected(true);
      dlg->OnOK();
    }
  });
  timer->start();
  frame.OnCommand(ID_READ_TRACK);
  plat::InstallScsiTransport(nullptr);
  EXPECT_TRUE(listed);
  EXPECT_TRUE(ui.Messages().empty()) << (ui.Messages().empty() ? "" : ui.Messages()[0].text);
  // The session recorder's big-endian audio arrives as the disc holds it.
  const auto bytes = testing_support::ReadFileBytes(dir.File("take02.wav"));
  ASSERT_EQ(bytes.size(), 44u + 60u * 2352u);
  std::vector<std::uint8_t> sector(2352);
  disc.Sector(90 + 59, sector.data());
  EXPECT_TRUE(std::equal(sector.begin(), sector.end(), bytes.end() - 2352));
  EXPECT_EQ(RegisteredDeviceCount(), 0);
  ReadTrackPrefix().clear();
}

// A frame smaller than the form's controls scrolls them instead of cutting them off.
TEST_F(BurnletFrameTest, ASmallFrameScrollsTheForm) {
  SelectBurnletEnvironment();
  plat::RecordingUserServices ui;
  CMainFrame frame(settings.Path());
  ASSERT_TRUE(frame.Create());
  frame.OnFileNew();
  frame.setWindowState(Qt::WindowNoState);
  frame.resize(500, 300);
  frame.show();
  QCoreApplication::processEvents();
  auto* scroller = qobject_cast<QScrollArea*>(frame.centralWidget());
  ASSERT_NE(scroller, nullptr);
  EXPECT_GE(frame.View()->width(), frame.View()->FormSize().width());
  EXPECT_GE(frame.View()->height(), frame.View()->FormSize().height());
  EXPECT_GT(scroller->horizontalScrollBar()->maximum(), 0);
  EXPECT_GT(scroller->verticalScrollBar()->maximum(), 0);
  // Large enough, nothing scrolls and the form stays centred.
  frame.resize(1400, 900);
  QCoreApplication::processEvents();
  EXPECT_EQ(scroller->verticalScrollBar()->maximum(), 0);
}

}  // namespace
