/*
 * Builds and registers the Mono tool's template, with its balance scroll-bar class and inversion
 * boxes, and runs the dialog on the audition base. The working settings live in values_. The
 * constructor loads them from the remembered Mono record, and LoadParams and StoreParams move them
 * between records. DoDataExchange moves them between values_ and the controls. OnBalance and
 * ShowBalance keep the bar and its two percentage labels in step. ProcessBlock reads the controls
 * and renders the chosen frames of the source through MakeMono into the result file.
 */
#include "toolbox/MonoDlg.h"

#include <QCheckBox>
#include <QScrollBar>
#include <algorithm>

#include "platform/StringTable.h"
#include "storage/WaveFile.h"
#include "toolbox/ChannelConvert.h"
#include "toolbox/ConvertSettings.h"
#include "ui/AuditionHost.h"

namespace {

// Kept apart from the Mix dialog's class name, so each template gets its own factory.
constexpr char kBarClass[] = "ToolboxBalanceBar";

DialogTemplate MonoTemplate() {
  // The balance bar: a horizontal scroll bar, 0..100, line step 1, page step 10.
  RegisterControlClass(QString::fromLatin1(kBarClass), [](QWidget* parent, const DialogControl&) {
    auto* bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setRange(0, 100);
    bar->setSingleStep(1);
    bar->setPageStep(10);
    return bar;
  });
  DialogTemplate t{CMonoDlg::kTemplateId, "Mono", QSize(380, 0), {}, false};
  t.controls.push_back({ControlKind::GroupBox, kNoControlId, "Balance", QRect(12, 8, 356, 84)});
  t.controls.push_back({ControlKind::Label, kNoControlId, "Left", QRect(24, 28, 40, 18)});
  t.controls.push_back({ControlKind::Label, static_cast<int>(CMonoDlg::kLeftLabelId), "", QRect(64, 28, 50, 18)});
  t.controls.push_back({ControlKind::Label, kNoControlId, "Right", QRect(268, 28, 40, 18), kCtlRight});
  t.controls.push_back(
      {ControlKind::Label, static_cast<int>(CMonoDlg::kRightLabelId), "", QRect(310, 28, 50, 18), kCtlRight});
  t.controls.push_back(
      {ControlKind::Custom, static_cast<int>(CMonoDlg::kBalanceId), "", QRect(24, 48, 332, 16), 0, kBarClass});
  t.controls.push_back({ControlKind::CheckBox, static_cast<int>(CMonoDlg::kInvertLeftId), "I&nvert",
                        QRect(24, 68, 90, 20)});
  t.controls.push_back({ControlKind::CheckBox, static_cast<int>(CMonoDlg::kInvertRightId), "In&vert",
                        QRect(276, 68, 80, 20)});
  // Appends the audition base's shared controls below the balance group.
  AddAuditionControls(t, 104);
  return t;
}

const DialogTemplateRegistration kTemplate(MonoTemplate());

}  // namespace

CMonoDlg::CMonoDlg(IAuditionHost* source) : CAuditionDlg(kTemplateId, source) {
  SetHelpContext(20158);
  // values_ (with the balance clamped) and params_ both start from the remembered settings.
  LoadParams(RememberedMonoSettings());
  params_ = RememberedMonoSettings();
  if (auto* bar = qobject_cast<QScrollBar*>(GetDlgItem(kBalanceId)))
    connect(bar, &QScrollBar::valueChanged, this, [this](int v) { OnBalance(v); });
}

// Answers the remembered record itself, not a copy, so anything written through this pointer
// changes the remembered settings.
CProcessRecord* CMonoDlg::GetSavedSettings() {
  return &RememberedMonoSettings();
}

// The left label shows 100 - balance and the right one shows balance. A balance of 25 reads Left
// 75%, Right 25%.
void CMonoDlg::ShowBalance() {
  SetItemText(kLeftLabelId, plat::FormatText("%d%%", 100 - values_.balance));
  SetItemText(kRightLabelId, plat::FormatText("%d%%", values_.balance));
}

void CMonoDlg::OnBalance(int b) {
  values_.balance = std::clamp(b, 0, 100);
  if (auto* bar = qobject_cast<QScrollBar*>(GetDlgItem(kBalanceId)); bar && bar->value() != values_.balance)
    bar->setValue(values_.balance);
  ShowBalance();
}

// Does nothing when the base exchange fails. When saving, the controls go into values_. When
// loading, values_ goes to the controls.
bool CMonoDlg::DoDataExchange(bool save) {
  if (!CAuditionDlg::DoDataExchange(save)) return false;
  auto* bar = qobject_cast<QScrollBar*>(GetDlgItem(kBalanceId));
  auto* left = qobject_cast<QCheckBox*>(GetDlgItem(kInvertLeftId));
  auto* right = qobject_cast<QCheckBox*>(GetDlgItem(kInvertRightId));
  if (save) {
    if (bar) values_.balance = bar->value();
    if (left) values_.invertLeft = left->isChecked() ? 1 : 0;
    if (right) values_.invertRight = right->isChecked() ? 1 : 0;
    return true;
  }
  if (bar) bar->setValue(values_.balance);
  if (left) left->setChecked(values_.invertLeft != 0);
  if (right) right->setChecked(values_.invertRight != 0);
  // Setting the bar to its current value does not signal OnBalance, so the labels are refreshed
  // here as well.
  ShowBalance();
  return true;
}

void CMonoDlg::LoadParams(const CProcessRecord& record) {
  // The record is cast without a check, so the caller must pass a CMonoRecord.
  values_ = static_cast<const CMonoRecord&>(record).Get();
  // Clamping keeps a remembered value outside 0..100 from reaching the bar.
  values_.balance = std::clamp(values_.balance, 0, 100);
}

void CMonoDlg::StoreParams(CProcessRecord& record) const {
  static_cast<CMonoRecord&>(record).Set(values_);
}

bool CMonoDlg::ProcessBlock(std::int64_t first, std::int64_t last) {
  // UpdateData(true) first pulls the current control values into values_, so the block uses what
  // is on screen.
  if (!UpdateData(true) || !Source()) return false;
  CWaveFile source;
  if (!source.Open(Source()->GetPathName(), OF_READ)) return false;
  // The callback always answers 0, so MakeMono is never asked to stop; a MakeMono answer of 0
  // counts as success.
  return MakeMono(&source, &ResultFile(), values_.balance, values_.invertLeft != 0, values_.invertRight != 0, first,
                  last, [](double) { return 0; }) == 0;
}
