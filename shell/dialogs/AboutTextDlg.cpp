/*
 * Registers template 130, a label holding the explanatory text and OK. The constructor turns on
 * word wrap and top-left alignment so the long text fits its 328 by 130 box.
 */
#include "shell/dialogs/AboutTextDlg.h"

#include <QLabel>

namespace {

const DialogTemplateRegistration kTextTemplate({
    CAboutTextDlg::kTemplateId,
    "Info",
    QSize(360, 200),
    {
        {ControlKind::Label, static_cast<int>(CAboutTextDlg::kTextId),
         "The picture shows what Sonrest is for: on the left a recording spoilt by clicks, on the "
         "right the same music after DeClick, with the cursor line where the run has reached.\n\n"
         "Sonrest keeps every processed version of a soundfile in its soundtree, so that the "
         "original is never lost and each step can be compared with the one before.",
         QRect(16, 14, 328, 130), 0},
        {ControlKind::SkinButton, IDOK, "#@OK", QRect(140, 158, 80, 28), kCtlDefault},
    },
});

}  // namespace

CAboutTextDlg::CAboutTextDlg(QWidget* parent) : CSkinDialog(kTemplateId, parent, true) {
  // The cast yields null when the control is missing or is not a QLabel; the text then keeps its
  // default layout.
  if (auto* text = qobject_cast<QLabel*>(GetDlgItem(kTextId))) {
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
}
