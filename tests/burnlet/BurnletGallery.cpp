// burnlet_gallery <folder>: renders Burnlet's frame with its view (a browser on generated
// soundfiles and a playlist of three entries), the player while it plays, and every dialog
// to PNG files in the folder, so that they can be looked at without a display. Fails when a
// picture cannot be written or a window reported a message.
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QTextBrowser>
#include <QUrl>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "burnlet/BurnletAboutDlg.h"
#include "burnlet/BurnletApp.h"
#include "burnlet/BurnletHelpWnd.h"
#include "burnlet/BurnletView.h"
#include "burnlet/CheckCdFormatDlg.h"
#include "burnlet/MainFrame.h"
#include "burnlet/NewFileNameDlg.h"
#include "burnlet/PlayFileDlg.h"
#include "burnlet/PlaylistInfoDlg.h"
#include "burnlet/PlaylistPlayerDlg.h"
#include "burnlet/WriteCdDlg.h"
#include "burnlet/cddevice/WriteSessionRecorder.h"
#include "platform/EventPoster.h"
#include "platform/FakeAudioSystem.h"
#include "platform/UserServices.h"
#include "tests/burnlet/BurnletTestFiles.h"

namespace {

// Pending events are processed first so layout and painting settle before grab(). The picture goes
// to folder/name.png. On failure the path is printed and false returned; callers AND this into ok,
// so later pictures are still taken.
bool Save(QWidget* widget, const QString& folder, const char* name) {
  QCoreApplication::processEvents();
  const QString path = folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
  if (widget->grab().save(path)) return true;
  std::fprintf(stderr, "could not write %s\n", qPrintable(path));
  return false;
}

}  // namespace

// Exits with 2 without a folder argument, and with 1 when set-up fails, a picture is not written
// or any message was recorded.
int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: burnlet_gallery <folder>\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  // The result is not checked; a folder that cannot be made shows up as failed saves.
  QDir().mkpath(folder);
  plat::RecordingUserServices ui;
  plat::QueuedEventPoster poster;
  // The fake audio system posts its events through poster, so playback moves only when
  // AdvanceToNextEvent and Drain are called.
  plat::FakeAudioSystem audio(poster);
  plat::InstallAudioSystem(&audio);
  SelectBurnletEnvironment();

  testing_support::TempDir dir;
  using burnlet_test::WriteWav;
  const std::string music = dir.File("Music");
  QDir().mkpath(QString::fromStdString(music + "/Live Sets"));
  QDir().mkpath(QString::fromStdString(music + "/archive"));
  testing_support::TempDir settings;
  const std::string a = WriteWav(dir, "Music/Opening Theme.wav", 2, 16, 44100, 44100 * 3);
  WriteWav(dir, "Music/interlude.WAV", 1, 16, 22050, 22050 * 75);
  WriteWav(dir, "Music/finale.wav", 2, 8, 8000, 8000 * 200, true);
  WriteWav(dir, "Music/M\xc3\xbasica caf\xc3\xa9.wav", 2, 16, 44100, 44100 * 4);  // a UTF-8 name
  testing_support::WriteFileBytes(music + "/notes.txt", {'x'});
  // Working inside Music makes the document's directory, and so the browser, start there.
  if (chdir(music.c_str()) != 0) return 1;

  bool ok = true;
  {
    CMainFrame frame(settings.Path());
    if (!frame.Create()) return 1;
    frame.OnFileNew();
    frame.setWindowState(Qt::WindowNoState);  // it opens maximised; the pictures take set sizes
    frame.resize(1000, 600);
    frame.show();
    CBurnletView* view = frame.View();
    // Adds the browser's soundfiles to the playlist; the rows set next make both selections
    // visible in the picture.
    view->OnAddAll();
    view->PlaylistBox()->setCurrentRow(1);
    view->FileListBox()->setCurrentRow(0);
    ok &= Save(&frame, folder, "frame");

    view->PlaylistBox()->setCurrentRow(0);
    view->OnPlayList();
    CPlaylistPlayerDlg* player = view->Player();
    if (player) {
      // Two rounds of advancing and draining move playback along before the picture, and OnStop
      // ends it before the next entry plays.
      audio.AdvanceToNextEvent();
      poster.Drain();
      audio.AdvanceToNextEvent();
      poster.Drain();
      ok &= Save(player, folder, "player_stereo");
      view->OnStop();
    }
    view->PlaylistBox()->setCurrentRow(1);
    view->OnPlayList();
    // Player() is read again because the dialog for the new entry replaces the stopped one.
    if ((player = view->Player())) {
      for (int i = 0; i < 5; ++i) {
        audio.AdvanceToNextEvent();
        poster.Drain();
      }
      ok &= Save(player, folder, "player_mono");
      view->OnStop();
    }
    frame.resize(500, 300);
    ok &= Save(&frame, folder, "frame_small");
  }

  WAVEFILEHEADER header;
  CWaveFile file;
  file.Open(a, 0);
  file.GetHeader(&header);
  file.Close();
  double gap = 2.0;
  // Without a gap pointer the dialog shows only the file's fields; with &gap it also shows the gap
  // controls.
  CPlaylistInfoDlg browserInfo(nullptr, &header, a, false);
  ok &= Save(&browserInfo, folder, "info_156");
  CPlaylistInfoDlg entryInfo(nullptr, &header, a, &gap);
  ok &= Save(&entryInfo, folder, "info_247");
  CNewFileNameDlg rename(nullptr, "opening.wav");
  ok &= Save(&rename, folder, "newname_104");
  CBurnletAboutDlg about(nullptr);
  ok &= Save(&about, folder, "about_100");
  CSkinDialog legend(CBurnletAboutDlg::kPlayModesTemplateId, nullptr, true);
  ok &= Save(&legend, folder, "playmodes_118");
  CBurnletHelpWnd help(nullptr);
  ok &= Save(&help, folder, "help");
  for (const char* page : {"writecd", "cdformat", "readtrack"}) {
    help.Browser()->setSource(QUrl(QStringLiteral("qrc:/burnlet/help/%1.html").arg(QLatin1String(page))));
    ok &= Save(&help, folder, (std::string("help_") + page).c_str());
  }
  CPlayFileDlg play(a, nullptr);
  play.Create(nullptr);
  play.SetPercent(40, false);
  ok &= Save(&play, folder, "playfile_246");

  // Write to CD: the two dialogs with a recorder object and a playlist's figures.
  DEVICEDESC desc;
  // The identification field is filled with spaces before the name is copied in, so it stays
  // padded to its full width with no terminator.
  std::memset(desc.identification, ' ', sizeof desc.identification);
  std::memcpy(desc.identification, "EMULATEDCDD2000", 15);
  CCDD2000Drive recorder(desc);
  CWriteCdDlg writeCd(nullptr);
  writeCd.SetRecorders({&recorder});
  writeCd.SetSummary(14, 298765);
  writeCd.OnInitDialog();
  ok &= Save(&writeCd, folder, "writecd_124");
  CCheckCdFormatDlg checkFormat(nullptr);
  checkFormat.SetFiles({"Soundfile 2 - Opening (/home/music/opening.wav) is not in CD format (44kHz stereo, 16 bits per "
                        "sample).",
                        "Soundfile 5 - Interlude (/home/music/interlude.wav) is not in CD format (44kHz stereo, 16 bits "
                        "per sample)."},
                       87, "/home/music/converted");
  // Every path reports 2500 MiB free, so the picture does not depend on the disk it runs on.
  checkFormat.freeBytes = [](const std::string&) { return std::int64_t(2500) * 1048576; };
  checkFormat.OnInitDialog();
  ok &= Save(&checkFormat, folder, "checkcdformat_125");

  for (const auto& m : ui.Messages()) std::fprintf(stderr, "message: %s\n", m.text.c_str());
  // The fake is uninstalled before it goes out of scope.
  plat::InstallAudioSystem(nullptr);
  return ok && ui.Messages().empty() ? 0 : 1;
}
