#pragma once
// CPatternChannelDlg: the question Find Pattern asks before it takes a pattern from a
// stereo soundfile (template 294): Left answers IDYES, Right IDNO, Cancel IDCANCEL.
// User-interface thread only.

#include "ui/SkinDialog.h"

class CPatternChannelDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplate = 294;
  explicit CPatternChannelDlg(QWidget* parent);
};
