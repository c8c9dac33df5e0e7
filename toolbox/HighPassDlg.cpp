/*
 * Gives the high-pass dialog its spec values and builds its dialog template from them at static
 * initialisation, with the caption "Highpass Filter".
 */
#include "toolbox/HighPassDlg.h"

const CIirFilterDlg::Spec CHighPassDlg::kSpec = {162, kIirHighPass, 5051, 20111, false, 103, 1030, 5057,
                                         0, 0, 0, 1031, 1033, 1032};

namespace {

const DialogTemplateRegistration kTemplate(CIirFilterDlg::MakeTemplate(CHighPassDlg::kSpec, "Highpass Filter"));

}  // namespace
