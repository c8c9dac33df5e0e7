#include "burnlet/BurnletApp.h"

#include <QApplication>
#include <QObject>

#include "burnlet/MainFrame.h"
#include "burnlet/BurnletViewDraw.h"
#include "platform/AudioSystem.h"
#include "platform/EmulatedScsiBus.h"
#include "platform/EventPoster.h"
#include "platform/StringTable.h"
#include "storage/BufferedFile.h"
#include "storage/MessageBoxes.h"
#include "ui/QtEventPoster.h"
#include "ui/SharedFonts.h"

void SelectBurnletEnvironment() {
  CreateSharedFonts();
  // The text of every drawn button is in the bold font: 8 pixels, bold, the system's sans face.
  QApplication::setFont(GetDialogBoldFont(), "CSkinButton");
  plat::SelectProgramStrings(plat::kBurnletStringOffset);
  SetFileFlavor(FileFlavor::Burnlet);
  RegisterBurnletArtwork();
}

CBurnletApp::CBurnletApp(std::string settingsFolder) : settingsFolder_(std::move(settingsFolder)) {
  plat::InstallUserServices(&userServices_);
}

CBurnletApp::~CBurnletApp() {
  frame_.reset();
  if (audio_ && &plat::AudioSystem() == audio_.get()) plat::InstallAudioSystem(nullptr);
  audio_.reset();
  if (scsiBus_ && &plat::ScsiTransport() == scsiBus_.get()) plat::InstallScsiTransport(nullptr);
  scsiBus_.reset();
  poster_.reset();
  plat::InstallUserServices(nullptr);
}

bool CBurnletApp::InitInstance() {
  SelectBurnletEnvironment();
  if (!plat::AudioSystemInstalled()) {
    poster_ = std::make_unique<CQtEventPoster>();
    audio_ = plat::CreateAudioSystem(plat::AudioBackendFromEnvironment(), *poster_);
    plat::InstallAudioSystem(audio_.get());
  }
  // The CD commands talk to the emulated bus when asked for, else to the drives through SG_IO.
  scsiBus_ = plat::EmulatedBusFromEnvironment();
  if (scsiBus_) plat::InstallScsiTransport(scsiBus_.get());
  frame_ = std::make_unique<CMainFrame>(settingsFolder_);
  if (!frame_->Create()) {
    ShowErrorId(IDS_FAILED_EMPTY_DOCUMENT);
    frame_.reset();
    return false;
  }
  frame_->OnFileNew();
  frame_->show();
  // Logout, shutdown, Ctrl+C and a closed terminal end the program as Exit does, after the
  // running CD command has stopped and removed its converted copies.
  frame_->WatchTerminationSignals();
  return true;
}
