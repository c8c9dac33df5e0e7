/*
 * Builds the Resample dialog's control layout, registers it once, and runs the dialog that asks
 * for an output file, an output rate and a filter order. The constructor fills the order list and
 * ties the "Disable filter" check to the list's enabled state. OnInitDialog loads the shared
 * remembered settings into the controls. OnOK checks the rate, writes the rate, order index and
 * no-optimization choice back into those same remembered settings, and leaves the accessors'
 * values. The order the caller reads is derived through OrderFor.
 */
#include "toolbox/ResampleOrderDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <algorithm>
#include <iterator>

#include "storage/MessageBoxes.h"
#include "toolbox/ConvertSettings.h"
#include "toolbox/OutputNameDlgHelpers.h"

namespace {

constexpr unsigned kMsgBadRate = 5338;
// Indexed by the order list's position, so it must keep the same order as the items "4", "6", "8"
// that the constructor adds.
constexpr int kOrders[] = {4, 6, 8};

DialogTemplate ResampleOrderTemplate() {
  DialogTemplate t{CResampleOrderDlg::kTemplateId, "Resample", QSize(360, 226), {}, false};
  auto add = [&](ControlKind kind, unsigned id, const char* text, QRect r, unsigned flags = 0) {
    t.controls.push_back({kind, static_cast<int>(id), text, r, flags});
  };
  add(ControlKind::Label, kNoControlId, "&Output file:", QRect(14, 14, 110, 20));
  add(ControlKind::Edit, CResampleOrderDlg::kOutput, "", QRect(130, 12, 216, 24));
  add(ControlKind::Label, kNoControlId, "Input frequency:", QRect(14, 46, 110, 20));
  add(ControlKind::Label, CResampleOrderDlg::kInputRate, "", QRect(130, 46, 90, 20));
  add(ControlKind::Label, kNoControlId, "Hz", QRect(226, 46, 30, 20));
  add(ControlKind::Label, kNoControlId, "Output &frequency:", QRect(14, 76, 112, 20));
  add(ControlKind::Edit, CResampleOrderDlg::kOutputRate, "", QRect(130, 74, 90, 24));
  add(ControlKind::Label, kNoControlId, "Hz", QRect(226, 76, 30, 20));
  add(ControlKind::Label, kNoControlId, "Filter o&rder:", QRect(14, 108, 110, 20));
  add(ControlKind::ComboBox, CResampleOrderDlg::kOrder, "", QRect(130, 106, 90, 24));
  add(ControlKind::CheckBox, CResampleOrderDlg::kDisableFilter, "&Disable filter", QRect(130, 138, 200, 20));
  add(ControlKind::CheckBox, CResampleOrderDlg::kNoOptimization, "&No optimization", QRect(130, 162, 200, 20));
  add(ControlKind::SkinButton, 1, "#@OK", QRect(86, 192, 86, 28), kCtlDefault);
  add(ControlKind::SkinButton, 2, "#@&Cancel", QRect(188, 192, 86, 28));
  return t;
}

// Built once during static initialization. The constructor names this layout only by kTemplateId.
const DialogTemplateRegistration kTemplate(ResampleOrderTemplate());

}  // namespace

CResampleOrderDlg::CResampleOrderDlg(int inputRate, std::string output, QWidget* parent)
    : CSkinDialog(kTemplateId, parent, true), inputRate_(inputRate), output_(std::move(output)) {
  // The list is filled here, before OnInitDialog selects an entry in it.
  if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kOrder))) combo->addItems({"4", "6", "8"});
  if (auto* disable = qobject_cast<QCheckBox*>(GetDlgItem(kDisableFilter)))
    connect(disable, &QCheckBox::toggled, this, [this] { ShowFilterState(); });
}

// For example, index 1 gives 6, while index -1 or 3 falls back to kOrders[0], which is 4. A
// checked "Disable filter" gives 0 whatever the index.
int CResampleOrderDlg::OrderFor(int index, bool disableFilter) {
  if (disableFilter) return 0;
  return index >= 0 && index < static_cast<int>(std::size(kOrders)) ? kOrders[index] : kOrders[0];
}

bool CResampleOrderDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  const ResampleOrderSettings& remembered = RememberedResampleOrderSettings();
  SetItemText(kOutput, output_);
  SetItemInt(kInputRate, inputRate_);
  SetItemInt(kOutputRate, remembered.rate);
  // A remembered index outside the list, such as one never set, selects the first entry.
  if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kOrder)))
    combo->setCurrentIndex(remembered.orderIndex >= 0 && remembered.orderIndex < combo->count() ? remembered.orderIndex
                                                                                               : 0);
  // The filter starts on with every run; only the no-optimization choice is kept.
  if (auto* check = qobject_cast<QCheckBox*>(GetDlgItem(kNoOptimization)))
    check->setChecked(remembered.noOptimization);
  LinkLabelsToFields(this);
  // Runs after the checks are set so that the list's enabled state matches the "Disable filter"
  // check from the start.
  ShowFilterState();
  return true;
}

// A missing check box counts as unchecked, so the list stays enabled.
void CResampleOrderDlg::ShowFilterState() {
  auto* disable = qobject_cast<QCheckBox*>(GetDlgItem(kDisableFilter));
  if (QWidget* combo = GetDlgItem(kOrder)) combo->setEnabled(!(disable && disable->isChecked()));
}

void CResampleOrderDlg::OnOK() {
  bool invalid = false;
  // Empty or non-numeric text sets invalid. In that case, or for a value outside 1..99999, the
  // dialog stays open with focus on the rate, and nothing is remembered or returned.
  const long rate = GetItemInt(kOutputRate, &invalid);
  if (invalid || rate < 1 || rate > 99999) {
    ShowErrorId(kMsgBadRate);
    if (QWidget* edit = GetDlgItem(kOutputRate)) edit->setFocus();
    return;
  }
  auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kOrder));
  auto* disable = qobject_cast<QCheckBox*>(GetDlgItem(kDisableFilter));
  auto* noOptimization = qobject_cast<QCheckBox*>(GetDlgItem(kNoOptimization));
  ResampleOrderSettings& remembered = RememberedResampleOrderSettings();
  remembered.rate = static_cast<int>(rate);
  // With no selection, currentIndex is -1, which is stored as 0.
  remembered.orderIndex = combo ? std::max(0, combo->currentIndex()) : 0;
  remembered.noOptimization = noOptimization && noOptimization->isChecked();
  output_ = GetItemText(kOutput);
  rate_ = remembered.rate;
  // The index is remembered even when the filter is disabled, so the next opening shows that order
  // again. Only order_ becomes 0.
  order_ = OrderFor(remembered.orderIndex, disable && disable->isChecked());
  EndDialog(IDOK);
}
