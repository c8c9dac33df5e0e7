#pragma once
// CQtUserServices: the platform's user services on Qt. Message boxes carry the product
// caption (string 5337) with the icon, buttons and default button of the MB_ style bits;
// pumping handles pending events within a time budget; the wait cursor is the
// application's override cursor; progress dialogs are CProgressDlg windows. The program
// makes one at start-up and keeps it installed (InstallUserServices) for its whole run.
// User-interface thread only.

#include <QMessageBox>
#include <vector>

#include "platform/UserServices.h"

// Handles the events waiting now and those they bring, in at most maxEvents passes and for
// at most a short time, so that a flood of events cannot hold up the work that pumps.
// maxEvents <= 0 handles none.
inline constexpr int kPumpBudgetMs = 20;
void PumpPendingEvents(int maxEvents = 1001);

// What a message box of a style shows: its icon, its buttons in order, the default button
// and the answer of each button.
struct MessageBoxLayout {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  std::vector<QMessageBox::StandardButton> buttons;
  QMessageBox::StandardButton defaultButton = QMessageBox::Ok;
};
MessageBoxLayout LayoutForStyle(unsigned style);
int AnswerForButton(QMessageBox::StandardButton button);

class CQtUserServices : public plat::IUserServices {
 public:
  CQtUserServices() = default;
  ~CQtUserServices() override;
  CQtUserServices(const CQtUserServices&) = delete;
  CQtUserServices& operator=(const CQtUserServices&) = delete;

  // text: 8-bit (Windows-1252), "\r\n" line breaks allowed.
  int MessageBox(const std::string& text, unsigned style) override;
  void PumpEvents(int maxEvents) override;
  void SetWaitCursor(bool on) override;
  std::unique_ptr<plat::IProgress> CreateProgress(const std::string& title) override;
  void Beep(unsigned style) override;

 private:
  bool waitCursor_ = false;
};
