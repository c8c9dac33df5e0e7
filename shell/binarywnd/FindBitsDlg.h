#pragma once
// CFindBitsDlg: the Find bits tool window (template 235), a modeless dialog of which the
// program has at most one. It holds the number of bits N (1..32767, kept for the run) and
// a target binary window: its arrow buttons move the target's cursor to the previous or
// the next run of N flagged positions (CBinaryWnd::FindBits). An activated binary window
// makes itself the target; a closing one drops itself. Enter and Esc do nothing in it.
// User-interface thread only.

#include <QPointer>

#include "ui/SkinDialog.h"

class CBinaryWnd;

class CFindBitsDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 235;
  static constexpr unsigned kBackwardId = 101;
  static constexpr unsigned kForwardId = 102;
  static constexpr unsigned kCountId = 104;
  static constexpr unsigned kSpinId = 106;
  static constexpr unsigned kCloseId = 107;
  static constexpr int kMaxCount = 0x7FFF;

  // The program's Find bits window, or null.
  static CFindBitsDlg* Instance();
  // Makes the window for target (when none exists) and shows it.
  static CFindBitsDlg* Open(CBinaryWnd* target);
  // Closes the window when it exists (a new group is opened).
  static void CloseInstance();

  CBinaryWnd* Target() const;
  // The controls that search are enabled only with a target.
  void SetTarget(CBinaryWnd* target);
  // N as typed: a number in 1..32767 becomes N (others are clamped into it; text that is
  // not a number leaves N as it was); the edit shows N again.
  int TakeCount();
  void OnCommand(unsigned id) override;
  void OnSpin(int code);

 protected:
  void OnOK() override {}
  void OnCancel() override {}

 private:
  CFindBitsDlg() = default;
  ~CFindBitsDlg() override;
  void Search(bool forward);
  QPointer<CBinaryWnd> target_;
};
