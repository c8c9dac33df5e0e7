#pragma once
// Presses Abort in a restoration run's progress window once its bar has gone a third of the
// way, from a timer, as a user would while the run goes on.

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include "ui/ProgressDlg.h"
#include "ui/SaverProgressDlg.h"

namespace shell_test {

class AbortWhenProgressShows {
 public:
  AbortWhenProgressShows() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = dynamic_cast<CSaverProgressDlg*>(w);
        if (!dialog || dialog->Percent() < 30 || dialog->AbortFlag()) continue;
        if (auto* button = qobject_cast<QAbstractButton*>(dialog->GetDlgItem(CProgressDlg::kAbortId))) {
          button->click();
          ++pressed;
        }
      }
    });
    timer_.start(0);
  }
  int pressed = 0;

 private:
  QTimer timer_;
};

}  // namespace shell_test
