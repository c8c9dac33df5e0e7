#include "shell/app/SplashDlg.h"

#include <algorithm>

#include <QApplication>
#include <QDateTime>
#include <QDialog>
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
    // The logo's time ran out, or it stepped aside for a dialog.
    if (watched == &splash_ && type == QEvent::Hide) loop_.quit();
    // The key or click goes on to its window.
    return QObject::eventFilter(watched, event);
  }

 private:
  CSplashDlg& splash_;
  QEventLoop& loop_;
};

}  // namespace

CSplashDlg::CSplashDlg(QWidget* parent, int lastSecond) {
  CreateModeless(kTemplateId, parent, true, false, nullptr);
  if (QWidget* title = GetDlgItem(kTitleId)) {
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 2);
    font.setBold(true);
    title->setFont(font);
  }
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  show();
  CenterWindowOnParent(this);
  raise();
  // The clock ends the logo by itself: a message box that comes up meanwhile runs its
  // own event loop, in which timers still fire but no wait of ours would return.
  const qint64 shownMs = QDateTime::currentMSecsSinceEpoch();
  deadlineMs_ = (shownMs / 1000 + lastSecond + 1) * 1000;
  expiry_.setSingleShot(true);
  QObject::connect(&expiry_, &QTimer::timeout, this, [this] {
    if (!closable_) hide();
  });
  expiry_.start(static_cast<int>(deadlineMs_ - shownMs));
  qApp->installEventFilter(this);
}

bool CSplashDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && watched != this && isVisible()) {
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (dialog && dialog->isWindow()) hide();
  }
  return CSkinDialog::eventFilter(watched, event);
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

SplashEnd WaitForSplash(CSplashDlg& splash) {
  if (!splash.isVisible()) return SplashEnd::Time;
  QEventLoop loop;
  CSplashInputWatch watch(splash, loop);
  const qint64 leftMs = splash.DeadlineMs() - QDateTime::currentMSecsSinceEpoch();
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  timer.start(static_cast<int>(std::max<qint64>(0, leftMs)));
  qApp->installEventFilter(&watch);
  loop.exec();
  qApp->removeEventFilter(&watch);
  splash.hide();
  return watch.ended ? SplashEnd::Input : SplashEnd::Time;
}
