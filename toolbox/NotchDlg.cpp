#include "toolbox/NotchDlg.h"

const CIirFilterDlg::Spec CNotchDlg::kSpec = {164, kIirNotch, 5050, 20113, false, 103, 1030, 5062,
                                         0, 0, 0, 1031, 1033, 1032};

namespace {

const DialogTemplateRegistration kTemplate(CIirFilterDlg::MakeTemplate(CNotchDlg::kSpec, "Notch Filter"));

}  // namespace
