#include "analysis/FilterProcess.h"

#include <algorithm>
#include <functional>

#include "analysis/Filter.h"
#include "analysis/FilterItem.h"
#include "analysis/FilterRunHost.h"
#include "analysis/FilterSingleIO.h"
#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "platform/WriteFailureWatch.h"
#include "storage/CompanionFile.h"
#include "storage/DetFile.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "storage/WaveFile.h"
#include "toolbox/OutputFiles.h"

namespace {

constexpr unsigned kMsgOutputIsInput = 5053;  // "The name of the output file must be different ..."
constexpr unsigned kMsgNotRegistered = 5561;  // "The result %s could not be registered ..."
constexpr unsigned kMsgFormatChanged = 5591;  // a local result in another format
constexpr unsigned kMsgNotReplaced = 5891;    // "The result could not replace %s; ..."
constexpr unsigned kMsgOldFlagsKept = 5892;   // "... detection file %s could not be removed ..."
constexpr unsigned kMsgWrittenInPart = 5889;  // "%s was not changed in full: %s. ..."
constexpr unsigned kMsgStepNotWrittenKept = 5925;  // "The run failed at %s: %s. %s was not written; ..."
constexpr unsigned kMsgStepNotWrittenNone = 5926;  // "... no file was made under that name."

bool SameFormat(const WAVEFILEHEADER& a, const WAVEFILEHEADER& b) {
  return a.channels == b.channels && a.sampleRate == b.sampleRate && a.bitsPerSample == b.bitsPerSample &&
         a.blockAlign == b.blockAlign;
}

// A new file a run writes beside one of its targets (CreateFileBeside), which takes the
// target's place only after a run that ended done; removed when it goes unless it did.
class FileBeside {
 public:
  FileBeside() = default;
  ~FileBeside() {
    if (!path_.empty()) plat::DeletePath(path_);
  }
  FileBeside(const FileBeside&) = delete;
  FileBeside& operator=(const FileBeside&) = delete;

  // False when it could not be created (reported).
  bool Make(const std::string& target, const char* extension) {
    path_ = CreateFileBeside(target, extension);
    return !path_.empty();
  }
  bool Made() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }
  // Renames it over target. When that fails the user is told that target was left as it was.
  bool Replace(const std::string& target) {
    if (ReplaceWithNewFile(path_, target) != 0) {
      ShowError(plat::FormatText(plat::LoadString(kMsgNotReplaced).c_str(), PathForText(target).c_str()));
      return false;
    }
    path_.clear();
    return true;
  }

 private:
  std::string path_;
};

// A write that failed or stopped short: the file it went to and its errno (0: none).
struct FailedWrite {
  std::string file;
  int error = 0;
};

// Runs copy, which writes a file beside target, and says once, naming target and the cause,
// when a write in it failed or stopped short (the copy's own message stays unsaid). Answers
// whether the copy was made whole.
bool CopyBesideTarget(const std::string& target, const std::function<bool()>& copy) {
  bool copied;
  int error;
  {
    plat::WriteFailureWatch watch;
    copied = copy();
    error = watch.Error();
  }
  if (error != 0) SayOutputNotWritten(target, WriteFailureCause(error), plat::PathExists(target));
  return copied && error == 0;
}

// The run's writes watched for the host that started it: the step that was running when the
// first write failed or stopped short (a full disk, a quota, the file-size limit) is
// remembered, and from then on every progress report answers stop, so that an engine that
// went on after such a write ends the run. While it lives the steps' engines and files leave
// the message about a failed write to the run (RunWatched).
class WatchedRun final : public IFilterRunHost {
 public:
  explicit WatchedRun(IFilterRunHost* host) : host_(host) {}
  int ShowRunningItem(const CFilterItem& item, int index) override {
    if (!watch_.Failed()) step_ = item.Name();
    return host_ ? host_->ShowRunningItem(item, index) : 0;
  }
  int Progress(double fraction) override {
    if (watch_.Failed()) return 1;
    return host_ ? host_->Progress(fraction) : 0;
  }
  bool BreakRequested() const override { return host_ && host_->BreakRequested(); }

  // The errno of the first write that failed; 0 when none did.
  int Error() const { return watch_.Error(); }
  // The step that wrote it; empty when it came before the first step.
  const std::string& Step() const { return step_; }

 private:
  IFilterRunHost* host_;
  plat::WriteFailureWatch watch_;
  std::string step_;
};

// Runs filter from source into output (with detection flags into detFile) under a watch of
// its writes. A write that failed or stopped short fails the run, whatever its steps
// answered (a step stopped after it was stopped by the watch, not by the user), and is said
// once: the step, the cause, and that destination, the result the user chose, was not
// written and is as it was. outcome.result takes the run's answer; outcome.refused tells that
// the failure was said.
void RunWatched(CFilter& filter, const std::string& source, const std::string& output,
                const std::string& detFile, const std::string& destination, IFilterRunHost* host,
                FilterProcessOutcome& outcome) {
  WatchedRun run(host);
  outcome.result = filter.Run(source, output, detFile, &run);
  if (run.Error() == 0) return;
  outcome.result = kFilterStepFailed;
  outcome.refused = true;
  const std::string cause = WriteFailureCause(run.Error());
  const bool kept = plat::PathExists(destination);
  if (run.Step().empty()) {
    SayOutputNotWritten(destination, cause, kept);
    return;
  }
  ShowError(plat::FormatText(plat::LoadString(kept ? kMsgStepNotWrittenKept : kMsgStepNotWrittenNone).c_str(),
                             run.Step().c_str(), cause.c_str(), PathForText(destination).c_str()));
}

// True when a step that writes detection flags (DeClick) ran.
bool RanAFlagWritingStep(const CFilter& filter) {
  for (std::uint16_t index : filter.GetRunOrder()) {
    if (index < filter.GetItemCount() && filter.GetItem(index)->CreatesDetFile()) return true;
  }
  return false;
}

// Copies the run's result [offset, offset + count) into the soundfile target at first, and
// the run's detection flags likewise into targetDet when it carried some. The detection
// files are opened first: one that cannot be written (a named pipe under its name, a file
// this user may only read) refuses the copy, said once by the file class, while target and
// targetDet are both as they were; a missing targetDet is made (zeros), and goes again when
// the soundfile then takes nothing. False after a failed copy or a result whose format
// differs from the source's (refused with a message). A write into target or targetDet that
// failed or stopped short is noted in writeFailure (the file and the errno).
bool CopyBack(const std::string& result, const WAVEFILEHEADER& sourceFormat, std::int64_t sourceLength,
              const std::string& target, const std::string& targetDet, std::int64_t offset,
              std::int64_t first, std::int64_t count, bool carriedDetFile, FailedWrite& writeFailure) {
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
  CDetFile flags;
  CDetFile out;
  if (carriedDetFile) {
    flags.SetDeleteOnClose(true);
    if (!flags.Open(MakeDetFilePath(result), OF_READ)) return false;
    const bool made = !plat::PathExists(targetDet);
    if (!out.Open(targetDet, made ? OF_CREATE | OF_READWRITE : OF_READWRITE)) return false;
    out.SetDeleteOnClose(made);
  }
  {
    plat::WriteFailureWatch watch;
    CWaveFile destination;
    const bool written = destination.Open(target, OF_READWRITE) &&
                         (count <= 0 || CopyFileRangeWithFormat(&processed, &destination, offset, count, first) == 0) &&
                         destination.Close();
    if (watch.Failed()) writeFailure = {target, watch.Error()};
    if (!written) return false;
  }
  if (!carriedDetFile) return true;
  // The detection file is the target's from here on, also when it was made for it.
  out.SetDeleteOnClose(false);
  plat::WriteFailureWatch watch;
  // A detection file shorter than the source gets zero flags up to its length.
  const std::int64_t have = out.GetLength();
  bool written = have >= sourceLength ||
                 (out.Seek(have, 0) == have && out.WriteZeros(sourceLength - have) == sourceLength - have);
  const std::int64_t n = std::min(count, flags.GetLength() - offset);
  written = written && (n <= 0 || CopyFileRange(&flags, &out, offset, n, first) == 0) && out.Close() != 0;
  if (watch.Failed()) writeFailure = {targetDet, watch.Error()};
  return written;
}

// The whole file: the run writes its result and its detection file into new files beside
// the destination and its detection file, which take their places only after a run whose
// every step answered done. The destination's detection file is then replaced by the run's
// flags, removed when a DeClick step ran but a later step discarded its flags, and left
// alone when no DeClick step ran; a filter without a processing step replaces nothing.
// False when the run did not end done or its result could not be put in place: the
// destination and its detection file are then as they were.
bool ProcessWhole(CFilter& filter, const FilterProcessRequest& request, const std::string& destinationDet,
                  IFilterRunHost* host, FilterProcessOutcome& outcome) {
  FileBeside result;
  FileBeside flags;
  if (!result.Make(request.destinationPath, "wav") || !flags.Make(destinationDet, "det")) {
    outcome.refused = true;
    return false;
  }
  RunWatched(filter, request.sourcePath, result.Path(), flags.Path(), request.destinationPath, host, outcome);
  if (outcome.result != kFilterStepDone) return false;
  if (filter.GetRunOrder().empty()) return true;
  if (!result.Replace(request.destinationPath)) {
    outcome.result = kFilterStepFailed;
    outcome.refused = true;
    return false;
  }
  if (filter.IsCarryingDetFile()) {
    // Reported when it fails; the result stands, with the old flags beside it.
    flags.Replace(destinationDet);
  } else if (RanAFlagWritingStep(filter) && plat::PathExists(destinationDet) &&
             !plat::DeletePath(destinationDet)) {
    // The result stands; the flags beside it are the old result's, and the user is told so.
    ShowError(plat::FormatText(plat::LoadString(kMsgOldFlagsKept).c_str(), PathForText(destinationDet).c_str()));
  }
  return true;
}

// A local range padded on both sides, copied back into the destination after a done run. A
// destination that PrepareOutputCopy would keep (IsKeptOutputCopy) takes the range in place,
// and so does its detection file; otherwise the full copy of the source is made beside it,
// the run's flags go into a copy of the destination's detection file made beside that, and
// the two replace the destination and its detection file, in that order, only after a done
// run. False when the run did not end done or nothing could be put back: the destination and
// its detection file are then as they were.
bool ProcessRange(CFilter& filter, const FilterProcessRequest& request, const std::string& destinationDet,
                  IFilterRunHost* host, FilterProcessOutcome& outcome) {
  CWaveFile source;
  WAVEFILEHEADER sourceFormat;
  if (!source.Open(request.sourcePath, OF_READ) || !source.GetHeader(&sourceFormat)) {
    outcome.refused = true;
    return false;
  }
  FileBeside copy;
  std::string target = request.destinationPath;
  if (!IsKeptOutputCopy(request.destinationPath, sourceFormat)) {
    if (!copy.Make(request.destinationPath, "wav") ||
        !CopyBesideTarget(request.destinationPath, [&request, &copy] {
          return CopyFileWithProgress(request.sourcePath, copy.Path()) == 0;
        })) {
      outcome.refused = true;
      return false;
    }
    target = copy.Path();
  }
  const std::int64_t length = source.GetLengthFrames();
  std::int64_t first = std::min(request.first, request.last);
  std::int64_t last = std::max(request.first, request.last);
  first = std::clamp<std::int64_t>(first, 0, length);
  last = std::clamp<std::int64_t>(last, first, length);
  std::int64_t end = last;
  const std::int64_t start = LocalPaddedStart(first, last, length, &end);

  // The padded range is copied into a scratch file of the temporary folder, which the run
  // reads. A write that failed or stopped short there is said once, naming the destination
  // and the cause; nothing was written to the destination.
  CWaveFile input;
  CWaveFile output;
  bool scratchMade;
  int scratchError;
  {
    plat::WriteFailureWatch watch;
    scratchMade = input.OpenTemp() && output.OpenTemp() &&
                  (end > start ? CopyFileRangeWithFormat(&source, &input, start, end - start, 0) == 0
                               : CopyWaveRange(&source, &input, start, 0, 0) == 0);
    scratchError = watch.Error();
  }
  if (!scratchMade || scratchError != 0) {
    input.CloseAndDelete();
    output.CloseAndDelete();
    if (scratchError != 0)
      SayOutputNotWritten(request.destinationPath, WriteFailureCause(scratchError),
                          plat::PathExists(request.destinationPath));
    outcome.refused = true;
    return false;
  }
  const std::string inputName = input.GetFileName();
  const std::string outputName = output.GetFileName();
  input.Close();
  output.Close();
  source.Close();

  RunWatched(filter, inputName, outputName, MakeDetFilePath(outputName), request.destinationPath, host,
             outcome);
  plat::DeletePath(inputName);
  // A run that did not reach its end has no result to put back; a filter without a
  // processing step (whose output was never written) puts nothing back, and the destination
  // is the copy of the source, registered and opened as such.
  const bool putBack = outcome.result == kFilterStepDone && !filter.GetRunOrder().empty();
  FileBeside flagsCopy;
  std::string targetDet = destinationDet;
  bool copied = true;
  if (putBack && copy.Made() && filter.IsCarryingDetFile()) {
    // The destination's flags outside the range stay; a missing detection file gives zeros.
    // A failed write names the destination: neither it nor its detection file is replaced.
    copied = flagsCopy.Make(destinationDet, "det") &&
             CopyBesideTarget(request.destinationPath, [&destinationDet, &flagsCopy, length] {
               return plat::PathExists(destinationDet)
                          ? CopyFileWithProgress(destinationDet, flagsCopy.Path()) == 0
                          : WriteDetFileZeros(flagsCopy.Path(), length, -1) == length;
             });
    targetDet = flagsCopy.Path();
  }
  FailedWrite failed;
  copied = copied && (!putBack || CopyBack(outputName, sourceFormat, length, target, targetDet, first - start,
                                           first, last - first, filter.IsCarryingDetFile(), failed));
  plat::DeletePath(outputName);
  plat::DeletePath(MakeDetFilePath(outputName));
  // A write that failed on the way is said once, naming the file the user knows and the
  // cause. Copied back in place into a kept destination, the range may now hold part of the
  // result: windows that show the destination or its detection file read them again. Copied
  // into the copies beside them, the destination and its detection file are as they were.
  if (failed.error != 0 && !copy.Made()) {
    ShowError(plat::FormatText(plat::LoadString(kMsgWrittenInPart).c_str(), PathForText(failed.file).c_str(),
                               WriteFailureCause(failed.error).c_str()));
    outcome.writtenInPart = {request.destinationPath, destinationDet};
  } else if (failed.error != 0) {
    const std::string& named = failed.file == target ? request.destinationPath : destinationDet;
    SayOutputNotWritten(named, WriteFailureCause(failed.error), plat::PathExists(named));
  }
  if (!copied) {
    outcome.refused = true;
    outcome.result = kFilterStepFailed;
    return false;
  }
  if (outcome.result != kFilterStepDone) return false;
  if (copy.Made() && !copy.Replace(request.destinationPath)) {
    outcome.refused = true;
    outcome.result = kFilterStepFailed;
    return false;
  }
  // Reported when it fails; the result stands, with the old flags beside it.
  if (flagsCopy.Made()) flagsCopy.Replace(destinationDet);
  return true;
}

}  // namespace

std::int64_t LocalPaddedStart(std::int64_t first, std::int64_t last, std::int64_t length, std::int64_t* end) {
  const std::int64_t before = std::min(kLocalPadding, std::max<std::int64_t>(first, 0));
  const std::int64_t after = std::min(kLocalPadding, std::max<std::int64_t>(length - last, 0));
  const std::int64_t pad = std::min(before, after);
  if (end) *end = last + pad;
  return first - pad;
}

FilterProcessOutcome ProcessFilter(CFilter& filter, const FilterProcessRequest& request,
                                   IFilterRunHost* host) {
  FilterProcessOutcome outcome;
  // Neither kind of run may write into its own source.
  if (IsSameFile(request.sourcePath, request.destinationPath)) {
    ShowErrorId(kMsgOutputIsInput);
    outcome.refused = true;
    return outcome;
  }
  const std::string destinationDet = MakeDetFilePath(request.destinationPath);
  const bool done = request.rangeMode == 0 ? ProcessWhole(filter, request, destinationDet, host, outcome)
                                           : ProcessRange(filter, request, destinationDet, host, outcome);
  // Whether the run was stopped is its own answer: a Break asked for after its last step
  // answered done stops nothing.
  outcome.stopped = outcome.result == kFilterStepStopped;
  // A run that was stopped or failed kept nothing of its result, registers nothing and
  // offers nothing to open.
  if (!done) return outcome;
  if (request.registerInTree &&
      !filter.RegisterRun(request.sourcePath, request.destinationPath, request.rangeMode == 0)) {
    ShowError(plat::FormatText(plat::LoadString(kMsgNotRegistered).c_str(),
                               PathForText(request.destinationPath).c_str(),
                               PathForText(request.sourcePath).c_str()));
  }
  // Only what exists is offered for opening: a filter without a processing step wrote no
  // destination.
  if (plat::PathExists(request.destinationPath)) outcome.results.push_back(request.destinationPath);
  if (filter.IsCarryingDetFile() && plat::PathExists(destinationDet))
    outcome.results.push_back(destinationDet);
  return outcome;
}
