/*
 * Thin wrappers that show message boxes, beep and pump events through plat::UserServices(),
 * loading texts by string id where one is given; none keeps state.
 */
#include "storage/MessageBoxes.h"

#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "platform/WriteFailureWatch.h"

namespace {

// Caps one PumpMessages call so a flood of events cannot hold the caller indefinitely.
constexpr int kMaxPumpedEvents = 1001;

}  // namespace

int ShowError(const std::string& text) {
  return plat::UserServices().MessageBox(text, plat::MB_OK | plat::MB_ICONSTOP);
}

void ShowErrorId(unsigned stringId) {
  ShowError(plat::LoadString(stringId));
}

void ShowWriteFailureId(unsigned stringId) {
  // Shows nothing when a watching command reports write failures itself, so the user never sees
  // the failure twice.
  if (!plat::WriteFailuresSaidByCaller()) ShowErrorId(stringId);
}

int ShowInfo(const std::string& text) {
  return plat::UserServices().MessageBox(text, plat::MB_OK | plat::MB_ICONINFORMATION);
}

void ShowInfoId(unsigned stringId) {
  ShowInfo(plat::LoadString(stringId));
}

int AskYesNo(const std::string& text, unsigned extraStyle) {
  return plat::UserServices().MessageBox(text, plat::MB_YESNO | plat::MB_ICONQUESTION | extraStyle);
}

int AskYesNoId(unsigned stringId, unsigned extraStyle) {
  return AskYesNo(plat::LoadString(stringId), extraStyle);
}

void MessageBeep(unsigned style) {
  plat::UserServices().Beep(style);
}

void PumpMessages() {
  plat::UserServices().PumpEvents(kMaxPumpedEvents);
}
