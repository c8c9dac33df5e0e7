/*
 * Builds the de-click page and the two-radio processing-mode page. Each of the three de-click
 * stages has a check box, a level combo, a fine scroll bar and a read-only value edit. A stage's
 * value lies on its seven-point table, with ten scroll positions per table segment. The combo,
 * check and scroll handlers keep the enabled, level, position and value arrays consistent and then
 * redraw every stage through ShowStages. ShowStages sets syncing_ so that control changes made
 * from code do not re-enter those handlers. A stage that is off is stored as value -1 when the
 * sheet is accepted.
 */
#include "analysis/FBPropPageDeClick.h"

#include <QComboBox>
#include <QRadioButton>
#include <QScrollBar>
#include <algorithm>

#include "ui/SpinControl.h"

namespace {

DialogTemplate DeClickTemplate() {
  // The scroll-bar class is registered before the template that places it is built; this template
  // is built during static initialisation.
  RegisterPageScrollBar();
  DialogTemplate t{CFBPropPageDeClick::kTemplateId, "General", QSize(400, 250), {}, false};
  auto add = [&t](ControlKind kind, int id, const char* text, QRect r, unsigned flags = 0,
                  const char* cls = nullptr) {
    t.controls.push_back({kind, id, text, r, flags, cls});
  };
  static const char* const kNames[3] = {"Smoo&thing", "&Postfiltering", "&Outlier detection"};
  add(ControlKind::Label, kNoControlId, "Level", QRect(150, 8, 110, 18));
  add(ControlKind::Label, kNoControlId, "Fine", QRect(268, 8, 60, 18));
  add(ControlKind::Label, kNoControlId, "Value", QRect(336, 8, 56, 18));
  for (int s = 0; s < 3; ++s) {
    const int y = 30 + s * 40;
    add(ControlKind::CheckBox, static_cast<int>(CFBPropPageDeClick::kCheckIds[s]), kNames[s],
        QRect(12, y, 136, 22));
    add(ControlKind::ComboBox, static_cast<int>(CFBPropPageDeClick::kComboIds[s]), "",
        QRect(150, y, 110, 24));
    add(ControlKind::Custom, static_cast<int>(CFBPropPageDeClick::kScrollIds[s]), "",
        QRect(268, y + 4, 62, 16), 0, kPageScrollBarClass);
    add(ControlKind::Edit, static_cast<int>(CFBPropPageDeClick::kValueIds[s]), "", QRect(336, y, 56, 24),
        kCtlReadOnly | kCtlNoTabStop);
  }
  add(ControlKind::Label, kNoControlId, "&Maximum length of detection alarms:", QRect(12, 160, 240, 20));
  add(ControlKind::Edit, static_cast<int>(CFBPropPageDeClick::kMaxAlarmId), "", QRect(256, 158, 56, 24));
  add(ControlKind::Custom, static_cast<int>(CFBPropPageDeClick::kMaxAlarmSpinId), "1,100,60",
      QRect(314, 158, 16, 24), 0, kSpinClassName);
  add(ControlKind::SkinButton, static_cast<int>(CFBPropPageDeClick::kDefaultId), "#@&Default",
      QRect(296, 204, 96, 28));
  return t;
}

DialogTemplate Click2Template() {
  DialogTemplate t{CFBPropPageClick2::kTemplateId, "Processing mode", QSize(400, 250), {}, false};
  t.controls.push_back({ControlKind::GroupBox, kNoControlId, "Mode", QRect(12, 12, 240, 84)});
  t.controls.push_back({ControlKind::RadioButton, static_cast<int>(CFBPropPageClick2::kMusicId), "&Music",
                        QRect(28, 36, 200, 22)});
  t.controls.push_back({ControlKind::RadioButton, static_cast<int>(CFBPropPageClick2::kSpeechId),
                        "Sp&eech and music", QRect(28, 62, 200, 22)});
  return t;
}

const DialogTemplateRegistration kDeClick(DeClickTemplate());
const DialogTemplateRegistration kClick2(Click2Template());

// Each table rises from its first point to its last. The outlier table starts at 3.0, unlike the
// others at 0.
const std::array<float, 7> kSmoothingTable = {0.0f, 0.005f, 0.01f, 0.05f, 0.1f, 0.2f, 0.4f};
const std::array<float, 7> kPostfilteringTable = {0.0f, 0.05f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
const std::array<float, 7> kOutlierTable = {3.0f, 3.1f, 3.3f, 3.5f, 4.0f, 6.0f, 10.0f};

}  // namespace

const std::array<float, 7>& CFBPropPageDeClick::Table(int stage) {
  return stage == kSmoothing       ? kSmoothingTable
         : stage == kPostfiltering ? kPostfilteringTable
                                   : kOutlierTable;
}

// The value is interpolated linearly within the segment pos / 10. For Table(kSmoothing), pos 25
// gives 0.01 + (0.05 - 0.01) × 5 / 10 = 0.03.
float CFBPropPageDeClick::ValueAt(int stage, int pos) {
  const auto& t = Table(stage);
  pos = std::clamp(pos, 0, kMaxPosition);
  const int j = pos / 10;
  const int f = pos % 10;
  // The last position stands on the last point; there is no segment after it.
  if (j >= 6) return t[6];
  return t[static_cast<std::size_t>(j)] +
         (t[static_cast<std::size_t>(j) + 1] - t[static_cast<std::size_t>(j)]) * static_cast<float>(f) /
             10.0f;
}

// This is the inverse of ValueAt. It finds the segment k with t[k] <= v < t[k + 1]. A value at or
// above the last point, or below the first, maps to kMaxPosition, so OnInitPage calls it only for
// values at or above the first point.
int CFBPropPageDeClick::PositionOf(int stage, float v) {
  const auto& t = Table(stage);
  int j = 6;
  for (int k = 0; k < 6; ++k) {
    if (t[static_cast<std::size_t>(k)] <= v && v < t[static_cast<std::size_t>(k) + 1]) {
      j = k;
      break;
    }
  }
  if (j == 6) return kMaxPosition;
  const double lo = t[static_cast<std::size_t>(j)], hi = t[static_cast<std::size_t>(j) + 1];
  // The fraction is truncated, not rounded. Outlier value 3.25 lies in segment 1 (3.1..3.3), 0.15
  // / 0.2 × 10 = 7.5 becomes 7, and the position is 17.
  return j * 10 + static_cast<int>((static_cast<double>(v) - lo) / (hi - lo) * 10.0);
}

int CFBPropPageDeClick::ComboIndexAt(int stage, int pos) {
  // The level changes halfway between table points. Positions 0..14 give 0, 15..24 give 1, and so
  // on up to 4. For pos 25 the smoothing level is 3 and the outlier level 2, both "normal" in
  // their lists. Non-outlier stages never reach index 0 ("off") this way.
  const int i = std::clamp((pos - 5) / 10, 0, 4);
  return stage == kOutlier ? i : i + 1;
}

CFBPropPageDeClick::CFBPropPageDeClick() : CFBPropPage(kTemplateId) {
  static const char* const kLevels[] = {"off", "very small", "small", "normal", "large", "very large"};
  static const char* const kOutlierLevels[] = {"very small", "small", "normal", "large", "very large", "off"};
  for (int s = 0; s < 3; ++s) {
    if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kComboIds[s]))) {
      // The outlier list puts "off" last and the other lists put it first. OnComboChanged relies
      // on this order to map an index to a table point.
      for (const char* item : s == kOutlier ? kOutlierLevels : kLevels)
        combo->addItem(QString::fromLatin1(item));
      // currentIndexChanged also fires for selections made from code, so the handler is skipped
      // while syncing_ is set.
      connect(combo, &QComboBox::currentIndexChanged, this, [this, s](int) {
        if (!syncing_) OnComboChanged(s);
      });
    }
    if (auto* bar = qobject_cast<QScrollBar*>(GetDlgItem(kScrollIds[s]))) {
      bar->setRange(0, kMaxPosition);
      connect(bar, &QScrollBar::valueChanged, this, [this, s](int v) {
        if (!syncing_) OnScroll(s, v);
      });
    }
  }
  if (auto* spin = qobject_cast<CSpinControl*>(GetDlgItem(kMaxAlarmSpinId))) {
    connect(spin, &CSpinControl::vscroll, this, [this, spin](int code) {
      bool invalid = false;
      const long v = GetItemInt(kMaxAlarmId, &invalid);
      // An edit that cannot be read is stepped from kDefaultMaxAlarm, and the result stays within
      // 1..100.
      SetItemInt(kMaxAlarmId, ApplySpinStep(invalid ? kDefaultMaxAlarm : static_cast<int>(v), code, 1, 100));
      spin->Acknowledge(1, 0);
    });
  }
}

void CFBPropPageDeClick::ShowStage(int stage, bool on) {
  // A stage that is off has its fine bar both disabled and hidden.
  if (auto* bar = GetDlgItem(kScrollIds[stage])) {
    bar->setEnabled(on);
    bar->setVisible(on);
  }
}

void CFBPropPageDeClick::PositionToValue(int stage) {
  value[static_cast<std::size_t>(stage)] = ValueAt(stage, position[static_cast<std::size_t>(stage)]);
  level[static_cast<std::size_t>(stage)] = ComboIndexAt(stage, position[static_cast<std::size_t>(stage)]);
}

void CFBPropPageDeClick::OnInitPage() {
  for (int s = 0; s < 3; ++s) {
    const auto i = static_cast<std::size_t>(s);
    // A value below the table's first point, such as the -1 stored for an off stage, means the
    // stage is off.
    if (value[i] >= Table(s)[0]) {
      enabled[i] = 1;
      position[i] = PositionOf(s, value[i]);
      // The value is snapped to its truncated position, so the shown value can differ: outlier
      // 3.25 becomes position 17, shown as 3.24.
      PositionToValue(s);
    } else {
      enabled[i] = 0;
      value[i] = 0.0f;
      level[i] = OffIndex(s);
      position[i] = 0;
    }
  }
  DoDataExchange(false);
}

void CFBPropPageDeClick::ShowStages() {
  // setValue on a bar emits valueChanged. syncing_ stops that signal from calling OnScroll while
  // the controls are being redrawn.
  syncing_ = true;
  for (int s = 0; s < 3; ++s) {
    const auto i = static_cast<std::size_t>(s);
    SetChecked(kCheckIds[s], enabled[i] != 0);
    SetComboIndex(kComboIds[s], level[i]);
    if (auto* bar = qobject_cast<QScrollBar*>(GetDlgItem(kScrollIds[s]))) bar->setValue(position[i]);
    ShowStage(s, enabled[i] != 0);
    SetItemFloat(kValueIds[s], value[i]);
  }
  syncing_ = false;
}

bool CFBPropPageDeClick::DoDataExchange(bool save) {
  if (!save) {
    ShowStages();
    SetItemInt(kMaxAlarmId, maxAlarm);
    return true;
  }
  int alarm = 0;
  // The alarm length is read first; if it fails, none of the stage fields change.
  if (!ReadIntInRange(kMaxAlarmId, 1, 100, alarm)) return false;
  maxAlarm = alarm;
  for (int s = 0; s < 3; ++s) {
    const auto i = static_cast<std::size_t>(s);
    enabled[i] = IsChecked(kCheckIds[s]) ? 1 : 0;
    level[i] = ComboIndex(kComboIds[s]);
    // Only the position is read back here. The value of an enabled stage stays as the handlers
    // last computed it.
    if (auto* bar = qobject_cast<QScrollBar*>(GetDlgItem(kScrollIds[s]))) position[i] = bar->value();
  }
  return true;
}

bool CFBPropPageDeClick::OnSheetOK() {
  if (!DoDataExchange(true)) return false;
  // Off stages leave as -1, which lies below every table's first point, so OnInitPage reads them
  // back as off.
  for (std::size_t i = 0; i < 3; ++i)
    if (!enabled[i]) value[i] = -1.0f;
  return true;
}

void CFBPropPageDeClick::OnScroll(int stage, int pos) {
  // Only the moved stage gets a new position, but every enabled stage recomputes its value and
  // level. Smoothing moved to 34 gives 0.05 + 0.05 × 0.4 = 0.07, at level 3.
  position[static_cast<std::size_t>(stage)] = std::clamp(pos, 0, kMaxPosition);
  for (int s = 0; s < 3; ++s) {
    const auto i = static_cast<std::size_t>(s);
    if (!enabled[i]) continue;
    PositionToValue(s);
  }
  ShowStages();
}

void CFBPropPageDeClick::OnComboChanged(int stage) {
  const auto i = static_cast<std::size_t>(stage);
  const int index = ComboIndex(kComboIds[stage]);
  level[i] = index;
  // No selection (index -1) is treated like choosing "off", and the level is normalised to the off
  // index.
  if (index == OffIndex(stage) || index < 0) {
    enabled[i] = 0;
    value[i] = 0.0f;
    level[i] = OffIndex(stage);
  } else {
    enabled[i] = 1;
    // The bar is put exactly on the chosen point. Smoothing "large" (index 4) gives 0.1 at
    // position 40; outlier "large" (index 3) gives point 4, that is 4.0 at position 40.
    const int point = stage == kOutlier ? index + 1 : index;
    value[i] = Table(stage)[static_cast<std::size_t>(point)];
    position[i] = point * 10;
  }
  ShowStages();
}

void CFBPropPageDeClick::OnCheckClicked(int stage) {
  const bool on = IsChecked(kCheckIds[stage]);
  // Index 2 in the outlier list and index 3 in the others are both "normal".
  const int normal = stage == kOutlier ? 2 : 3;
  syncing_ = true;
  // The combo's own signal is muted here, so OnComboChanged runs exactly once, explicitly, after
  // the selection is set. Checking smoothing gives 0.05 at position 30.
  SetComboIndex(kComboIds[stage], on ? normal : OffIndex(stage));
  syncing_ = false;
  OnComboChanged(stage);
}

void CFBPropPageDeClick::OnDefault() {
  // Only the alarm length changes; the other controls keep what the user set.
  maxAlarm = kDefaultMaxAlarm;
  SetItemInt(kMaxAlarmId, maxAlarm);
}

void CFBPropPageDeClick::OnCommand(unsigned id) {
  // Check box ids and the Default button are handled here; any other id goes to the base page.
  for (int s = 0; s < 3; ++s) {
    if (id == kCheckIds[s]) {
      OnCheckClicked(s);
      return;
    }
  }
  if (id == kDefaultId) {
    OnDefault();
    return;
  }
  CFBPropPage::OnCommand(id);
}

bool CFBPropPageClick2::DoDataExchange(bool save) {
  if (save) {
    // Speech stores 1. On load, any nonzero mode checks the speech radio.
    mode = IsChecked(kSpeechId) ? 1 : 0;
  } else {
    SetChecked(kMusicId, mode == 0);
    SetChecked(kSpeechId, mode != 0);
  }
  return true;
}
