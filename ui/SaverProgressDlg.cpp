/*
 * Drives the restoration progress dialog and its screen blanker. SetPercent times the run with
 * clock_ and, once more than kAutoBlankAfter seconds have passed with the option on, opens the
 * blanker through OnScreenSaver, as the Screen Saver button does through OnCommand. While blanker_
 * exists, every report goes to it instead of the bar. CloseBlanker ends the blanker and turns the
 * user's answer into SetPercent's result.
 */
#include "ui/SaverProgressDlg.h"

#include "ui/ScreenBlankerWnd.h"

namespace {

// Program-wide and read at every report, so a change also reaches dialogs already running.
bool g_autoBlank = true;

// Registers template 152 at static initialisation, with the Abort and Screen Saver buttons side by
// side.
const DialogTemplateRegistration kSaverTemplate(
    ProgressTemplate(CSaverProgressDlg::kTemplateId,
                     {{ControlKind::SkinButton, CProgressDlg::kAbortId, "#@Abort", QRect(40, 66, 90, 26)},
                      {ControlKind::SkinButton, CSaverProgressDlg::kScreenSaverId, "#@Screen Saver",
                       QRect(150, 66, 90, 26)}}));

}  // namespace

void CSaverProgressDlg::SetAutoBlank(bool on) {
  g_autoBlank = on;
}
bool CSaverProgressDlg::AutoBlank() {
  return g_autoBlank;
}

CSaverProgressDlg::CSaverProgressDlg(QWidget* parent) : clock_([] { return std::time(nullptr); }) {
  CreateFrom(kTemplateId, parent);
  show();
}

// Ends the blanker, and with it its screen-saver hold, before the base dialog's own teardown.
CSaverProgressDlg::~CSaverProgressDlg() {
  blanker_.reset();
}

void CSaverProgressDlg::OnCommand(unsigned id) {
  if (id == kScreenSaverId) {
    OnScreenSaver();
    return;
  }
  CProgressDlg::OnCommand(id);
}

CScreenBlankerWnd* CSaverProgressDlg::OnScreenSaver() {
  if (!blanker_) {
    blanker_ = std::make_unique<CScreenBlankerWnd>(this, kBlankerPeriod);
    startTime_ = 0;  // the next minute starts after this blanker
  }
  return blanker_.get();
}

int CSaverProgressDlg::SetPercent(int percent, bool pump) {
  if (!blanker_) {
    const std::time_t now = clock_();
    if (startTime_ == 0) startTime_ = now;
    // Example: a first report at 1000 s starts the minute. A report at 1061 s is 61 s in, so it
    // opens the blanker, and the recursive call then takes the blanker branch.
    if (now - startTime_ > kAutoBlankAfter && g_autoBlank) {
      OnScreenSaver();
      return SetPercent(percent, pump);
    }
    return CProgressDlg::SetPercent(percent, pump);
  }
  StorePercent(percent);
  if (Percent() == kFinished) {
    // Finished: the logo bounces until the user answers; the run is over either way.
    hide();
    // A 0 means no answer is pending yet, so the call waits for one; the result is 1 whatever the
    // user pressed.
    if (blanker_->Update(kFinished) == 0) blanker_->WaitForAnswer();
    return CloseBlanker(1);
  }
  const int answer = blanker_->Update(Percent());
  return answer == 0 ? 0 : CloseBlanker(answer);
}

// The user answered the blanker: the screen comes back; -1 goes on, 1 stops.
int CSaverProgressDlg::CloseBlanker(int answer) {
  if (CProgressBarView* bar = Bar()) bar->update();
  blanker_.reset();
  activateWindow();
  Pump();
  // -1 becomes 0 so the run goes on; 1 passes through and stops it.
  return answer == -1 ? 0 : answer;
}
