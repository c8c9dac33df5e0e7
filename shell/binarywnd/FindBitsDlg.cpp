/*
 * Registers the Find bits dialog layout and keeps a single modeless instance in the file-local
 * pointer g_findBits. Open sets that pointer only after creation succeeds, and the close command
 * and the destructor clear it. Open seeds the count edit from CBinaryWnd::FindBitsCount, wires the
 * spin control to OnSpin and attaches the target. The arrow commands go through Search, which
 * first stores the typed count with TakeCount and then asks the target to search. Closing also
 * stores the count, then hides the window and defers its deletion.
 */
#include "shell/binarywnd/FindBitsDlg.h"

#include <QMdiSubWindow>
#include <algorithm>
#include <cstdlib>

#include "shell/binarywnd/BinaryWnd.h"
#include "ui/DialogTemplate.h"
#include "ui/SpinControl.h"

namespace {

constexpr unsigned kHelpId = 4;

DialogTemplate FindBitsTemplate() {
  // Wide enough for the title bar to show "Find bits" beside its icon and buttons.
  DialogTemplate t{CFindBitsDlg::kTemplateId, "Find bits", QSize(240, 76), {}, true};
  t.controls.push_back({ControlKind::Label, kNoControlId, "No of bits:", QRect(50, 12, 68, 18), 0});
  t.controls.push_back(
      {ControlKind::Edit, static_cast<int>(CFindBitsDlg::kCountId), "", QRect(120, 9, 48, 24), 0});
  t.controls.push_back({ControlKind::Custom, static_cast<int>(CFindBitsDlg::kSpinId), "0,9,5",
                        QRect(170, 9, 16, 24), 0, kSpinClassName});
  t.controls.push_back({ControlKind::SkinButton, static_cast<int>(CFindBitsDlg::kBackwardId),
                        "^BMP_ARROWLEFT", QRect(45, 42, 40, 26), 0});
  t.controls.push_back({ControlKind::SkinButton, static_cast<int>(CFindBitsDlg::kCloseId), "^BMP_CLOSE",
                        QRect(100, 42, 40, 26), 0});
  t.controls.push_back({ControlKind::SkinButton, static_cast<int>(CFindBitsDlg::kForwardId),
                        "^BMP_ARROWRIGHT", QRect(155, 42, 40, 26), 0});
  return t;
}

// Built once during static initialization from the layout above, under kTemplateId.
const DialogTemplateRegistration kFindBitsTemplate(FindBitsTemplate());

CFindBitsDlg* g_findBits = nullptr;

}  // namespace

CFindBitsDlg* CFindBitsDlg::Instance() {
  return g_findBits;
}

CFindBitsDlg* CFindBitsDlg::Open(CBinaryWnd* target) {
  // An existing window is returned as it is, neither retargeted nor shown again.
  if (g_findBits) return g_findBits;
  auto* dialog = new CFindBitsDlg;
  // A window of its own over the frame, so that it outlives the binary window it serves.
  QWidget* owner = target ? target->window() : nullptr;
  // On failure the dialog is deleted and g_findBits stays null, so a later Open tries again.
  if (!dialog->CreateModeless(kTemplateId, owner, true, true)) {
    delete dialog;
    return nullptr;
  }
  g_findBits = dialog;
  dialog->SetHelpContext(kHelpId);
  // Keeps the vertical position that creation gave and pins the left edge at x = 5.
  dialog->move(5, dialog->y());
  dialog->SetItemInt(kCountId, CBinaryWnd::FindBitsCount());
  if (auto* spin = qobject_cast<CSpinControl*>(dialog->GetDlgItem(kSpinId)))
    QObject::connect(spin, &CSpinControl::vscroll, dialog, [dialog](int code) { dialog->OnSpin(code); });
  dialog->SetTarget(target);
  dialog->show();
  return dialog;
}

void CFindBitsDlg::CloseInstance() {
  if (g_findBits) g_findBits->OnCommand(kCloseId);
}

CFindBitsDlg::~CFindBitsDlg() {
  if (g_findBits == this) g_findBits = nullptr;
}

void CFindBitsDlg::SetTarget(CBinaryWnd* target) {
  target_ = target;
  for (unsigned id : {kCountId, kSpinId, kForwardId, kBackwardId}) {
    if (QWidget* control = GetDlgItem(id)) control->setEnabled(target != nullptr);
  }
}

int CFindBitsDlg::TakeCount() {
  // strtol reads only leading digits: "12x" gives 12, "40000" is cut to 32767, while "abc" (end at
  // start), "0" and "-5" leave N unchanged.
  const std::string text = GetItemText(kCountId).substr(0, 16);
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (end != text.c_str()) {
    // Out of range is clamped; 0 and below leave N as it was.
    if (value > 0) CBinaryWnd::FindBitsCount() = static_cast<int>(std::min<long>(value, kMaxCount));
  }
  SetItemInt(kCountId, CBinaryWnd::FindBitsCount());
  return CBinaryWnd::FindBitsCount();
}

void CFindBitsDlg::Search(bool forward) {
  if (!target_) return;
  const int n = TakeCount();
  // The local QPointer is checked again after FindBits, because that call may destroy the window
  // or change target_.
  QPointer<CBinaryWnd> target = target_;
  target->FindBits(n, forward);
  if (target && target->PlotWidget()) target->PlotWidget()->setFocus();
}

void CFindBitsDlg::OnSpin(int code) {
  bool invalid = false;
  const long value = GetItemInt(kCountId, &invalid);
  // Text that is not a number falls back to the stored N; otherwise 0 becomes 1 and 50000 becomes
  // 32767 before the step is applied within 1..kMaxCount. Only the edit changes here; N is stored
  // on the next TakeCount.
  const int base = invalid ? CBinaryWnd::FindBitsCount() : static_cast<int>(std::clamp<long>(value, 1, kMaxCount));
  SetItemInt(kCountId, ApplySpinStep(base, code, 1, kMaxCount));
  if (auto* spin = qobject_cast<CSpinControl*>(GetDlgItem(kSpinId))) spin->Acknowledge(1, 0);
}

void CFindBitsDlg::OnCommand(unsigned id) {
  switch (id) {
    case kBackwardId:
      Search(false);
      break;
    case kForwardId:
      Search(true);
      break;
    case kCloseId: {
      TakeCount();
      QPointer<CBinaryWnd> target = target_;
      // Cleared before deleteLater, so Instance and Open see no window at once while the object
      // lives on until the event loop deletes it. The destructor's check then leaves a newer
      // window's pointer alone.
      g_findBits = nullptr;
      hide();
      deleteLater();
      if (target && target->PlotWidget()) target->PlotWidget()->setFocus();
      break;
    }
    default:
      // Ids not handled here go to the base dialog.
      CSkinDialog::OnCommand(id);
      break;
  }
}

CBinaryWnd* CFindBitsDlg::Target() const {
  return target_.data();
}
