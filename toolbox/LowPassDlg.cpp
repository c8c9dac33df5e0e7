/*
 * Defines the low-pass dialog's spec and registers its template, built by the shared filter-dialog
 * maker, as "Lowpass Filter".
 */
#include "toolbox/LowPassDlg.h"

const CIirFilterDlg::Spec CLowPassDlg::kSpec = {154, kIirLowPass, 5052, 20110, false, 103, 1030, 5057,
                                         0, 0, 0, 1031, 1033, 1032};

namespace {

const DialogTemplateRegistration kTemplate(CIirFilterDlg::MakeTemplate(CLowPassDlg::kSpec, "Lowpass Filter"));

}  // namespace
