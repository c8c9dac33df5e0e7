/*
 * Fills the eight plot labels. Every entry is first cleared and given its fixed alignment, then
 * the level-axis texts and the time unit are set; entries 4 to 6 stay empty for the dialog to
 * fill.
 */
#include "toolbox/FadePlotLabels.h"

#include <cstddef>
#include <cstdint>

void SetFadePlotLabels(std::array<PLOTLABEL, 8>& labels, int minLevel) {
  const std::uint16_t align[8] = {TA_RIGHT | TA_BOTTOM, TA_RIGHT | TA_BASELINE, TA_RIGHT | TA_BASELINE,
                                  TA_RIGHT | TA_BASELINE, TA_CENTER, TA_CENTER, TA_CENTER, TA_LEFT};
  for (std::size_t i = 0; i < labels.size(); ++i) {
    labels[i].text.clear();
    labels[i].alignment = align[i];
  }
  labels[0].text = QStringLiteral("[dB]");
  labels[1].text = QStringLiteral("0");
  // This is integer division toward zero: a minLevel of -60 shows -30, and -45 shows -22.
  labels[2].text = QString::number(minLevel / 2);
  labels[3].text = QString::number(minLevel);
  labels[7].text = QStringLiteral("[ms]");
}
