// Burnlet: the playlist program. It takes no command line: it always starts with an empty
// playlist.

#include <QApplication>

#include "burnlet/BurnletApp.h"
#include "platform/ProcessStart.h"
#include "platform/SettingsDir.h"

int main(int argc, char* argv[]) {
  plat::PrepareProcess();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Burnlet"));
  CBurnletApp burnlet(plat::SettingsDirectory());
  if (!burnlet.InitInstance()) return 1;
  return QApplication::exec();
}
