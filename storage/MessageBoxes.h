#pragma once
// The six message boxes every part of both programs uses, the beep, and the event pump
// that keeps the programs responsive during long work. All go through plat::UserServices(),
// which adds the product caption; texts given by id are loaded from the string table at
// the call. Safe to call from any code on the user-interface thread; they hold no state.

#include <string>

// OK box with the stop icon; answers the box's result (IDOK).
int ShowError(const std::string& text);
void ShowErrorId(unsigned stringId);
// ShowErrorId for a write that failed ("Disk full."), shown only when no command watches its
// writes (plat::WriteFailureWatch): a command that does names its output and the cause once.
void ShowWriteFailureId(unsigned stringId);

// OK box with the information icon; answers the box's result (IDOK).
int ShowInfo(const std::string& text);
void ShowInfoId(unsigned stringId);

// Yes/No box with the question icon and the caller's extra style bits (e.g. MB_DEFBUTTON2);
// answers IDYES or IDNO.
int AskYesNo(const std::string& text, unsigned extraStyle = 0);
int AskYesNoId(unsigned stringId, unsigned extraStyle = 0);

// The sound of a message box with the MB_ icon bits of style (plat::MB_ICONEXCLAMATION ...),
// or the simple beep for 0xFFFFFFFF, without a box.
void MessageBeep(unsigned style);

// Handles the pending events of the user-interface thread, at most 1,001 per call.
void PumpMessages();
