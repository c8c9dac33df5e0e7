#pragma once
// Gives the static texts of a template dialog whose text carries a mnemonic ("&Position:")
// the control that the mnemonic moves to, so that the '&' shows as an underlined letter and
// Alt+letter works. Pairs of (label text, control id).

#include <QLabel>
#include <initializer_list>
#include <utility>

#include "ui/SkinDialog.h"

inline void SetLabelBuddies(CSkinDialog& dialog, std::initializer_list<std::pair<const char*, unsigned>> pairs) {
  for (QLabel* label : dialog.findChildren<QLabel*>()) {
    for (const auto& [text, id] : pairs) {
      if (label->text() != QString::fromUtf8(text)) continue;
      if (QWidget* buddy = dialog.GetDlgItem(id)) label->setBuddy(buddy);
    }
  }
}
