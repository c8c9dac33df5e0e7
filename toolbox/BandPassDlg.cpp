/*
 * Defines the bandpass dialog as a filter spec and registers its template, titled "Bandpass
 * Filter", at static initialisation.
 */
#include "toolbox/BandPassDlg.h"

const CIirFilterDlg::Spec CBandPassDlg::kSpec = {159, kIirBandPass, 5049, 20112, true, 103, 1030, 5058,
                                         1034, 1035, 5059, 1031, 1033, 1032};

namespace {

const DialogTemplateRegistration kTemplate(CIirFilterDlg::MakeTemplate(CBandPassDlg::kSpec, "Bandpass Filter"));

}  // namespace
