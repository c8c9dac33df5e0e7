/*
 * Registers the logo layout and shows it as a frameless, always-on-top window. WaitForSplash runs
 * a local event loop that ends at the first key press or click anywhere in the application, caught
 * by an application-wide event filter, or when a single-shot timer fires at a whole-second
 * boundary. The window's own OK, Cancel and click handlers end it only after SetClosable(true).
 */
#include "shell/SplashDlg.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>

namespace {

constexpr int kTitleId = 1000;

const DialogTemplateRegistration kSplashTemplate({
    CSplashDlg::kTemplateId,
    "Sonrest",
    QSize(340, 150),
    {
        {ControlKind::Frame, kNoControlId, "", QRect(6, 6, 328, 138), 0},
        {ControlKind::Label, kTitleId, "Sonrest", QRect(20, 22, 300, 40), kCtlCentre},
        {ControlKind::Label, kNoControlId, "Restoration of digital audio recordings", QRect(20, 70, 300, 20),
         kCtlCentre},
        {ControlKind::Label, kNoControlId, "DeClick \xC2\xB7 ReTouch \xC2\xB7 DeHiss \xC2\xB7 DeNoise",
         QRect(20, 100, 300, 20), kCtlCentre},
    },
});

// Ends the wait at the first key press or click that reaches any object of the program.
class CSplashInputWatch : public QObject {
 public:
  CSplashInputWatch(CSplashDlg& splash, QEventLoop& loop) : splash_(splash), loop_(loop) {}
  // Tells WaitForSplash whether input rather than the timer ended the loop, and makes the filter
  // act only once.
  bool ended = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (!ended && (type == QEvent::KeyPress || type == QEvent::MouseButtonPress ||
                   type == QEvent::NonClientAreaMouseButtonPress)) {
      ended = true;
      splash_.hide();
      loop_.quit();
    }
    // The key or click goes on to its window.
    return QObject::eventFilter(watched, event);
  }

 private:
  CSplashDlg& splash_;
  QEventLoop& loop_;
};

}  // namespace

CSplashDlg::CSplashDlg(QWidget* parent) {
  CreateModeless(kTemplateId, parent, true, false, nullptr);
  if (QWidget* title = GetDlgItem(kTitleId)) {
    QFont font = title->font();
    // The title is drawn at twice the template font's size, in bold.
    font.setPointSizeF(font.pointSizeF() * 2);
    font.setBold(true);
    title->setFont(font);
  }
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // setWindowFlags hides a window that was already shown, so show comes after it.
  show();
  CenterWindowOnParent(this);
  raise();
}

void CSplashDlg::OnOK() {
  if (closable_) EndDialog(IDOK);
}

void CSplashDlg::OnCancel() {
  if (closable_) EndDialog(IDCANCEL);
}

void CSplashDlg::mousePressEvent(QMouseEvent* event) {
  if (closable_ && event->button() == Qt::LeftButton) EndDialog(IDOK);
}

SplashEnd WaitForSplash(CSplashDlg& splash, int lastSecond) {
  QEventLoop loop;
  CSplashInputWatch watch(splash, loop);
  // The wait ends at the start of whole second lastSecond + 1 after the one it began in.
  const qint64 startMs = QDateTime::currentMSecsSinceEpoch();
  // Example: a start at 12,345,678 ms with lastSecond 3 gives an end at (12345 + 4) * 1000 =
  // 12,349,000, so the timer runs for 3,322 ms.
  const qint64 endMs = (startMs / 1000 + lastSecond + 1) * 1000;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  timer.start(static_cast<int>(endMs - startMs));
  // The filter is active only for the loop's run and is removed before the watch on the stack goes
  // away.
  qApp->installEventFilter(&watch);
  loop.exec();
  qApp->removeEventFilter(&watch);
  // Hides the logo when the timer ended the wait; the filter has already hidden it after input.
  splash.hide();
  return watch.ended ? SplashEnd::Input : SplashEnd::Time;
}
