/*
 * One function-static colour set shared process-wide; resetting reassigns the defaults.
 */
#include "ui/ControlColors.h"

ControlColors& SharedControlColors() {
  static ControlColors colors;
  return colors;
}

void ResetControlColors() {
  SharedControlColors() = ControlColors{};
}
