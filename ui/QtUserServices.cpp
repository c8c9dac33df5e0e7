/*
 * Carries out the Qt user services: event pumping with a pass limit and a time limit, and message
 * boxes turned from MB_ style bits into QMessageBox icons and buttons and back into ID answers. It
 * also gives a wait cursor pushed at most once, and progress reports through a CProgressDlg
 * wrapped as plat::IProgress. LayoutForStyle and AnswerForButton are pure. MessageBox adds only
 * the text conversion, the caption and the answer for a box closed without a button.
 */
#include "ui/QtUserServices.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <algorithm>

#include "platform/StringTable.h"
#include "ui/Cp1252.h"
#include "ui/ProgressDlg.h"

namespace {

constexpr unsigned kProductCaptionId = 5337;
constexpr unsigned kDefaultButtonMask = 0x0F00;  // MB_DEFBUTTON1..4

// A progress dialog as the Qt-free code sees it. The dialog is a window of the active
// window, which may take it along when it goes; then the reports answer the last abort flag.
class DialogProgress : public plat::IProgress {
 public:
  // Made with no window, then created over the current active window, titled when a title is
  // given, and shown at once.
  explicit DialogProgress(const std::string& title) : dialog_(new CProgressDlg) {
    dialog_->Create(QApplication::activeWindow());
    if (!title.empty()) dialog_->setWindowTitle(FromCp1252(title));
    dialog_->show();
  }
  // dialog_ is a QPointer, so if its parent window has already destroyed the dialog this deletes a
  // null pointer.
  ~DialogProgress() override { delete dialog_; }
  DialogProgress(const DialogProgress&) = delete;
  DialogProgress& operator=(const DialogProgress&) = delete;

  int SetPercent(int percent) override {
    // Once the dialog is gone, the last answer is kept and returned.
    if (dialog_) abort_ = dialog_->SetPercent(percent, true);
    return abort_;
  }
  void SetTitle(const std::string& title) override {
    if (dialog_) dialog_->setWindowTitle(FromCp1252(title));
  }
  void EnableAbort(bool enable) override {
    if (QWidget* abort = dialog_ ? dialog_->GetDlgItem(CProgressDlg::kAbortId) : nullptr)
      abort->setEnabled(enable);
  }
  void Close() override {
    // Close only hides the dialog; it is deleted together with this object.
    if (dialog_) dialog_->hide();
  }

 private:
  QPointer<CProgressDlg> dialog_;
  int abort_ = 0;
};

}  // namespace

void PumpPendingEvents(int maxEvents) {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (maxEvents <= 0 || !dispatcher) return;
  // Each pass handles what is waiting; passes go on while they find work, within the budget.
  QDeadlineTimer budget(kPumpBudgetMs);
  for (int pass = 0; pass < maxEvents; ++pass) {
    // processEvents answers false when a pass found nothing to handle, so the loop stops as soon
    // as nothing is waiting.
    if (!dispatcher->processEvents(QEventLoop::AllEvents) || budget.hasExpired()) break;
  }
}

MessageBoxLayout LayoutForStyle(unsigned style) {
  MessageBoxLayout layout;
  // Icon bits not listed leave no icon.
  switch (style & plat::MB_ICONMASK) {
    case plat::MB_ICONSTOP:
      layout.icon = QMessageBox::Critical;
      break;
    case plat::MB_ICONQUESTION:
      layout.icon = QMessageBox::Question;
      break;
    case plat::MB_ICONEXCLAMATION:
      layout.icon = QMessageBox::Warning;
      break;
    case plat::MB_ICONINFORMATION:
      layout.icon = QMessageBox::Information;
      break;
    default:
      break;
  }
  switch (style & plat::MB_TYPEMASK) {
    case plat::MB_OKCANCEL:
      layout.buttons = {QMessageBox::Ok, QMessageBox::Cancel};
      break;
    case plat::MB_YESNOCANCEL:
      layout.buttons = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
      break;
    case plat::MB_YESNO:
      layout.buttons = {QMessageBox::Yes, QMessageBox::No};
      break;
    default:
      // Any other type, plain OK included, shows a single OK button.
      layout.buttons = {QMessageBox::Ok};
      break;
  }
  // Bits 8..11 choose the default button: 0x100 picks the second. An index past the buttons falls
  // back to the first, so 0x200 with OK alone still defaults to OK.
  std::size_t index = (style & kDefaultButtonMask) >> 8;
  layout.defaultButton = layout.buttons[index < layout.buttons.size() ? index : 0];
  return layout;
}

int AnswerForButton(QMessageBox::StandardButton button) {
  switch (button) {
    case QMessageBox::Cancel:
      return plat::IDCANCEL;
    case QMessageBox::Yes:
      return plat::IDYES;
    case QMessageBox::No:
      return plat::IDNO;
    // Ok, and any button not listed, answers IDOK.
    default:
      return plat::IDOK;
  }
}

CQtUserServices::~CQtUserServices() {
  // Restores the cursor only if this object pushed it and the application still exists.
  if (waitCursor_ && QCoreApplication::instance()) QGuiApplication::restoreOverrideCursor();
}

int CQtUserServices::MessageBox(const std::string& text, unsigned style) {
  const MessageBoxLayout layout = LayoutForStyle(style);
  QString message = FromCp1252(text);
  // Windows line breaks become single newlines for the plain-text box.
  message.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  QMessageBox box(QApplication::activeWindow());
  box.setWindowTitle(FromCp1252(plat::LoadString(kProductCaptionId)));
  box.setTextFormat(Qt::PlainText);
  box.setText(message);
  box.setIcon(layout.icon);
  for (QMessageBox::StandardButton b : layout.buttons) box.addButton(b);
  box.setDefaultButton(layout.defaultButton);
  box.exec();
  auto clicked = box.standardButton(box.clickedButton());
  if (clicked == QMessageBox::NoButton) {
    // Closed without a button: the answer of the box's way out.
    const auto& b = layout.buttons;
    bool hasCancel = std::find(b.begin(), b.end(), QMessageBox::Cancel) != b.end();
    bool hasNo = std::find(b.begin(), b.end(), QMessageBox::No) != b.end();
    // Cancel comes before No, which comes before OK: a Yes/No box closed this way answers IDNO.
    return hasCancel ? plat::IDCANCEL : hasNo ? plat::IDNO : plat::IDOK;
  }
  return AnswerForButton(clicked);
}

void CQtUserServices::PumpEvents(int maxEvents) {
  PumpPendingEvents(maxEvents);
}

void CQtUserServices::SetWaitCursor(bool on) {
  // Repeating the current state does nothing, so override cursors never stack.
  if (on == waitCursor_) return;
  waitCursor_ = on;
  if (on) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QGuiApplication::restoreOverrideCursor();
  }
}

std::unique_ptr<plat::IProgress> CQtUserServices::CreateProgress(const std::string& title) {
  return std::make_unique<DialogProgress>(title);
}

void CQtUserServices::Beep(unsigned) {
  // The window system has one beep for every icon.
  QApplication::beep();
}
