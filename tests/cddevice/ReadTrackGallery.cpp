// readtrack_gallery <folder>: renders the Read Track dialog with a disc's tracks and the
// "Reading track list..." window to PNG files, so that they can be looked at without a display.

#include <QApplication>
#include <QDir>
#include <QTreeWidget>
#include <cstdio>

#include "burnlet/ReadTrackDlg.h"
#include "ui/SharedFonts.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: readtrack_gallery <folder>\n");
    return 2;
  }
  // Falls back to the offscreen platform only when none is set, so a real display can still be
  // chosen. Fusion gives the same look on every host.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  const QString folder = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(folder);
  CreateSharedFonts();
  // Writes folder/name.png. A failed write is only reported on stderr; the program still returns
  // 0.
  auto save = [&](QWidget* w, const char* name) {
    const QString path = folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
    if (!w->grab().save(path)) std::fprintf(stderr, "could not write %s\n", qPrintable(path));
  };

  // Lays the twelve tracks end to end: each start is the sum of the earlier lengths, so track 2
  // starts at 18113.
  DISCLAYOUT layout;
  const int lengths[] = {18113, 16500, 4400, 21000, 12345, 30010, 9000, 15000, 26000, 7000, 14000, 22222};
  layout.trackCount = 12;
  int start = 0;
  for (int i = 0; i < 12; ++i) {
    layout.tracks[i].start = start;
    layout.tracks[i].length = lengths[i];
    layout.tracks[i].number = static_cast<std::uint8_t>(i + 1);
    start += lengths[i];
  }
  ReadTrackPrefix() = "/home/user/Music/rips/track";
  CReadTrackDlg dialog(nullptr);
  dialog.SetDiscLayout(&layout, 3);
  dialog.OnInitDialog();
  auto* list = qobject_cast<QTreeWidget*>(dialog.GetDlgItem(CReadTrackDlg::kListId));
  list->topLevelItem(1)->setSelected(true);
  list->topLevelItem(4)->setSelected(true);
  dialog.show();
  // Lets layout and painting finish before grab() takes the picture.
  QApplication::processEvents();
  save(&dialog, "read_track_dialog");

  CReadingTrackListWnd reading(nullptr);
  reading.show();
  QApplication::processEvents();
  save(&reading, "reading_track_list");
  return 0;
}
