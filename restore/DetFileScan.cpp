/*
 * Measures the runs of alarm bits and marked bits in a detection file over the range to repair,
 * widened by the run-in before it and the look-ahead after it, and returns the kScan* flags they
 * raise. ScanDetectionFile reads the file in chunks and passes every byte, with its position, to
 * one ChannelRuns per requested channel. Each ChannelRuns keeps its own counters across chunk
 * boundaries. When the read ends, their flags are OR-ed together, and kScanNoMarkedBlock is added
 * when no channel closed a block.
 */
#include "restore/DetFileScan.h"

#include <algorithm>
#include <memory>
#include <new>

#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "storage/DetFile.h"
#include "storage/MessageBoxes.h"

namespace {

constexpr unsigned kMsgOutOfMemory = 5281;
constexpr unsigned kMsgScanning = 5172;
constexpr std::int64_t kRunIn = 7000;      // [samples] read before a range
constexpr std::int64_t kLookAhead = 2200;  // [samples] after it
// Scans of this many positions or fewer run without a progress window; for example, 19,201
// positions open none.
constexpr std::int64_t kProgressAbove = 30000;
// Longest marked block accepted, and also the extra gap a block must keep beyond the previous
// block's length.
constexpr std::int64_t kLargestBlock = 1500;

// Runs of one channel's bits.
class ChannelRuns {
 public:
  // Tracks the bits of one channel; one detection byte per sample position carries the bits of
  // every channel.
  explicit ChannelRuns(DetScanChannel bits) : bits_(bits) {}

  // Must be fed positions in increasing order. Alarm bits count everywhere in the read range, but
  // marked bits count only from markFrom on, so marks in the run-in start no block.
  void Take(std::uint8_t b, std::int64_t pos, std::int64_t markFrom) {
    if (b & bits_.alarmBit) {
      ++alarmRun_;
    } else {
      longestAlarm_ = std::max(longestAlarm_, alarmRun_);
      alarmRun_ = 0;
    }
    // A marked run is closed and measured at the first position after it that is unmarked or lies
    // before markFrom.
    if ((b & bits_.markBit) && pos >= markFrom) {
      ++markRun_;
    } else if (markRun_ > 0) {
      const std::int64_t start = pos - markRun_;
      // Example: a previous block of 20 samples ending at 1000 and a new block starting at 1500
      // gives 500 < 20 + 1500, so the pair is too close.
      if (haveBlock_ && start - previousEnd_ < previousLength_ + kLargestBlock) tooClose_ = true;
      longestBlock_ = std::max(longestBlock_, markRun_);
      previousLength_ = markRun_;
      previousEnd_ = pos - 1;
      haveBlock_ = true;
      markRun_ = 0;
    }
  }

  // Combines this channel's longest alarm run, longest block and closeness into kScan* bits;
  // maxAlarm is compared in samples.
  int Flags(int maxAlarm) const {
    int flags = 0;
    if (longestAlarm_ > maxAlarm) flags |= kScanAlarmTooLong;
    if (longestBlock_ > kLargestBlock) flags |= kScanBlockTooLarge;
    if (tooClose_) flags |= kScanBlocksTooClose;
    return flags;
  }
  bool HasBlock() const { return haveBlock_; }

 private:
  DetScanChannel bits_;
  std::int64_t alarmRun_ = 0, longestAlarm_ = 0;
  std::int64_t markRun_ = 0, longestBlock_ = 0;
  // End and length of the last closed block, kept for the closeness test of the next one.
  std::int64_t previousLength_ = 0, previousEnd_ = 0;
  bool haveBlock_ = false;
  bool tooClose_ = false;
};

}  // namespace

int ScanDetectionFile(const std::string& path, std::int64_t first, std::int64_t last, int maxAlarm,
                      const std::vector<DetScanChannel>& channels, int bufferSize, int readSize,
                      const ProgressWindowFactory& progressFactory) {
  CDetFile file;
  file.SetCloseBetweenAccesses(0);
  // An unopenable file answers 0, the same value as a scan that raised no flag.
  if (!file.Open(path, OF_READ)) return 0;
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow)
                                             std::uint8_t[static_cast<std::size_t>(bufferSize)]);
  if (!buffer) {
    ShowErrorId(kMsgOutOfMemory);
    return 1;
  }
  const std::int64_t length = file.GetLength();
  // Example: first 10,000, last 20,000 and length 25,000 give from 3,000, to 22,200 and total
  // 19,201.
  if (first == -1) first = 0;
  if (last == -1) last = length - 1;
  const std::int64_t from = std::max<std::int64_t>(0, first - kRunIn);
  const std::int64_t to = std::min(last + kLookAhead, length - 1);
  const std::int64_t total = to - from + 1;

  std::unique_ptr<plat::IProgress> progress;
  if (total > kProgressAbove) {
    progress = OpenProgressWindow(progressFactory, ProgressKind::Plain);
    progress->SetTitle(plat::LoadString(kMsgScanning));
  }

  std::vector<ChannelRuns> runs;
  for (const DetScanChannel& c : channels) runs.emplace_back(c);
  std::int64_t done = 0;
  // If the seek does not land exactly on from, nothing is read; with no block seen the result is
  // then kScanNoMarkedBlock alone.
  if (total > 0 && file.Seek(from, 0) == from) {
    while (done < total) {
      // Each read is capped by readSize, by the buffer and by what is left of the range, so the
      // loop never reads past to.
      const auto ask =
          static_cast<std::int32_t>(std::min<std::int64_t>(std::min(readSize, bufferSize), total - done));
      const std::int32_t got = file.Read(buffer.get(), ask);
      if (got <= 0) break;
      for (std::int32_t i = 0; i < got; ++i) {
        // Marks count from first - 1, one position before the range, so a block that starts there
        // is still seen.
        for (ChannelRuns& r : runs) r.Take(buffer[static_cast<std::size_t>(i)], from + done + i, first - 1);
      }
      done += got;
      // A true answer from SetPercent stops the read; the flags then cover only the part already
      // read.
      if (progress && progress->SetPercent(static_cast<int>(done * 100 / total))) break;
    }
  }
  if (progress) progress->Close();

  int flags = 0;
  bool anyBlock = false;
  for (const ChannelRuns& r : runs) {
    flags |= r.Flags(maxAlarm);
    anyBlock = anyBlock || r.HasBlock();
  }
  // Also raised when channels is empty or nothing could be read.
  if (!anyBlock) flags |= kScanNoMarkedBlock;
  return flags;
}
