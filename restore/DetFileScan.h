#pragma once
// The scan of a detection file that the ReTouch dialog makes before a run: over the range to
// repair (with the run-in before it and the look-ahead after it) it measures the runs of
// alarm bits and of marked bits of each channel and reports what the run would have to trim
// or refuse. Used by CReTouchEngine::ScanDetFile (one channel) and the stereo pair (two).

#include <cstdint>
#include <string>
#include <vector>

#include "restore/RestoreEngine.h"

// Flags of a scan.
inline constexpr int kScanAlarmTooLong = 1;    // an alarm run longer than the maximum alarm
inline constexpr int kScanBlockTooLarge = 2;   // a marked block longer than 1,500 samples
inline constexpr int kScanBlocksTooClose = 4;  // a block closer to the previous than its length + 1,500
inline constexpr int kScanNoMarkedBlock = 8;

struct DetScanChannel {
  std::uint8_t alarmBit;
  std::uint8_t markBit;
};

// first and last -1 mean the whole file; readSize: bytes read between progress reports
// (a plain progress dialog from the factory shows them for scans above 30,000 positions).
// Answers 0 when the file cannot be opened, 1 when out of memory (after "Out of memory.").
int ScanDetectionFile(const std::string& path, std::int64_t first, std::int64_t last, int maxAlarm,
                      const std::vector<DetScanChannel>& channels, int bufferSize, int readSize,
                      const ProgressWindowFactory& progressFactory);
