/*
 * Builds two dialog templates whose registration objects are constructed before main, and makes
 * the About dialog from the first. The About template holds an icon label, two text labels and a
 * default OK button. The play-mode legend puts eight picture buttons in a column, each beside its
 * text. The constructor fills the icon label with the program's icon picture.
 */
#include "burnlet/BurnletAboutDlg.h"

#include <QLabel>

#include "ui/Resources.h"

namespace {

const DialogTemplateRegistration kAbout(DialogTemplate{
    CBurnletAboutDlg::kTemplateId,
    "About Burnlet",
    QSize(380, 118),
    {
        {ControlKind::Label, static_cast<int>(CBurnletAboutDlg::kIconId), "", QRect(16, 16, 32, 32), 0},
        {ControlKind::Label, kNoControlId, "RUBO Burnlet Version 1.0", QRect(64, 16, 300, 20), 0},
        {ControlKind::Label, kNoControlId, "Playlists of soundfiles, played and kept for CD.", QRect(64, 40, 300, 20),
         0},
        {ControlKind::SkinButton, IDOK, "#@OK", QRect(284, 78, 80, 26), kCtlDefault},
    },
    false});

// The legend of the play modes: each picture the mode button shows, with what it means.
DialogTemplate PlayModes() {
  DialogTemplate t{CBurnletAboutDlg::kPlayModesTemplateId, "Play modes", QSize(330, 300), {}, false};
  const char* pictures[8] = {"#BMP_MODELOOP",   "#BMP_MODELOOP1",  "#BMP_MODELOOP2", "#BMP_MODESINGLE",
                             "#BMP_MODESINGLE1", "#BMP_MODESAMPLE", "#BMP_MODELOOP3", "#BMP_MODELOOP4"};
  // Texts pair with the pictures above by index.
  const char* texts[8] = {"Loop",  "Loop",        "Loop: the list plays again from its start",
                          "Single", "Single: the list plays once", "Sample: the first 5 seconds of each track",
                          "Loop",  "Loop"};
  for (int i = 0; i < 8; ++i) {
    // Rows are 30 pixels apart. For i = 3, the button sits at y 102 and its label at y 104, so
    // both centres fall at 113.
    t.controls.push_back({ControlKind::SkinButton, 1100 + i, pictures[i], QRect(16, 12 + 30 * i, 42, 22), kCtlNoTabStop});
    t.controls.push_back({ControlKind::Label, kNoControlId, texts[i], QRect(70, 14 + 30 * i, 250, 18), 0});
  }
  t.controls.push_back({ControlKind::SkinButton, IDOK, "#@OK", QRect(234, 264, 80, 26), kCtlDefault});
  return t;
}

const DialogTemplateRegistration kPlayModes(PlayModes());

}  // namespace

CBurnletAboutDlg::CBurnletAboutDlg(QWidget* parent) : CSkinDialog(kTemplateId, parent, true) {
  // If the control is missing or is not a label, qobject_cast gives null and no picture is set.
  if (auto* icon = qobject_cast<QLabel*>(GetDlgItem(kIconId)))
    icon->setPixmap(LoadPlainBitmap(QStringLiteral("BURNLET_ICON")));
}
