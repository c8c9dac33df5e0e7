#include "shell/app/SonrestApp.h"

#include <QCommandLineParser>
#include <QThread>
#include <ctime>

#include "shell/app/ConversionTools.h"
#include "shell/frame/FrameServices.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/app/FilterBuilderHooks.h"
#include "shell/app/NoiseHooks.h"
#include "shell/common/OpenFileList.h"
#include "shell/app/RestoreHooks.h"
#include "shell/app/SplashDlg.h"
#include "shell/app/ToolboxHooks.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "ui/BitmapBox.h"
#include "ui/DrawArea.h"
#include "ui/MiniWave.h"
#include "ui/OverViewLite.h"
#include "ui/SharedFonts.h"
#include "ui/SliderBar.h"

namespace {

std::int64_t NowSeconds() {
  return static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace

std::string CommandLineFile(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.addPositionalArgument(QStringLiteral("file"),
                               QStringLiteral("A soundfile or detection file to open."));
  // Options the program does not know are left aside, as the positional file is all it takes.
  parser.parse(arguments);
  const QStringList files = parser.positionalArguments();
  return files.isEmpty() ? std::string() : files.front().toStdString();
}

CSonrestApp::CSonrestApp(ISoundWindowFactory& factory, std::string settingsFolder)
    : factory_(factory), settingsFolder_(std::move(settingsFolder)) {
  plat::InstallUserServices(&userServices_);
  idleTimer_.setInterval(kIdleCheckMs);
  QObject::connect(&idleTimer_, &QTimer::timeout, [this] {
    if (IsIdle()) OnIdle(NowSeconds());
  });
}

CSonrestApp::~CSonrestApp() {
  idleTimer_.stop();
  services_.reset();
  frame_.reset();
  plat::InstallUserServices(nullptr);
}

bool CSonrestApp::InitInstance(const QStringList& arguments, bool showSplash) {
  // The program's own control classes; the libraries the design loaded here have no
  // counterpart on this system, so start-up goes on as after loading them.
  RegisterSliderBarClasses();
  RegisterDrawAreaClass();
  RegisterOverViewLiteClass();
  RegisterBitmapBoxClass();
  RegisterMiniWaveClass();
  CreateSharedFonts();

  // A file named on the command line is taken from the folder the program was started in:
  // the setup and the automatic group change the current folder to the last run's.
  const std::string startFolder = CurrentDirectory();
  frame_ = std::make_unique<CMainMDIFrame>(factory_, settingsFolder_);
  services_ = std::make_unique<CFrameServices>(*frame_);
  // The tools' hooks are in place before the frame restores the automatic group and works
  // out which commands (and so which keys) are enabled: a command without its hook is off.
  InstallConversionTools(*frame_);
  InstallRestoreHooks(*frame_);
  InstallToolboxHooks(*frame_);
  InstallNoiseHooks(*frame_);
  InstallFilterBuilderHooks(*frame_);
  frame_->Initialize();

  std::unique_ptr<CSplashDlg> splash;
  if (showSplash) splash = std::make_unique<CSplashDlg>(frame_.get());
  PumpMessages();
  frame_->show();

  const std::string file = AbsolutePath(CommandLineFile(arguments), startFolder);
  if (!file.empty()) frame_->OpenSoundWindow(file, GetFileKind(file) != kFileKindWav);
  frame_->setAcceptDrops(true);

  if (splash) {
    splash->setFocus();
    PumpMessages();
    WaitForSplash(*splash);
  }
  frame_->activateWindow();
  frame_->setFocus();
  clock_.Start(NowSeconds());
  idleTimer_.start();
  return true;
}

int CSonrestApp::ExitInstance() {
  idleTimer_.stop();
  UnregisterSliderBarClasses();
  UnregisterDrawAreaClass();
  UnregisterOverViewLiteClass();
  UnregisterBitmapBoxClass();
  UnregisterMiniWaveClass();
  return 0;
}

bool CSonrestApp::IsIdle() const {
  return frame_ && frame_->CommandDepth() == 0 && QThread::currentThread()->loopLevel() <= 1;
}

bool CSonrestApp::OnIdle(std::int64_t now) {
  if (!clock_.Tick(now)) return false;
  if (frame_) frame_->AutoSaveGroup();
  return true;
}
