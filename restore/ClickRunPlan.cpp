/*
 * Turns a DeClick or ReTouch request into sample ranges and dialog choices, then repairs a result
 * or detection file whose length differs from the source, as the user answered. DeClickRunRange
 * and MakeReTouchCandidates only clamp numbers. PlanReconcile picks at most one question through
 * ReconcileQuestion, and asks about D only when R needs none. The Reconcile*File functions pass a
 * builder lambda to WriteOutputBeside, which hands it the path of a new file to fill;
 * RebuildResult is that builder when a result must be padded from the source or cut.
 */
#include "restore/ClickRunPlan.h"

#include <algorithm>

#include "platform/FileApi.h"
#include "storage/DetFile.h"
#include "storage/FileServices.h"
#include "storage/PathUtil.h"
#include "storage/WaveFile.h"

namespace {

// The source's frames from..I-1 appended to a copy of the result, or the result cut to I
// frames, written into built (an empty file beside the result). Answers whether it was.
bool RebuildResult(const std::string& source, const std::string& result, std::int64_t sourceFrames,
                   std::int64_t resultFrames, const std::string& built) {
  // Too short: the result is copied whole, then the source's frames from resultFrames on are added
  // at the same position. For example, 800 of 1000 frames copies source frames 800..999.
  if (resultFrames < sourceFrames) {
    if (CopyFileWithProgress(result, built) != 0) return false;
    CWaveFile src, out;
    const bool ok = src.Open(source, OF_READ) && out.Open(built, OF_READWRITE) &&
                    CopyWaveRange(&src, &out, resultFrames, sourceFrames - resultFrames, resultFrames) == 0;
    out.Close();
    src.Close();
    return ok;
  }
  // Too long or equal: a new file with the old header gets only the first sourceFrames frames.
  // Both files are closed on every path, even after a failed open.
  CWaveFile old, out;
  WAVEFILEHEADER header;
  bool ok = old.Open(result, OF_READ) && old.GetHeader(&header) && out.Open(built, OF_CREATE | OF_READWRITE);
  if (ok) {
    out.SetHeader(header);
    ok = CopyWaveRange(&old, &out, 0, sourceFrames, 0) == 0;
  }
  out.Close();
  old.Close();
  return ok;
}

}  // namespace

bool DeClickRunRange(int choice, std::int64_t visibleFirst, std::int64_t visibleLast, std::int64_t selLo,
                     std::int64_t selHi, std::int64_t length, std::int64_t& first, std::int64_t& last) {
  first = last = -1;
  // All leaves first and last at -1 and always fits.
  if (choice == kRangeAll) return true;
  if (choice == kRangeWindow) {
    first = visibleFirst;
    last = std::min(visibleLast, length - 1);
  } else {
    if (selLo < 0) return false;
    first = std::min(selLo, selHi);
    last = std::max(selLo, selHi) + 2;
  }
  // The max keeps the clamp bounds ordered when length is 0.
  first = std::clamp<std::int64_t>(first, 0, std::max<std::int64_t>(length - 1, 0));
  last = std::clamp<std::int64_t>(last, first, length);
  return last <= kMaxClickRangeSample;
}

ReTouchCandidates MakeReTouchCandidates(std::int64_t length, std::int64_t displayStart, int drawWidth,
                                        std::int64_t samplesPerPixel, std::int64_t selLo, std::int64_t selHi,
                                        std::int64_t detLo, std::int64_t detHi) {
  ReTouchCandidates c;
  if (length <= 0) return c;
  auto put = [&](int index, std::int64_t first, std::int64_t last) {
    // A negative start (Auto near the beginning) would otherwise make the range the whole file.
    first = std::clamp<std::int64_t>(first, 0, length - 1);
    last = std::clamp<std::int64_t>(last, first, length);
    // A candidate past the 32-bit limit stays at -1 rather than being shortened.
    if (last > kMaxClickRangeSample) return;
    c.first[index] = first;
    c.last[index] = last;
  };
  const std::int64_t spp = std::max<std::int64_t>(samplesPerPixel, 1);
  // Reaches one pixel past the drawn width, plus 2. For example, start 1000, width 99 and 4
  // samples a pixel give 1000..1402.
  put(kRangeWindow, displayStart, std::min(displayStart + (drawWidth + 1) * spp + 2, length - 1));
  if (selLo >= 0) put(kRangeBlock, std::min(selLo, selHi), std::max(selLo, selHi) + 2);
  if (detLo >= 0 && detLo <= detHi)
    put(kRangeAuto, std::min(detLo, detHi) - 10 * spp, std::max(detLo, detHi) + 10 * spp);
  return c;
}

unsigned ReconcileQuestion(std::int64_t sourceFrames, std::int64_t have, std::int64_t b, bool detection) {
  if (have < 0 || have == sourceFrames) return 0;
  // Process is offered only when b lies before both lengths. For example, with a source of 1000
  // and a file of 800, b 500 is in range and b 900 is not.
  const bool inside = b < have && b < sourceFrames;
  if (detection) return inside ? kAskDetInRange : kAskDet;
  return inside ? kAskResultInRange : kAskResult;
}

ReconcilePlan PlanReconcile(std::int64_t sourceFrames, std::int64_t resultFrames, std::int64_t detPositions,
                            std::int64_t b) {
  ReconcilePlan plan;
  plan.askResult = ReconcileQuestion(sourceFrames, resultFrames, b, false);
  if (!plan.askResult) plan.askDet = ReconcileQuestion(sourceFrames, detPositions, b, true);
  return plan;
}

int ReconcileResultFile(const std::string& source, const std::string& result, std::int64_t sourceFrames,
                        std::int64_t resultFrames, int answer) {
  if (resultFrames < 0 || answer == kAnswerOverwrite) {
    const auto copy = [&source](const std::string& built) {
      return CopyFileWithProgress(source, built) == 0;
    };
    return WriteOutputBeside(result, copy) ? 0 : 1;
  }
  if (answer == kAnswerCopyMissing && resultFrames != sourceFrames) {
    const auto rebuild = [&](const std::string& built) {
      return RebuildResult(source, result, sourceFrames, resultFrames, built);
    };
    return WriteOutputBeside(result, rebuild) ? 0 : 1;
  }
  // Process, Cancel, or Copy missing with equal lengths leave the result untouched and report
  // success.
  return 0;
}

int ReconcileDetFile(const std::string& detection, std::int64_t sourceFrames, std::int64_t detPositions,
                     int answer) {
  const bool rebuilt = detPositions < 0 || answer == kAnswerOverwrite ||
                       (answer == kAnswerCopyMissing && detPositions != sourceFrames);
  if (!rebuilt) return 0;
  const auto build = [&](const std::string& built) {
    // Missing or Overwrite: the new file holds sourceFrames zero positions.
    if (detPositions < 0 || answer == kAnswerOverwrite)
      return WriteDetFileZeros(built, sourceFrames, -1) == sourceFrames;
    if (detPositions < sourceFrames) {  // Copy missing, the file too short
      // For example, a source of 1000 and a detection of 800 copies the 800 positions, then writes
      // 200 zeros from position 800.
      return CopyFileWithProgress(detection, built) == 0 &&
             WriteDetFileZeros(built, sourceFrames - detPositions, detPositions) ==
                 sourceFrames - detPositions;
    }
    // Copy missing, the file too long
    CDetFile old, out;
    // Too long: only the first sourceFrames positions go into the new file.
    const bool ok = old.Open(detection, OF_READ) && out.Open(built, OF_CREATE | OF_READWRITE) &&
                    CopyFileRange(&old, &out, 0, sourceFrames, 0) == 0;
    out.Close();
    old.Close();
    return ok;
  };
  return WriteOutputBeside(detection, build) ? 0 : 1;
}
