/*
 * Builds and registers the Mix dialog's template, along with a horizontal scroll-bar control class
 * for its balance, and runs that modal dialog over pointers the caller owns. The constructor ties
 * the bar to OnBalance. OnInitDialog fills the file labels, the inversion boxes and the balance
 * from those pointers. OnBalance stores each bar move straight into the caller's balance and
 * updates the two percentage labels. Change (1068) asks for an output name until the caller's
 * check accepts one or the user cancels. OnOK checks the output once more and writes the inversion
 * flags back only when the dialog closes with OK.
 */
#include "toolbox/MixDlg.h"

#include <QCheckBox>
#include <QScrollBar>
#include <algorithm>

#include "platform/StringTable.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "toolbox/OutputNameDlgHelpers.h"

namespace {

// The template's Custom control names this class, so the string here and the one passed to
// RegisterControlClass must stay equal.
constexpr char kBarClass[] = "ToolboxMixBar";

DialogTemplate MixTemplate() {
  // The factory gives the bar the range 0..100 that OnBalance clamps to, so the bar and the stored
  // balance always agree.
  RegisterControlClass(QString::fromLatin1(kBarClass), [](QWidget* parent, const DialogControl&) {
    auto* bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setRange(0, 100);
    bar->setSingleStep(1);
    bar->setPageStep(10);
    return bar;
  });
  DialogTemplate t{CMixDlg::kTemplateId, "Mix", QSize(420, 250), {}, false};
  t.controls.push_back({ControlKind::Label, 1064, "", QRect(12, 12, 396, 18)});
  t.controls.push_back({ControlKind::Label, 1063, "", QRect(12, 34, 396, 18)});
  t.controls.push_back({ControlKind::Label, 1067, "", QRect(12, 62, 300, 18)});
  t.controls.push_back({ControlKind::SkinButton, 1068, "#@&Change", QRect(326, 58, 82, 24)});
  t.controls.push_back({ControlKind::GroupBox, kNoControlId, "Balance", QRect(12, 90, 396, 110)});
  t.controls.push_back({ControlKind::Label, kNoControlId, "File 1", QRect(24, 110, 50, 18)});
  t.controls.push_back({ControlKind::Label, 1311, "", QRect(76, 110, 50, 18)});
  // 1311 shows file 1's share and 1312 file 2's; both are filled only by OnBalance.
  t.controls.push_back({ControlKind::Label, 1312, "", QRect(290, 110, 50, 18), kCtlRight});
  t.controls.push_back({ControlKind::Label, kNoControlId, "File 2", QRect(346, 110, 50, 18), kCtlRight});
  t.controls.push_back({ControlKind::Custom, 1066, "", QRect(24, 132, 372, 16), 0, kBarClass});
  // Five scale marks 83 pixels apart, at x = 24, 107, 190, 273 and 356. The first is left-aligned,
  // the last right-aligned and the middle three centred, so "0%" and "100%" sit at the bar's two
  // ends.
  const char* scale[] = {"0%", "25%", "50%", "75%", "100%"};
  for (int i = 0; i < 5; ++i)
    t.controls.push_back({ControlKind::Label, kNoControlId, scale[i], QRect(24 + i * 83, 150, 40, 16), i == 0 ? 0u : i == 4 ? kCtlRight : kCtlCentre});
  t.controls.push_back({ControlKind::CheckBox, 1069, "&Invert", QRect(24, 172, 90, 20)});
  t.controls.push_back({ControlKind::CheckBox, 1065, "I&nvert", QRect(316, 172, 80, 20)});
  t.controls.push_back({ControlKind::SkinButton, IDOK, "#@&Process", QRect(120, 212, 82, 26), kCtlDefault});
  t.controls.push_back({ControlKind::SkinButton, IDCANCEL, "#@Cancel", QRect(218, 212, 82, 26)});
  return t;
}

// Built once during static initialisation; building it also registers the bar class that the
// Custom control needs.
const DialogTemplateRegistration kTemplate(MixTemplate());

// Loads the format string with that id and puts only the file's name and extension, not its
// folder, into it.
std::string Label(unsigned format, const std::string& path) {
  return plat::FormatText(plat::LoadString(format).c_str(), PathForText(GetFileNameExt(path)).c_str());
}

}  // namespace

// output, balance, invert1 and invert2 are written through, so they must outlive the dialog. The
// bar is looked up here, in the constructor, so that its moves reach OnBalance from the start.
CMixDlg::CMixDlg(QWidget* parent, std::string input1, std::string input2, std::string* output, int* balance,
                 int* invert1, int* invert2, NameCheck check)
    : CSkinDialog(kTemplateId, parent, true), input1_(std::move(input1)), input2_(std::move(input2)),
      output_(output), balance_(balance), invert1_(invert1), invert2_(invert2), check_(std::move(check)) {
  SetHelpContext(20021);
  if (auto* bar = qobject_cast<QScrollBar*>(GetDlgItem(1066)))
    connect(bar, &QScrollBar::valueChanged, this, [this](int v) { OnBalance(v); });
}

bool CMixDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  SetItemText(1064, Label(5123, input1_));
  SetItemText(1063, Label(5124, input2_));
  SetItemText(1067, Label(5116, *output_));
  // Any nonzero stored flag shows as checked.
  if (auto* c = qobject_cast<QCheckBox*>(GetDlgItem(1069))) c->setChecked(*invert1_ != 0);
  if (auto* c = qobject_cast<QCheckBox*>(GetDlgItem(1065))) c->setChecked(*invert2_ != 0);
  // Clamps the caller's balance, moves the bar to it and fills both percentage labels in a single
  // step.
  OnBalance(*balance_);
  return true;
}

// Example: b = 130 stores 100, and the labels read 0% for file 1 and 100% for file 2. b = 30 gives
// 70% and 30%. The bar is set only when it differs, so a move that came from the bar does not set
// it again.
void CMixDlg::OnBalance(int b) {
  *balance_ = std::clamp(b, 0, 100);
  if (auto* bar = qobject_cast<QScrollBar*>(GetDlgItem(1066)); bar && bar->value() != *balance_)
    bar->setValue(*balance_);
  SetItemText(1312, plat::FormatText("%d%%", *balance_));
  SetItemText(1311, plat::FormatText("%d%%", 100 - *balance_));
}

void CMixDlg::OnCommand(unsigned id) {
  // Every id other than Change goes to the base dialog.
  if (id != 1068) return CSkinDialog::OnCommand(id);
  for (;;) {
    // Each pass proposes the current accepted output. Cancel leaves the loop with the output
    // unchanged. A nonzero answer from the check reopens the Save dialog.
    std::string chosen = *output_;
    if (!ChooseOutputFile(this, 1067, plat::LoadString(5041).c_str(), &chosen, false, false)) break;
    if (!check_ || check_(input1_, input2_, chosen) == 0) {
      *output_ = chosen;
      break;
    }
  }
  // ChooseOutputFile has already put a rejected name into label 1067, so the label is reset here
  // to the output that was accepted.
  SetItemText(1067, Label(5116, *output_));
}

void CMixDlg::OnOK() {
  // A nonzero answer from the check keeps the dialog open, and the output is compared with the
  // inputs as plain strings.
  if (check_ && check_(input1_, input2_, *output_) != 0) return;
  if (input1_ == *output_) return ShowErrorId(5125);
  if (input2_ == *output_) return ShowErrorId(5126);
  // The inversion flags reach the caller only here, once every check has passed.
  if (auto* c = qobject_cast<QCheckBox*>(GetDlgItem(1069))) *invert1_ = c->isChecked() ? 1 : 0;
  if (auto* c = qobject_cast<QCheckBox*>(GetDlgItem(1065))) *invert2_ = c->isChecked() ? 1 : 0;
  EndDialog(IDOK);
}
