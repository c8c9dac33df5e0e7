/*
 * Registers the busy dialog's layout, shows it modelessly, pumps events behind an input gate, and
 * records Abort as cancellation.
 */
#include "ui/BusyDlg.h"

#include "ui/InputGate.h"
#include "ui/QtUserServices.h"

namespace {

const DialogTemplateRegistration kBusyTemplate({
    CBusyDlg::kTemplateId,
    "RUBO",
    QSize(200, 84),
    {
        {ControlKind::Label, kNoControlId, "Processing...", QRect(16, 14, 168, 18), kCtlCentre},
        {ControlKind::SkinButton, CBusyDlg::kAbortId, "#@Abort", QRect(60, 44, 80, 26), 0},
    },
});

}  // namespace

CBusyDlg::CBusyDlg(QWidget* parent) {
  CreateModeless(kTemplateId, parent, true, false, nullptr);
  show();
}

void CBusyDlg::PumpMessages() {
  // The gate lives only for this call, so other windows lose input only while pumping.
  CInputGate gate({this});
  PumpPendingEvents();
}

void CBusyDlg::OnOK() {
  cancelled_ = 1;
  CSkinDialog::OnOK();
}
