#pragma once
// CRestoreEngine: a click engine as its callers see it (the wave-window runs, the DeClick and
// ReTouch dialog, the Filter Builder's DeClick items). A caller constructs an engine, may set
// a progress callback, may scan a detection file, runs it once over named files and deletes
// it. Every run is synchronous on the user-interface thread; the engine creates, writes and
// closes its own files and the caller opens the results.
//
// Run answers one of the kClick codes. Only kClickDone and kClickInterrupted leave a result
// that the caller may register and open; after kClickFailed (a file that could not be opened,
// read, written or closed, or a numerical error) and kClickOutOfMemory the caller must not
// register or reopen the result.

#include <string>

#include "platform/Progress.h"
#include "platform/UserServices.h"
#include "restore/ClickParams.h"
#include "restore/ProgressWindow.h"

inline constexpr int kClickDone = 0;
inline constexpr int kClickInterrupted = -1;  // stopped by the user
inline constexpr int kClickOutOfMemory = 1;
inline constexpr int kClickFailed = 2;

class CRestoreEngine {
 public:
  virtual ~CRestoreEngine() = default;

  // Null names take the defaults "new.wav", "renov.wav" and "detec.res"; a null record the
  // built-in values (DeClick over the whole file, speech mode on).
  virtual int Run(const CClickParams* params, CClickRunStats* stats, const char* source, const char* result,
                  const char* detection) = 0;
  // Flags of a detection file over a range (-1, -1 for the whole file): 1 an alarm run longer
  // than maxAlarm, 2 a marked block longer than 1500, 4 marked blocks too close, 8 no
  // marked block; 0 when the file cannot be opened.
  virtual int ScanDetFile(int first, int last, int maxAlarm, const char* detection) = 0;
  // From now on progress goes to the callback (non-zero stops the run), no dialog is shown
  // and no final report either.
  virtual void SetProgressCallback(plat::ProgressCallback callback) = 0;
  // The file the second output (the unfiltered result, when the record asks for it) is
  // written to, in place of the name derived from the result's: a file the caller created
  // for it beside its target. Empty goes back to the derived name. Set before Run; an engine
  // that writes no second output ignores it.
  virtual void SetSecondOutputName(const std::string& /*path*/) {}
  // The report a whole run shows when it ends, done or stopped by the user, goes into
  // *report instead, for the caller to show once the result has taken its name; null shows
  // it again. Set before Run.
  virtual void HoldReport(std::string* /*report*/) {}
};
