#pragma once
// CNoiseRunParams: the description of one DeNoise or DeHiss run of CNoiseEngine, filled by
// the caller (the DeNoise and DeHiss dialogs and their test runs, the Filter Builder's items)
// before it constructs the engine; the engine writes the "out" fields back. A local object of
// the caller that must outlive the engine.

#include <string>

#include "platform/Progress.h"
#include "restore/ProgressWindow.h"

class CWaveFile;
class IWaveWindow;

class CNoiseRunParams {
 public:
  CNoiseRunParams() = default;
  ~CNoiseRunParams() = default;

  // The source wave window, or null (Filter Builder). Its soundfile is the source when
  // sourceFile is null; when given, a whole-file run shows its report.
  IWaveWindow* parentWindow = nullptr;
  // Where the progress window appears (its factory); unused with a progress callback.
  ProgressWindowFactory progressParent;
  CWaveFile* sourceFile = nullptr;  // the soundfile to process; null: the parent window's
  // When set, progress goes here instead of a progress window; non-zero stops the run.
  plat::ProgressCallback progressCallback;
  std::string resultName;      // the result soundfile (not used by a test run)
  std::string tempResultName;  // out: the temporary result of a test run
  int testRun = 0;             // the result is a new temporary soundfile
  int tempResultCreated = 0;   // out: 1 when the temporary result exists
  int keepResultOpen = 0;      // a non-test run leaves its result open at its end
  int resultLength = 0;        // out: length of a test run's result [frames]
  // A whole-file run's result is a file the caller reserved (created empty, beside the name
  // it is to take): the engine writes it, and when the run fails leaves its removal to the
  // caller, who made it.
  int resultReserved = 0;
  // A whole-file run that shows its report (see parentWindow) leaves it in report instead,
  // for the caller to show once the result has taken its name.
  int holdReport = 0;
  std::string report;  // out: the report held
  // 0: the whole file, the result is created. 1 (Window) or 2 (Block): the result already
  // is a copy of the source and only the range is rewritten. For a test run the mode only
  // decides whether the output may join the material before the range.
  int rangeMode = 0;
  int first = 0;  // the range [frames]; last inclusive, at or beyond the end: up to the end
  int last = 0;
  int smoothingIndex = 0;     // 0..5: 5, 9, 15, 21, 27, 33 frames
  int frameSizeIndex = 0;     // 0..4: 128 .. 2048 samples
  int overlapIndex = 0;       // 0..4: m/8, 3m/16, m/4, 3m/8, m/2
  int carvingIndex = 0;       // 0..5: 1, cos^1/4, cos^1/2, cos, cos^2, cos^4
  int hissShapeIndex = 0;     // always 0: the flat hiss level
  int deNoise = 0;            // 1 DeNoise, 0 DeHiss
  float weightOrGain = 0.0f;  // DeNoise weight or DeHiss gain
  int presetIndex = 0;        // the dialog's preset; carried for the caller, not read
};
