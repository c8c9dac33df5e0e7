#pragma once
// Burnlet's "Write to CD" command (32772): checks the playlist (at most 99 tracks, each at
// least 4 seconds, CD format or converted through "Check CD Format"), finds the recorders on
// the bus, runs "Write to CD" and writes an audio disc with the chosen recorder, speed and
// Simulate, with a progress window whose Abort stops the writing. Failures are shown as Read
// track shows them; the devices of the scan are deleted at the end.

#include <functional>

class QWidget;
class CBurnletDoc;
class CCheckCdFormatDlg;
class CWriteCdDlg;

enum class WriteCdResult { kDone, kCancelled, kRefused, kNoRecorder, kFailed, kAborted };

// Replaceable for tests: how each dialog is run (answers its DoModal result).
struct WriteCdHooks {
  std::function<int(CCheckCdFormatDlg&)> runCheckFormat;
  std::function<int(CWriteCdDlg&)> runWriteCd;
};
WriteCdHooks& WriteCdCommandHooks();
// For tests: forgets the folder chosen with Change in "Check CD Format", which the command
// otherwise offers again for the rest of the run, so that each test starts as the program does.
void ForgetChosenConversionFolder();

WriteCdResult RunWriteCdCommand(QWidget* mainWindow, const CBurnletDoc& doc);
