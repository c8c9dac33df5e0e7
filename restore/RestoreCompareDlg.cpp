/*
 * Builds and registers the compare panel's two layouts, one with two "after" radio buttons and one
 * with a single one, and runs the panel over either. The constructor picks the first checked radio
 * from the disabled mask. Create builds the modeless window, turns off Qt's own radio exclusivity
 * so CheckOnly alone decides what is checked, runs OnInitDialog, places the panel and shows it
 * without activating it. OnCommand keeps the radios and Accept in step and hands every handled id
 * to the post callback.
 */
#include "restore/RestoreCompareDlg.h"

#include <QAbstractButton>
#include <QScreen>

namespace {

using CK = ControlKind;
using D = CRestoreCompareDlg;

int Id(unsigned id) {
  return static_cast<int>(id);
}

// In the three-choice layout the missing right radio makes the dialog 24 shorter (196 instead of
// 220) and lifts the button rows from 116 to 92. Play sits at y, Accept and ReEdit side by side at
// y + 34, and Reject is centred at y + 66.
DialogTemplate CompareTemplate(bool three) {
  DialogTemplate t{three ? D::kThreeTemplate : D::kTemplate, "Select source", QSize(200, three ? 196 : 220), {}, false};
  t.controls.push_back({CK::RadioButton, Id(D::kOriginal), "&Original", QRect(14, 12, 176, 20), 0});
  t.controls.push_back({CK::RadioButton, Id(D::kBefore), "&Before processing", QRect(14, 36, 176, 20), 0});
  if (three) {
    t.controls.push_back({CK::RadioButton, Id(D::kAfterLeft), "After &processing", QRect(14, 60, 176, 20), 0});
  } else {
    t.controls.push_back({CK::RadioButton, Id(D::kAfterLeft), "After processing (&left)", QRect(14, 60, 176, 20), 0});
    t.controls.push_back({CK::RadioButton, Id(D::kAfterRight), "After processing (&right)", QRect(14, 84, 176, 20), 0});
  }
  const int y = three ? 92 : 116;
  t.controls.push_back({CK::SkinButton, Id(D::kPlay), "#BMP_PLAY", QRect(14, y, 172, 26), 0});
  t.controls.push_back({CK::SkinButton, Id(D::kAccept), "#@&Accept", QRect(14, y + 34, 84, 26), kCtlDefault});
  t.controls.push_back({CK::SkinButton, Id(D::kReEdit), "#@Re&Edit", QRect(102, y + 34, 84, 26), 0});
  t.controls.push_back(
      {CK::SkinButton, Id(D::kReject), three ? "#@&Reje&ct" : "#@Reje&ct", QRect(58, y + 66, 84, 26), 0});
  return t;
}

// Both layouts are registered at static initialisation, so either template id exists before any
// panel is created.
const DialogTemplateRegistration kTwoAfter(CompareTemplate(false));
const DialogTemplateRegistration kOneAfter(CompareTemplate(true));

}  // namespace

CRestoreCompareDlg::CRestoreCompareDlg(std::function<void(unsigned)> post, int disabledMask, bool threeChoice)
    : post_(std::move(post)), disabledMask_(disabledMask), threeChoice_(threeChoice) {
  // In two-choice mode with kNoAfterLeft (4) set, the panel starts on kAfterRight. In three-choice
  // mode the mask is ignored and kAfterLeft is the start.
  initial_ = (threeChoice_ || !(disabledMask_ & kNoAfterLeft)) ? kAfterLeft : kAfterRight;
}

bool CRestoreCompareDlg::Create(QWidget* parent, QWidget* mainWindow) {
  SetHelpContext(threeChoice_ ? 20036 : 20037);
  if (!CreateModeless(threeChoice_ ? kThreeTemplate : kTemplate, parent, false, true)) return false;
  // With auto-exclusivity left on, Qt would uncheck the other radios by itself; CheckOnly sets all
  // four states instead.
  for (QAbstractButton* button : findChildren<QAbstractButton*>())
    if (button->inherits("QRadioButton")) button->setAutoExclusive(false);
  OnInitDialog();
  // At the main window's left edge, half way down; the window system may place it itself.
  if (mainWindow) {
    const QRect frame = mainWindow->frameGeometry();
    // Example: a frame with top 100 and height 600 and a panel 220 high gives y = 100 + 300 - 110
    // = 290.
    move(frame.left() + 5, frame.top() + frame.height() / 2 - height() / 2);
  }
  // The main window keeps the activation while the panel appears.
  setAttribute(Qt::WA_ShowWithoutActivating);
  show();
  return true;
}

void CRestoreCompareDlg::CheckOnly(unsigned id) {
  // Walks ids 201 to 204; the cast check skips any id that yields no button, such as kAfterRight
  // in the three-choice layout.
  for (unsigned i = kOriginal; i <= kAfterRight; ++i)
    if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(i))) {
      // Qt ignores setChecked on a button that is not checkable, so this comes first.
      b->setCheckable(true);
      b->setChecked(i == id);
    }
}

bool CRestoreCompareDlg::OnInitDialog() {
  CheckOnly(initial_);
  if (!threeChoice_) {
    if (QWidget* w = GetDlgItem(kAfterLeft)) w->setEnabled(!(disabledMask_ & kNoAfterLeft));
    if (QWidget* w = GetDlgItem(kAfterRight)) w->setEnabled(!(disabledMask_ & kNoAfterRight));
  }
  // Accept starts enabled because the initial choice is always one of the "after" radios.
  if (QWidget* accept = GetDlgItem(kAccept)) accept->setEnabled(true);
  return true;
}

void CRestoreCompareDlg::OnCommand(unsigned id) {
  unsigned posted = id;
  switch (id) {
    case kOriginal:
    case kBefore:
    case kAfterLeft:
    case kAfterRight:
      CheckOnly(id);
      // Accept stays enabled only while an "after" state is chosen; Original or Before greys it
      // out.
      if (QWidget* accept = GetDlgItem(kAccept)) accept->setEnabled(id == kAfterLeft || id == kAfterRight);
      break;
    case kPlay: {
      auto* original = qobject_cast<QAbstractButton*>(GetDlgItem(kOriginal));
      // Play posts kPlayOriginal (110) while Original is checked and kPlay (107) otherwise.
      if (original && original->isChecked()) posted = kPlayOriginal;
      break;
    }
    case kAccept:
    case kReEdit:
    case kReject: break;
    default: return;  // Esc and the close box: the panel ends through its three buttons only
  }
  // Focus goes back to the parent before posting, so keys reach it after a click on the panel.
  if (QWidget* main = parentWidget()) main->setFocus();
  // Radio clicks are posted too, not only the ending buttons; a null callback posts nothing.
  if (post_) post_(posted);
}
