// Running a filter file to file: every processing step reads the previous step's output
// and writes a temporary soundfile, or the destination at the end of the chain; the
// detection file of the run is carried along under the name the caller gave it.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "analysis/Filter.h"
#include "analysis/FilterFile.h"
#include "analysis/FilterRunHost.h"
#include "analysis/FilterSingleIO.h"
#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "storage/BufferedFile.h"
#include "storage/CompanionFile.h"
#include "storage/DerivedFiles.h"
#include "storage/DetFile.h"
#include "storage/FilterRecords.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "storage/ProcessRecord.h"
#include "storage/SoundInfo.h"
#include "toolbox/DetFileMerge.h"

namespace {

constexpr unsigned kMsgOpen = 5165;         // "Couldn't open a file %s."
constexpr unsigned kMsgCannotRun = 5592;    // "The filter cannot run: %s."

double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void ShowOpenError(const std::string& path) {
  ShowError(plat::FormatText(plat::LoadString(kMsgOpen).c_str(), PathForText(path).c_str()));
}

// The play time of an open soundfile in whole seconds, at least 1; 64-bit, for files of
// any length.
std::int64_t PlaySeconds(CWaveFile& file) {
  WAVEFILEHEADER header;
  std::int64_t seconds = 0;
  if (file.GetHeader(&header) && header.sampleRate > 0) {
    seconds = file.GetLengthFrames() / static_cast<std::int64_t>(header.sampleRate);
  }
  return seconds > 0 ? seconds : 1;
}

}  // namespace

int CFilter::Run(const std::string& sourcePath, const std::string& destinationPath, IFilterRunHost* host) {
  return Run(sourcePath, destinationPath, MakeDetFilePath(destinationPath), host);
}

int CFilter::Run(const std::string& sourcePath, const std::string& destinationPath,
                 const std::string& detFilePath, IFilterRunHost* host) {
  runOrder_.clear();
  if (start_ < 0 || start_ >= GetItemCount()) return kFilterStepFailed;
  std::string reason;
  if (!Check(&reason)) {
    ShowError(plat::FormatText(plat::LoadString(kMsgCannotRun).c_str(), reason.c_str()));
    return kFilterStepFailed;
  }
  // Joined branches run the steps below the join once per path that leads there; a graph
  // whose paths would multiply that beyond reason is refused instead of running for ages.
  if (StepRuns() > kMaxItems) {
    ShowError(plat::FormatText(plat::LoadString(kMsgCannotRun).c_str(),
                               "its joined branches would run its steps more than 65,535 times"));
    return kFilterStepFailed;
  }
  // The file items' terminal flags follow the graph as it is now.
  SetPositions(x0_, y0_, cellWidth_, cellHeight_);
  sourceRegistered_ = false;
  sourcePath_ = sourcePath;
  destinationPath_ = destinationPath;
  detFileName_ = detFilePath;
  // Only a DeClick step makes the run carry flags: whatever stands under the name before
  // (the caller's new empty file) is not taken for them.
  carryingDetFile_ = false;
  currentOutputName_ = previousOutputName_ = sourcePath;
  sourceIsTemporary_ = destinationIsTemporary_ = false;
  if (!source_.Open(sourcePath, OF_READ)) return kFilterStepFailed;
  // The source's length, taken while it is open: the run never writes it.
  const std::int64_t playSeconds = PlaySeconds(source_);

  const std::function<double()> clock = clock_ ? clock_ : WallSeconds;
  const double t0 = clock();
  const int r = RunItem(host, start_);
  const double t1 = clock();

  // What the last step left as the next input is the run's result (or, after a stop, a
  // temporary file that nothing reads any more).
  source_.SetCloseBetweenAccesses(0);
  source_.Close();
  if (sourceIsTemporary_) plat::DeletePath(source_.GetFileName());
  sourceIsTemporary_ = false;
  destination_.Close();

  timeRatio_ = (t1 - t0) / static_cast<double>(playSeconds);
  return r;
}

std::int64_t CFilter::StepRuns() const {
  // Paths from the start to each item, counted in one pass over a topological order and
  // capped, since only "too many" matters.
  constexpr std::int64_t kCap = std::int64_t{1} << 40;
  std::vector<std::int64_t> paths(items_.size(), 0);
  if (start_ < 0 || start_ >= GetItemCount()) return 0;
  paths[static_cast<std::size_t>(start_)] = 1;
  std::int64_t runs = 0;
  for (int x : TopologicalOrder()) {
    const std::int64_t p = paths[static_cast<std::size_t>(x)];
    if (p == 0) continue;
    if (items_[static_cast<std::size_t>(x)]->IsProcessing()) runs = std::min(kCap, runs + p);
    for (int t : {GetNext(x), GetBranch(x)}) {
      if (t >= 0) paths[static_cast<std::size_t>(t)] = std::min(kCap, paths[static_cast<std::size_t>(t)] + p);
    }
  }
  return runs;
}

int CFilter::RunItem(IFilterRunHost* host, int index) {
  // Depth first, the branch's chain before the next link's, as the items were drawn; Check
  // has refused cycles, so the walk ends.
  std::vector<int> stack{index};
  while (!stack.empty()) {
    const int i = stack.back();
    stack.pop_back();
    if (i < 0 || i >= GetItemCount()) continue;
    const int r = RunStep(host, i);
    if (r != kFilterStepDone) return r;
    if (GetNext(i) >= 0) stack.push_back(GetNext(i));
    if (GetBranch(i) >= 0) stack.push_back(GetBranch(i));
  }
  return kFilterStepDone;
}

int CFilter::RunStep(IFilterRunHost* host, int index) {
  CFilterItem* item = items_[static_cast<std::size_t>(index)].get();
  if (!item->IsProcessing()) return kFilterStepDone;
  if (host) host->ShowRunningItem(*item, index);
  auto* step = dynamic_cast<CFilterSingleIO*>(item);
  if (!step) return kFilterStepDone;
  runOrder_.push_back(static_cast<std::uint16_t>(index));

  const int fileIndex = GetNext(index);
  const auto* file = fileIndex >= 0 ? dynamic_cast<const CFilterFile*>(GetItem(fileIndex)) : nullptr;
  if (!file) return kFilterStepFailed;  // Check refuses such graphs
  if (OpenNextOutput(!file->Keep(), file->Terminal()) != 0) return kFilterStepFailed;

  std::string mergeSource;
  if (item->CreatesDetFile()) {
    if (carryingDetFile_) {
      // The step writes a detection file of its own, merged into the carried one after.
      CDetFile fresh;
      if (!fresh.OpenTemp()) return kFilterStepFailed;
      mergeSource = fresh.GetFileName();
      fresh.Close();
      item->detFileName = mergeSource;
    } else {
      item->detFileName = detFileName_;
    }
  } else if (item->UpdatesDetFile() && carryingDetFile_) {
    item->detFileName = detFileName_;
  } else if (item->InvalidatesDetFile() && carryingDetFile_) {
    plat::DeletePath(detFileName_);
    item->detFileName.clear();
    carryingDetFile_ = false;
  } else {
    item->detFileName.clear();
  }

  int r = step->Process(&source_, &destination_, host);

  if (item->CreatesDetFile()) {
    if (mergeSource.empty()) {
      carryingDetFile_ = plat::PathExists(detFileName_);
    } else {
      if (r == kFilterStepDone) {
        // The carried flags are ORed with the step's into a new file beside, which takes the
        // carried file's name only when the merge succeeded.
        const int merged = CFilterSingleIO::ReplaceDetFile(detFileName_, [&mergeSource](CDetFile* carried, CDetFile* out) {
          CDetFile fresh;
          if (!fresh.Open(mergeSource, OF_READ)) return -1;
          return MergeDetFiles(&fresh, carried, out, {});
        });
        if (merged != 0) {
          MessageBeep(0xFFFFFFFF);
          r = kFilterStepFailed;
        }
      }
      plat::DeletePath(mergeSource);
      item->detFileName = detFileName_;
    }
  }

  HandOverOutput(r == kFilterStepDone);
  return r;
}

void CFilter::HandOverOutput(bool runGoesOn) {
  const std::string sourceName = source_.GetFileName();
  const std::string destinationName = destination_.GetFileName();
  source_.SetCloseBetweenAccesses(0);
  source_.Close();
  if (sourceIsTemporary_) plat::DeletePath(sourceName);
  destination_.SetCloseBetweenAccesses(0);
  destination_.Close();
  if (runGoesOn) {
    sourceIsTemporary_ = destinationIsTemporary_;
    source_.Open(destinationName, OF_READ);
    return;
  }
  // The run ends here: a lasting output stays as the step left it (an engine may have
  // removed it), a temporary one has no reader any more.
  if (destinationIsTemporary_) plat::DeletePath(destinationName);
  sourceIsTemporary_ = false;
}

int CFilter::OpenNextOutput(bool temporary, bool terminal) {
  if (temporary && !terminal) {
    destinationIsTemporary_ = true;
    return destination_.OpenTemp() ? 0 : -1;
  }
  std::string output;
  if (terminal && !destinationPath_.empty()) {
    output = destinationPath_;
  } else {
    output = ProposeResultName(currentOutputName_, sourceRegistered_);
  }
  // A step never writes the file it reads, nor the run's source.
  if (IsSameFile(output, source_.GetFileName()) || IsSameFile(output, sourcePath_)) {
    ShowOpenError(output);
    return -1;
  }
  previousOutputName_ = currentOutputName_;
  currentOutputName_ = output;
  destinationIsTemporary_ = false;
  return destination_.Open(output, OF_CREATE | OF_READWRITE) ? 0 : -1;
}

bool CFilter::RegisterRun(const std::string& sourcePath, const std::string& resultPath, bool wholeFile) {
  CUserFilterRecord record;
  record.Set({name, timeRatio_});
  std::uint8_t block[CProcessRecord::kBlockSize] = {};
  record.Store(block);
  if (!RegisterDerivedFile(sourcePath, resultPath, 17, block, wholeFile, nullptr)) return false;
  std::string infoName;
  if (!GetInfoFileName(resultPath, infoName)) return false;
  CSoundInfo history;
  if (!history.Load(infoName)) return false;
  for (std::uint16_t index : runOrder_) {
    if (index >= items_.size()) continue;
    std::uint8_t buffer[CProcessRecord::kBlockSize] = {};
    const int code = items_[index]->GetHistoryRecord(buffer);
    if (code < 0) continue;
    std::unique_ptr<CProcessRecord> step = CreateProcessRecord(code);
    if (!step) continue;
    step->Load(buffer);
    history.AddHistoryEntry(static_cast<std::int16_t>(code), *step);
  }
  return history.Save(infoName);
}
