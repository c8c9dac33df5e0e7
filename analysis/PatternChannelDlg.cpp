/*
 * Registers, at static initialisation, the template for the stereo channel question and builds the
 * dialog from it. The template holds a prompt and three skin buttons whose ids are the dialog's
 * answers: IDYES for Left (the default button), IDNO for Right and IDCANCEL for Cancel.
 */
#include "analysis/PatternChannelDlg.h"

namespace {

DialogTemplate ChannelTemplate() {
  DialogTemplate t{CPatternChannelDlg::kTemplate, "Find pattern", QSize(440, 96), {}, false};
  t.controls.push_back({ControlKind::Label, kNoControlId,
                        "This is the stereo soundfile. Which channel do you want to use?", QRect(12, 14, 416, 20)});
  t.controls.push_back({ControlKind::SkinButton, IDYES, "#@&Left", QRect(60, 52, 96, 28), kCtlDefault});
  t.controls.push_back({ControlKind::SkinButton, IDNO, "#@&Right", QRect(172, 52, 96, 28)});
  t.controls.push_back({ControlKind::SkinButton, IDCANCEL, "#@&Cancel", QRect(284, 52, 96, 28)});
  return t;
}

const DialogTemplateRegistration kChannel(ChannelTemplate());

}  // namespace

// The template is looked up by kTemplate, so the registration above must use that same id.
CPatternChannelDlg::CPatternChannelDlg(QWidget* parent) : CSkinDialog(kTemplate, parent, true) {}
