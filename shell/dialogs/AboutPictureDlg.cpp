/*
 * Registers dialog template 241, with the picture button, Info and OK, and runs it. The
 * constructor makes sure the about picture's bitmap is registered. Info opens CAboutTextDlg
 * modally over this dialog, and every other command, OK included, goes to CSkinDialog.
 */
#include "shell/dialogs/AboutPictureDlg.h"

#include "shell/dialogs/AboutPicture.h"
#include "shell/dialogs/AboutTextDlg.h"

namespace {

const DialogTemplateRegistration kPictureTemplate({
    CAboutPictureDlg::kTemplateId,
    "Sonrest",
    QSize(300, 190),
    {
        {ControlKind::SkinButton, static_cast<int>(CAboutPictureDlg::kPictureButton), "*BMP_ABOUTPICTURE",
         QRect(18, 14, 264, 114), kCtlNoTabStop},
        {ControlKind::SkinButton, static_cast<int>(CAboutPictureDlg::kInfo), "#@&Info...", QRect(60, 146, 80, 28), 0},
        {ControlKind::SkinButton, IDOK, "#@OK", QRect(160, 146, 80, 28), kCtlDefault},
    },
});

}  // namespace

CAboutPictureDlg::CAboutPictureDlg(QWidget* parent) : CSkinDialog(kTemplateId, parent, true) {
  RegisterAboutPicture();
}

void CAboutPictureDlg::OnCommand(unsigned id) {
  if (id == kInfo) {
    CAboutTextDlg text(this);
    text.DoModal();
    return;
  }
  CSkinDialog::OnCommand(id);
}
