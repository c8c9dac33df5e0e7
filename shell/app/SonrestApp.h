#pragma once
// CSonrestApp: Sonrest's application object. It installs the Qt user services, registers
// the program's own control classes, makes the shared fonts and the main frame (which
// restores the automatic group), shows the logo while start-up finishes, opens a file named
// on the command line (a WAV file in a wave window, any other file in a binary window),
// and afterwards writes the automatic group every six minutes while the program is idle.
// main() makes one after the QApplication and keeps it until the event loop has ended.
// User-interface thread only.

#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>

#include "shell/app/AutoSaveClock.h"
#include "ui/QtUserServices.h"

class CFrameServices;
class CMainMDIFrame;
class ISoundWindowFactory;

class CSonrestApp {
 public:
  // Interval of the idle check of the auto-save clock [ms].
  static constexpr int kIdleCheckMs = 1000;

  // factory makes the sound windows and must outlive the application object.
  CSonrestApp(ISoundWindowFactory& factory, std::string settingsFolder);
  ~CSonrestApp();
  CSonrestApp(const CSonrestApp&) = delete;
  CSonrestApp& operator=(const CSonrestApp&) = delete;

  // Start-up in its documented order; false ends the program at once. arguments: the
  // program's command line (the first is the program), as QCoreApplication::arguments.
  // showSplash false leaves the logo out (tests).
  bool InitInstance(const QStringList& arguments, bool showSplash = true);
  // Clean-up after the event loop; answers the program's exit code.
  int ExitInstance();

  // One idle pass of the auto-save rule at now [whole seconds]: once six whole minutes
  // have passed since the last save (or the end of start-up) the frame writes the
  // automatic group (when Autosave is on) and the clock starts again. Answers whether the
  // group was due.
  bool OnIdle(std::int64_t now);
  // True while the program is idle: no command is running and no modal loop is open.
  bool IsIdle() const;

  CMainMDIFrame* MainFrame() const { return frame_.get(); }
  const CAutoSaveClock& AutoSaveClock() const { return clock_; }

 private:
  CQtUserServices userServices_;
  ISoundWindowFactory& factory_;
  std::string settingsFolder_;
  std::unique_ptr<CMainMDIFrame> frame_;
  std::unique_ptr<CFrameServices> services_;
  CAutoSaveClock clock_;
  QTimer idleTimer_;
};

// The file the command line names to open (its first argument that is not an option, or
// the argument after "--"); empty when it names none.
std::string CommandLineFile(const QStringList& arguments);
