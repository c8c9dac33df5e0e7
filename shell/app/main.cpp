// Sonrest: the restoration workstation. Usage: sonrest [soundfile or detection file]

#include <QApplication>

#include "platform/ProcessStart.h"
#include "platform/SettingsDir.h"
#include "shell/app/SonrestApp.h"
#include "shell/frame/SoundWindowFactory.h"

int main(int argc, char* argv[]) {
  plat::PrepareProcess();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Sonrest"));
  CSoundWindowFactory factory;
  // The factory is declared before the application object, so it outlives it, as the constructor
  // requires.
  CSonrestApp sonrest(factory, plat::SettingsDirectory());
  if (!sonrest.InitInstance(QApplication::arguments())) return 1;
  const int result = QApplication::exec();
  const int exitCode = sonrest.ExitInstance();
  // A nonzero code from the event loop wins; otherwise ExitInstance's code, 0, is returned.
  return result != 0 ? result : exitCode;
}
