/*
 * Defines the band-stop dialog's spec and, during static initialization, registers a dialog
 * template built from it under the title "Bandstop Filter".
 */
#include "toolbox/BandStopDlg.h"

const CIirFilterDlg::Spec CBandStopDlg::kSpec = {11049, kIirBandStop, 5213, 20133, true, 1096, 1101, 5058,
                                         1097, 1100, 5059, 1098, 1102, 1099};

namespace {

const DialogTemplateRegistration kTemplate(CIirFilterDlg::MakeTemplate(CBandStopDlg::kSpec, "Bandstop Filter"));

}  // namespace
