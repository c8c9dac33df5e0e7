/*
 * Adds, fills, shows and reads the rate rows that the rate dialogs share: a combo of kRateTable's
 * rates plus "Other", an edit and "Hz" label for Other, and an optional quality combo.
 * InitRateControls must run before ShowRate, because ShowRate depends on the combo's items and on
 * the visibility handler wired there. ReadRate and ReadOrder turn the controls back into a rate in
 * Hz and a filter order.
 */
#include "toolbox/RateChoice.h"

#include <QComboBox>
#include <QLineEdit>
#include <algorithm>
#include <iterator>

#include "storage/MessageBoxes.h"

void AddRateControls(DialogTemplate& t, int y, bool withQuality) {
  auto& c = t.controls;
  // Rows sit at y, y + 30 and y + 60. The Other edit and its "Hz" label follow the combo on the
  // same row.
  c.push_back({ControlKind::Label, kNoControlId, "Source rate:", QRect(12, y + 2, 90, 20)});
  c.push_back({ControlKind::Label, 1168, "", QRect(106, y + 2, 90, 20)});
  c.push_back({ControlKind::Label, kNoControlId, "&New rate:", QRect(12, y + 32, 90, 20)});
  c.push_back({ControlKind::ComboBox, 1182, "", QRect(106, y + 30, 110, 24)});
  c.push_back({ControlKind::Edit, 1176, "", QRect(226, y + 30, 70, 24)});
  c.push_back({ControlKind::Label, 1183, "Hz", QRect(300, y + 32, 24, 20)});
  if (withQuality) {
    c.push_back({ControlKind::Label, kNoControlId, "&Quality:", QRect(12, y + 62, 90, 20)});
    c.push_back({ControlKind::ComboBox, 1107, "", QRect(106, y + 60, 110, 24)});
  }
}

void InitRateControls(CSkinDialog& dialog) {
  if (auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(1182))) {
    for (int r : kRateTable) combo->addItem(QStringLiteral("%1 Hz").arg(r));
    // "Other" takes index 8, equal to the table's size, which is the index both the handler and
    // ReadRate test against.
    combo->addItem(QStringLiteral("Other"));
    // The handler holds the dialog by reference, and the connection is bound to the dialog's
    // lifetime. Choosing Other shows the edit, focuses it and selects its text.
    QObject::connect(combo, &QComboBox::currentIndexChanged, &dialog, [&dialog](int index) {
      const bool other = index == static_cast<int>(std::size(kRateTable));
      for (unsigned id : {1176u, 1183u})
        if (QWidget* w = dialog.GetDlgItem(id)) w->setVisible(other);
      if (auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(1176)); edit && other) {
        edit->setFocus();
        edit->selectAll();
      }
    });
  }
  if (auto* quality = qobject_cast<QComboBox*>(dialog.GetDlgItem(1107))) {
    quality->addItem(QStringLiteral("Very good"));
    quality->addItem(QStringLiteral("Good"));
  }
}

// Example: 22050 gives index 3; the edit gets 44100 and stays hidden. 12000 is not in the table,
// so it gives index 8 (Other) and the edit shows 12000.
void ShowRate(CSkinDialog& dialog, int rate, int order) {
  const auto* at = std::find(std::begin(kRateTable), std::end(kRateTable), rate);
  const int index = static_cast<int>(at - std::begin(kRateTable));
  // Outside Other, the edit is preset to 44100, so switching to Other later starts from that rate.
  dialog.SetItemInt(1176, at == std::end(kRateTable) ? rate : 44100);
  if (auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(1182))) {
    // Passing through -1 makes the index-change handler run even when the index is already the
    // target, so the edit's visibility is refreshed.
    combo->setCurrentIndex(-1);
    combo->setCurrentIndex(index);
  }
  // Order 4 shows "Good"; any other order shows "Very good".
  if (auto* quality = qobject_cast<QComboBox*>(dialog.GetDlgItem(1107))) quality->setCurrentIndex(order == 4 ? 1 : 0);
}

int ReadRate(CSkinDialog& dialog) {
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(1182));
  // Without a combo the index 6 is used, which is 44100. An index of -1, meaning nothing chosen,
  // falls through to the edit as Other does.
  const int index = combo ? combo->currentIndex() : 6;
  if (index >= 0 && index < static_cast<int>(std::size(kRateTable))) return kRateTable[index];
  bool invalid = false;
  const long r = dialog.GetItemInt(1176, &invalid);
  // A non-numeric edit or a value outside 1..99999 shows message 5338 and answers 0.
  if (invalid || r < 1 || r > 99999) {
    ShowErrorId(5338);
    return 0;
  }
  return static_cast<int>(r);
}

int ReadOrder(const CSkinDialog& dialog) {
  auto* quality = qobject_cast<QComboBox*>(dialog.GetDlgItem(1107));
  // "Good" gives 4; "Very good", no selection or no combo gives 8.
  return quality && quality->currentIndex() == 1 ? 4 : 8;
}
