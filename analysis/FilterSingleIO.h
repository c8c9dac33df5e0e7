#pragma once
// CFilterSingleIO: the base of the processing items, one input soundfile and one output.
// Process runs the item's engine from the open source into the open destination and
// answers one of three results, whatever the engine's own codes mean.

#include <functional>
#include <string>

#include "analysis/FilterItem.h"
#include "platform/Progress.h"

class CDetFile;
class CWaveFile;
class IFilterRunHost;

// Results of Process, RunItem and Run.
inline constexpr int kFilterStepDone = 0;
inline constexpr int kFilterStepStopped = 1;  // the user pressed Break
inline constexpr int kFilterStepFailed = -1;  // an engine or file error (the engine showed it)

class CFilterSingleIO : public CFilterItem {
 public:
  bool IsSingleIO() const override { return true; }
  int GetContextMenuId() const override { return kMenuItemProperties; }
  // source: open for reading; destination: open and empty (a new temporary soundfile or a
  // created one). Answers kFilterStepDone, kFilterStepStopped or kFilterStepFailed.
  virtual int Process(CWaveFile* source, CWaveFile* destination, IFilterRunHost* host);

  // Rewrites the detection file at path through convert (input open for reading, output a
  // new detection file beside it): the new file takes the old one's name only when convert
  // answered 0, so a failure leaves the old flags whole. Answers convert's result, -1 when
  // a file could not be opened or renamed.
  static int ReplaceDetFile(const std::string& path, const std::function<int(CDetFile*, CDetFile*)>& convert);

 protected:
  // The progress callback every engine of a step gets: reports to the host and answers its
  // Break.
  static plat::ProgressCallback Callback(IFilterRunHost* host);
  // The destination becomes an empty soundfile with the source's header.
  static bool CopyHeader(CWaveFile* source, CWaveFile* destination);
};
