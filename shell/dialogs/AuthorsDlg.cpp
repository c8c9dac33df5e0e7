/*
 * Registers the About authors template and fills it in the constructor: a title label made larger
 * and bold, a picture label given the about picture, and word-wrapped credits. The Picture button
 * opens CAboutPictureDlg modally, which can in turn open CAboutTextDlg; other commands, Close
 * included, go to CSkinDialog.
 */
#include "shell/dialogs/AuthorsDlg.h"

#include <QLabel>

#include "shell/dialogs/AboutPicture.h"
#include "shell/dialogs/AboutPictureDlg.h"
#include "ui/Resources.h"

namespace {

constexpr int kTitleId = 1001;
constexpr int kPictureId = 1002;

const DialogTemplateRegistration kAuthorsTemplate({
    CAuthorsDlg::kTemplateId,
    "About authors",
    QSize(420, 330),
    {
        {ControlKind::Label, kTitleId, "Sonrest", QRect(20, 12, 380, 30), kCtlCentre},
        {ControlKind::Label, kNoControlId, "A workstation for restoring digital audio recordings", QRect(20, 44, 380, 20),
         kCtlCentre},
        {ControlKind::Label, kPictureId, "", QRect(80, 72, 260, 110), 0},
        {ControlKind::Label, static_cast<int>(CAuthorsDlg::kCreditsId),
         "Written by the Sonrest project team: the developers of its storage, its dialogs and "
         "controls, the sound windows, the restoration engines, the Toolbox, the analysis tools "
         "and the Filter Builder, and of Burnlet, the playlist and CD program that comes with it.",
         QRect(20, 192, 380, 80), kCtlCentre},
        {ControlKind::SkinButton, static_cast<int>(CAuthorsDlg::kPictureButton), "#@&Picture...",
         QRect(110, 288, 90, 28), 0},
        {ControlKind::SkinButton, IDOK, "#@&Close", QRect(220, 288, 90, 28), kCtlDefault},
    },
});

}  // namespace

CAuthorsDlg::CAuthorsDlg(QWidget* parent) : CSkinDialog(kTemplateId, parent, true) {
  // Registration has to come before LoadPlainBitmap below asks for the bitmap by name; repeated
  // calls do nothing.
  RegisterAboutPicture();
  if (auto* title = qobject_cast<QLabel*>(GetDlgItem(kTitleId))) {
    QFont font = title->font();
    // The title's own size is scaled by 1.8, so 9 points becomes 16.2.
    font.setPointSizeF(font.pointSizeF() * 1.8);
    font.setBold(true);
    title->setFont(font);
  }
  if (auto* picture = qobject_cast<QLabel*>(GetDlgItem(kPictureId)))
    picture->setPixmap(LoadPlainBitmap(QStringLiteral("BMP_ABOUTPICTURE")));
  if (auto* credits = qobject_cast<QLabel*>(GetDlgItem(kCreditsId))) credits->setWordWrap(true);
}

void CAuthorsDlg::OnCommand(unsigned id) {
  if (id == kPictureButton) {
    // A nested modal loop: this dialog waits until the picture dialog, and any text dialog it
    // opens, has ended.
    CAboutPictureDlg picture(this);
    picture.DoModal();
    return;
  }
  CSkinDialog::OnCommand(id);
}
