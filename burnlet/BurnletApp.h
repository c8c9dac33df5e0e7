#pragma once
// CBurnletApp: Burnlet's application object, made by main after the QApplication. Start-up,
// in this order: the bold font of the drawn buttons, Burnlet's texts, file behaviour and
// pictures, the sound devices, the SCSI bus (emulated with SONREST_SCSI=emulated, else SG_IO),
// the recent files, then File New, which makes the frame, the view and an empty, untitled
// playlist ("NewList"), and last the frame's watch of the termination signals. The command
// line is never read. User-interface
// thread only.

#include <memory>
#include <string>

#include "ui/QtUserServices.h"

class CMainFrame;
namespace plat {
class EmulatedScsiBus;
class IAudioSystem;
class IEventPoster;
}  // namespace plat

class CBurnletApp {
 public:
  explicit CBurnletApp(std::string settingsFolder);
  ~CBurnletApp();
  CBurnletApp(const CBurnletApp&) = delete;
  CBurnletApp& operator=(const CBurnletApp&) = delete;

  // Answers false (after message 61700) when the frame could not be made.
  bool InitInstance();
  CMainFrame* Frame() const { return frame_.get(); }

 private:
  std::string settingsFolder_;
  CQtUserServices userServices_;
  std::unique_ptr<plat::IEventPoster> poster_;
  std::unique_ptr<plat::IAudioSystem> audio_;
  std::unique_ptr<plat::EmulatedScsiBus> scsiBus_;  // SONREST_SCSI=emulated; else SG_IO
  std::unique_ptr<CMainFrame> frame_;
};

// Burnlet's process-wide choices, made once before any window: its texts in the shared
// string table, Burnlet's file behaviour, its pictures and the bold font of drawn buttons.
void SelectBurnletEnvironment();
