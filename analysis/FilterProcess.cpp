#include "analysis/FilterProcess.h"

#include <algorithm>

#include "analysis/Filter.h"
#include "analysis/FilterRunHost.h"
#include "analysis/FilterSingleIO.h"
#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "storage/DetFile.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "storage/WaveFile.h"
#include "toolbox/OutputFiles.h"

namespace {

constexpr unsigned kMsgNotRegistered = 5561;   // "The result %s could not be registered ..."
constexpr unsigned kMsgFormatChanged = 5591;   // a local result in another format

bool SameFormat(const WAVEFILEHEADER& a, const WAVEFILEHEADER& b) {
  return a.channels == b.channels && a.sampleRate == b.sampleRate && a.bitsPerSample == b.bitsPerSample &&
         a.blockAlign == b.blockAlign;
}

// Copies the run's result [offset, offset + count) into the destination at first, and the
// run's detection flags likewise when it carried some. False after a failed copy or a
// result whose format differs from the source's (refused with a message).
bool CopyBack(const std::string& result, const WAVEFILEHEADER& sourceFormat, std::int64_t sourceLength,
              const std::string& destinationPath, std::int64_t offset, std::int64_t first, std::int64_t count,
              bool carriedDetFile) {
  CWaveFile processed;
  processed.SetDeleteOnClose(true);
  if (!processed.Open(result, OF_READ)) return false;
  WAVEFILEHEADER format;
  if (!processed.GetHeader(&format) || !SameFormat(format, sourceFormat)) {
    // Mono, Stereo, Resample or CD format changed the frames; they cannot go back into the
    // source's place.
    ShowErrorId(kMsgFormatChanged);
    return false;
  }
  count = std::min(count, processed.GetLengthFrames() - offset);
  CWaveFile destination;
  if (!destination.Open(destinationPath, OF_READWRITE)) return false;
  if (count > 0 && CopyFileRangeWithFormat(&processed, &destination, offset, count, first) != 0) return false;
  if (!destination.Close()) return false;
  if (!carriedDetFile) return true;

  const std::string runDet = MakeDetFilePath(result);
  const std::string destinationDet = MakeDetFilePath(destinationPath);
  const std::int64_t have = plat::PathExists(destinationDet) ? GetDetFileLength(destinationDet) : -1;
  if (have < 0) {
    if (WriteDetFileZeros(destinationDet, sourceLength, -1) != sourceLength) return false;
  } else if (have < sourceLength) {
    if (WriteDetFileZeros(destinationDet, sourceLength - have, have) != sourceLength - have) return false;
  }
  CDetFile flags;
  flags.SetDeleteOnClose(true);
  if (!flags.Open(runDet, OF_READ)) return false;
  CDetFile target;
  if (!target.Open(destinationDet, OF_READWRITE)) return false;
  const std::int64_t n = std::min(count, flags.GetLength() - offset);
  if (n > 0 && CopyFileRange(&flags, &target, offset, n, first) != 0) return false;
  return target.Close() != 0;
}

}  // namespace

std::int64_t LocalPaddedStart(std::int64_t first, std::int64_t last, std::int64_t length, std::int64_t* end) {
  const std::int64_t before = std::min(kLocalPadding, std::max<std::int64_t>(first, 0));
  const std::int64_t after = std::min(kLocalPadding, std::max<std::int64_t>(length - last, 0));
  const std::int64_t pad = std::min(before, after);
  if (end) *end = last + pad;
  return first - pad;
}

FilterProcessOutcome ProcessFilter(CFilter& filter, const FilterProcessRequest& request, IFilterRunHost* host) {
  FilterProcessOutcome outcome;
  // The outputs as they were, so that a Break removes what the run made of them and
  // nothing else.
  const std::string destinationDet = MakeDetFilePath(request.destinationPath);
  const FileStamp destinationBefore = StampOf(request.destinationPath);
  const FileStamp detBefore = StampOf(destinationDet);
  if (request.rangeMode == 0) {
    outcome.result = filter.Run(request.sourcePath, request.destinationPath, host);
  } else {
    CWaveFile source;
    WAVEFILEHEADER sourceFormat;
    if (!source.Open(request.sourcePath, OF_READ) || !source.GetHeader(&sourceFormat)) {
      outcome.refused = true;
      return outcome;
    }
    if (!PrepareOutputCopy(request.destinationPath, &source)) {
      outcome.refused = true;
      return outcome;
    }
    const std::int64_t length = source.GetLengthFrames();
    std::int64_t first = std::min(request.first, request.last);
    std::int64_t last = std::max(request.first, request.last);
    first = std::clamp<std::int64_t>(first, 0, length);
    last = std::clamp<std::int64_t>(last, first, length);
    std::int64_t end = last;
    const std::int64_t start = LocalPaddedStart(first, last, length, &end);

    CWaveFile input;
    CWaveFile output;
    if (!input.OpenTemp() || !output.OpenTemp() ||
        (end > start && CopyFileRangeWithFormat(&source, &input, start, end - start, 0) != 0) ||
        (end <= start && CopyWaveRange(&source, &input, start, 0, 0) != 0)) {
      input.CloseAndDelete();
      output.CloseAndDelete();
      outcome.refused = true;
      return outcome;
    }
    const std::string inputName = input.GetFileName();
    const std::string outputName = output.GetFileName();
    input.Close();
    output.Close();
    source.Close();

    outcome.result = filter.Run(inputName, outputName, host);
    plat::DeletePath(inputName);
    // A run that did not reach its end, or a filter without a processing step (whose output
    // was never written), has no result to put back: the destination stays the copy of the
    // source, and is registered and opened as such.
    const bool copied = outcome.result != kFilterStepDone || filter.GetRunOrder().empty() ||
                        CopyBack(outputName, sourceFormat, length, request.destinationPath, first - start, first,
                                 last - first, filter.IsCarryingDetFile());
    plat::DeletePath(outputName);
    plat::DeletePath(MakeDetFilePath(outputName));
    if (!copied) {
      outcome.refused = true;
      outcome.result = kFilterStepFailed;
      return outcome;
    }
  }

  // An interrupted run leaves no half-written result behind (a partial detection file of a
  // long source is many megabytes), registers nothing and offers nothing to open.
  outcome.stopped = outcome.result == kFilterStepStopped || (host && host->BreakRequested());
  if (outcome.stopped) {
    if (ChangedSince(destinationBefore, request.destinationPath)) plat::DeletePath(request.destinationPath);
    if (ChangedSince(detBefore, destinationDet)) plat::DeletePath(destinationDet);
    return outcome;
  }
  if (request.registerInTree && !filter.RegisterRun(request.sourcePath, request.destinationPath, request.rangeMode == 0)) {
    ShowError(plat::FormatText(plat::LoadString(kMsgNotRegistered).c_str(),
                               PathForText(request.destinationPath).c_str(),
                               PathForText(request.sourcePath).c_str()));
  }
  // Only what exists is offered for opening: a run that failed before its last step may have
  // written no destination.
  if (plat::PathExists(request.destinationPath)) outcome.results.push_back(request.destinationPath);
  if (filter.IsCarryingDetFile() && plat::PathExists(destinationDet))
    outcome.results.push_back(destinationDet);
  return outcome;
}
