// The end of a click run: final progress, flushes, the tail copy, the detection file's
// zero tail, headers, closing, statistics and the report. Shared by every click loop.

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/StringTable.h"
#include "platform/WriteFailureWatch.h"
#include "restore/ReTouchEngine.h"
#include "storage/DetFile.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "storage/WaveFile.h"

namespace {

constexpr unsigned kMsgWriteError = 5168;
constexpr unsigned kMsgCloseError = 5069;

constexpr const char* kReportFormat =
    "%s Processing time for %u samples = %d min.  %d sec.\rProcessing time / play time ratio = %4.1f.\r"
    "Number of interventions: %d.";
constexpr const char* kCompleted = "Processing completed succesfully.";
constexpr const char* kInterrupted = "Processing interrupted by user.";

// A write that stopped short; a command that watches its writes says it once, naming its
// own output instead of the file the engine writes.
void ReportShortWrite(const CBufferedFile& file) {
  if (plat::WriteFailuresSaidByCaller()) return;
  ShowError(
      plat::FormatText(plat::LoadString(kMsgWriteError).c_str(), PathForText(file.GetFileName()).c_str()));
}

}  // namespace

bool CReTouchEngine::WriteBlock(CWaveFile* file, const std::int16_t* frames, int count) {
  const std::int32_t written = file->WriteFrames(frames, count);
  if (written == count) return true;
  if (written >= 0) ReportShortWrite(*file);  // a failed write was reported by the file
  writeFailed_ = true;
  return false;
}

bool CReTouchEngine::WriteOutput(int frames) {
  if (!WriteBlock(rangeResult_ ? files_.rangeResult : files_.result, outResult_, frames)) return false;
  return !secondOn_ || WriteBlock(files_.second, outSecond_, frames);
}

bool CReTouchEngine::WriteDetection(const std::uint8_t* bytes, int count) {
  const std::int32_t written = files_.detection->Write(bytes, count);
  if (written == count) return true;
  if (written >= 0) ReportShortWrite(*files_.detection);
  writeFailed_ = true;
  return false;
}

// Whatever part of a range the loop did not emit is completed with the source's own frames:
// the range result always holds every frame from the range's first position to its last one
// (or to the file's last frame when the range ends at the file's length).
bool CReTouchEngine::CompleteRangeResult() {
  CWaveFile& out = *files_.rangeResult;
  const std::int64_t have = out.GetLengthFrames();
  const std::int64_t from = cfg_.first + have;
  const std::int64_t to = std::min<std::int64_t>(cfg_.last, files_.source->GetLengthFrames() - 1);
  if (from > to) return true;
  return CopyWaveRange(files_.source, &out, from, to - from + 1, have) == 0;
}

bool CReTouchEngine::CloseFiles() {
  if (files_.source->Close() == 0) return false;
  CWaveFile* out = rangeResult_ ? files_.rangeResult : files_.result;
  if (out->Close() == 0) return false;
  if (secondOn_) {
    files_.second->WriteHeader();
    if (files_.second->Close() == 0) return false;
  }
  return files_.detection->Close() != 0;
}

std::string CReTouchEngine::MakeReport(std::int64_t first, double elapsed, double ratio) const {
  const int minutes = static_cast<int>(elapsed / 60.0);
  const int seconds = static_cast<int>(elapsed - minutes * 60.0);
  // The loop runs on past the source's last frame over the run-out; the report counts the
  // source's positions only.
  return plat::FormatText(kReportFormat, interrupted_ ? kInterrupted : kCompleted,
                          static_cast<unsigned>(std::min(pos_, sourceLength_) - first), minutes, seconds,
                          ratio, interventions_);
}

void CReTouchEngine::FinishStats(double /*elapsed*/, double ratio) {
  if (!stats_) return;
  stats_->m_fTimeRatio = static_cast<float>(ratio);
  stats_->m_nInterventions = interventions_;
  stats_->m_bInterrupted = interrupted_ ? 1 : 0;
}

int CReTouchEngine::EndRun(std::int64_t first, bool report, EndKind kind) {
  const bool normal = kind == EndKind::Normal;
  interrupted_ = pos_ < end_;
  const auto endTime = std::chrono::steady_clock::now();
  if (normal) ReportProgress(report ? 1.0f : 0.99f);

  CWaveFile* out = rangeResult_ ? files_.rangeResult : files_.result;
  std::int64_t tail = 0;
  // After a refused write (reported once, where it happened) the run has failed: the block
  // still held is not offered again, nor anything after it.
  if (!writeFailed_ && (writeIndex_ <= 0 || WriteOutput(writeIndex_))) {
    writeIndex_ = 0;
    const bool wholeFile = !cfg_.range || cfg_.previewRange;
    if (normal && wholeFile && !interrupted_ && !rangeResult_) {
      const std::int64_t sourceLength = files_.source->GetLengthFrames();
      tail = sourceLength - files_.result->GetLengthFrames();
      if (tail > 0) {
        if (CopyWaveRange(files_.source, files_.result, sourceLength - tail, tail,
                          files_.result->GetLengthFrames()) != 0)
          failed_ = true;
        if (secondOn_) {
          const std::int64_t secondTail = sourceLength - files_.second->GetLengthFrames();
          if (secondTail > 0 && CopyWaveRange(files_.source, files_.second, sourceLength - secondTail,
                                              secondTail, files_.second->GetLengthFrames()) != 0)
            failed_ = true;
        }
      }
    }
    if (normal && !interrupted_ && rangeResult_ && !CompleteRangeResult()) failed_ = true;
    if (writesDet_ && (detIndex_ <= 0 || WriteDetection(outDet_, detIndex_))) {
      detIndex_ = 0;
      if (normal && !rangeResult_ && tail > 0 && !interrupted_ && !cfg_.range) {
        CDetFile& det = *files_.detection;
        const std::int64_t sourceLength = files_.source->GetLengthFrames();
        std::vector<std::uint8_t> zeros(static_cast<std::size_t>(kWriteBlock), 0);
        det.Seek(0, 2);
        while (det.GetLength() < sourceLength) {
          const auto piece =
              static_cast<std::int32_t>(std::min<std::int64_t>(kWriteBlock, sourceLength - det.GetLength()));
          if (det.Write(zeros.data(), piece) != piece) break;
        }
      }
    }
  }

  WAVEFILEHEADER header;
  if (files_.source->GetHeader(&header)) out->SetHeader(header);

  if (!CloseFiles()) {
    ShowErrorId(kMsgCloseError);
    failed_ = true;
    return 0;
  }

  const double elapsed = std::chrono::duration<double>(endTime - startTime_).count();
  const std::int64_t processed = pos_ - firstOut_ + 1;
  const double rate = header.sampleRate;
  const double ratio = processed > 0 && rate > 0 ? elapsed / (static_cast<double>(processed) / rate) : 0.0;
  FinishStats(elapsed, ratio);
  if (!normal) return 1;
  // No report of a completed run after a failed copy of the tail or of the range's rest.
  if (report && !writeFailed_ && !failed_) {
    if (heldReport_)
      *heldReport_ = MakeReport(first, elapsed, ratio);
    else
      ShowInfo(MakeReport(first, elapsed, ratio));
  }
  return 0;
}
