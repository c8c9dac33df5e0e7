/*
 * Implements the progress bar control, the progress dialog template, and the dialog that stores
 * percentages and pumps events. The bar class is registered with the control factory at static
 * initialisation, and the template names it by class. SetPercent clamps and stores the value and
 * repaints the bar only when its scaled width changes. With pump it then handles events behind an
 * input gate, which lets input reach only the progress dialogs and turns Esc into the abort flag.
 */
#include "ui/ProgressDlg.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "ui/InputGate.h"
#include "ui/QtUserServices.h"

namespace {

constexpr char kBarClass[] = "RuboProgressBar";

// ShortcutOverride is matched as well, so the gate takes Esc before a shortcut can use it.
bool IsEscapeKey(const QEvent* event) {
  return (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
         static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape;
}

const bool kBarRegistered = [] {
  RegisterControlClass(QString::fromLatin1(kBarClass),
                       [](QWidget* parent, const DialogControl&) { return new CProgressBarView(parent); });
  return true;
}();

// The default template: the bar and its three labels from ProgressTemplate, plus one Abort button
// with id 1.
const DialogTemplateRegistration kProgressTemplate(
    ProgressTemplate(CProgressDlg::kTemplateId,
                     {{ControlKind::SkinButton, CProgressDlg::kAbortId, "#@Abort", QRect(100, 66, 80, 26)}}));

}  // namespace

DialogTemplate ProgressTemplate(unsigned templateId, std::initializer_list<DialogControl> buttons) {
  DialogTemplate t{templateId,
                   "RUBO -- Processing",
                   QSize(280, 104),
                   {
                       {ControlKind::Custom, CProgressDlg::kBarId, "", QRect(16, 18, 248, 18), 0, kBarClass},
                       {ControlKind::Label, kNoControlId, "0%", QRect(16, 40, 40, 14), 0},
                       {ControlKind::Label, kNoControlId, "50%", QRect(120, 40, 40, 14), kCtlCentre},
                       {ControlKind::Label, kNoControlId, "100%", QRect(224, 40, 40, 14), kCtlRight},
                   }};
  // The given buttons follow the bar and the labels, in the order given.
  t.controls.insert(t.controls.end(), buttons.begin(), buttons.end());
  return t;
}

CProgressBarView::CProgressBarView(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
}

QRect CProgressBarView::FilledRect(const QRect& contents, int percent) {
  const int shown = std::clamp(percent, 0, 100);
  // Fills 2 + (width - 2) * percent / 100 pixels: for contents 102 pixels wide, 0 fills 2, 50
  // fills 52, and 101 clamps to 100 and fills 102.
  return {contents.left(), contents.top(), (contents.width() - 2) * shown / 100 + 2, contents.height()};
}

void CProgressBarView::paintEvent(QPaintEvent* event) {
  // The frame is drawn first, then the fill over the contents inside it.
  QFrame::paintEvent(event);
  QPainter painter(this);
  painter.fillRect(FilledRect(contentsRect(), percent_), QColor(0, 0, 255));
}

CProgressDlg::CProgressDlg() = default;

CProgressDlg::CProgressDlg(QWidget* parent) {
  Create(parent);
  show();
}

bool CProgressDlg::Create(QWidget* parent) {
  return CreateFrom(kTemplateId, parent);
}

bool CProgressDlg::CreateFrom(unsigned templateId, QWidget* parent) {
  (void)kBarRegistered;
  return CreateModeless(templateId, parent, true, false, nullptr);
}

CProgressBarView* CProgressDlg::Bar() const {
  return qobject_cast<CProgressBarView*>(GetDlgItem(kBarId));
}

void CProgressDlg::StorePercent(int percent) {
  const int previous = percent_;
  // Clamped to 0..101, where 101 means finished; FilledRect clamps again to 100 when painting.
  percent_ = std::clamp(percent, 0, kFinished);
  CProgressBarView* bar = Bar();
  if (!bar) return;
  bar->SetPercent(percent_);
  // With w = 200, going from 40 to 41 moves 80 to 82 pixels and repaints; with w = 50, both give
  // 20 and no repaint happens.
  const int w = bar->width() - 2;
  // The given value before clamping, as the bar's width in pixels decides.
  if ((static_cast<long long>(percent) * w) / 100 != (static_cast<long long>(previous) * w) / 100)
    bar->update();
}

int CProgressDlg::SetPercent(int percent, bool pump) {
  StorePercent(percent);
  if (pump) Pump();
  // Nothing in SetPercent clears the flag, so once Abort or Esc has set it, every later report
  // answers it.
  return abort_;
}

// Handles pending events with input only for the dialogs; Esc anywhere sets their abort flag.
static void PumpGated(const std::vector<CProgressDlg*>& dialogs) {
  // The QPointer copies let the filter skip a dialog that is destroyed while events are pumped.
  std::vector<QPointer<CProgressDlg>> kept(dialogs.begin(), dialogs.end());
  CInputGate gate(std::vector<QWidget*>(dialogs.begin(), dialogs.end()), [kept](QObject*, QEvent* event) {
    if (!IsEscapeKey(event)) return false;
    // Esc is swallowed whatever window it targets; only the key press, not the shortcut query,
    // sets the flag.
    event->accept();
    if (event->type() == QEvent::KeyPress)
      for (const QPointer<CProgressDlg>& dialog : kept)
        if (dialog) dialog->SetAbort(1);
    return true;
  });
  PumpPendingEvents();
}

void PumpWithProgressGate() {
  std::vector<CProgressDlg*> shown;
  // Only visible top-level progress dialogs are let through and flagged; with none shown, events
  // are still pumped.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<CProgressDlg*>(w); dialog && dialog->isVisible()) shown.push_back(dialog);
  PumpGated(shown);
}

void CProgressDlg::Pump() { PumpGated({this}); }

void CProgressDlg::OnCommand(unsigned id) {
  if (id == kAbortId) {
    OnAbort();
    return;
  }
  CSkinDialog::OnCommand(id);
}

void CProgressDlg::OnAbort() {
  if (QWidget* owner = parentWidget()) {
    // Press and release are both posted, so they reach the owner through its event loop, not at
    // once.
    QCoreApplication::postEvent(owner, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QCoreApplication::postEvent(owner, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
  }
  // The work sees the abort in the answer of its next SetPercent.
  abort_ = 1;
}
