#pragma once
// The planning steps of a DeClick or ReTouch run from a wave window that do not need a
// window: the range of a DeClick run, the ReTouch candidate ranges, and the reconciliation
// of an existing result (R) and detection file (D) whose length differs from the source
// before a range run: which question to ask, and the file work for each answer. The file
// work builds every new file beside the old one and renames it into place, so a failure
// leaves the old file as it was. User-interface thread (the copies show progress).

#include <array>
#include <cstdint>
#include <string>

// Range choices of the dialogs.
inline constexpr int kRangeAll = 0;
inline constexpr int kRangeWindow = 1;
inline constexpr int kRangeBlock = 2;
inline constexpr int kRangeAuto = 3;

// Reconciliation questions (dialog ids) and answers (button ids).
inline constexpr unsigned kAskResultInRange = 11011;  // Process, Overwrite, Copy missing, Cancel
inline constexpr unsigned kAskResult = 172;           // Overwrite, Copy missing, Cancel
inline constexpr unsigned kAskDetInRange = 11012;
inline constexpr unsigned kAskDet = 11008;
inline constexpr int kAnswerNone = 0;
inline constexpr int kAnswerProcess = 1;
inline constexpr int kAnswerCancel = 2;
inline constexpr int kAnswerOverwrite = 6;
inline constexpr int kAnswerCopyMissing = 7;

// The largest sample position a CClickParams range can hold.
inline constexpr std::int64_t kMaxClickRangeSample = 0x7FFFFFFF;

// The range of a DeClick run: choice All gives -1, -1; Window the visible frames; Block the
// selection (lo..hi + 2). Clamped to first <= length - 1, last <= length. false when the
// choice needs a selection the window lacks, or the range does not fit the parameters'
// 32-bit fields.
bool DeClickRunRange(int choice, std::int64_t visibleFirst, std::int64_t visibleLast, std::int64_t selLo,
                     std::int64_t selHi, std::int64_t length, std::int64_t& first, std::int64_t& last);

// ReTouch candidates, index kRangeAll..kRangeAuto; -1, -1 where one does not exist. samplesPerPixel
// and drawWidth describe the source window's view; detLo..detHi is the detection window's
// modified block, none when detLo < 0 or detLo > detHi (a window that was not edited holds
// the empty block 0x7FFFFFFF, -1). Every existing candidate has 0 <= first <= length - 1 and
// first <= last <= length.
struct ReTouchCandidates {
  std::array<std::int64_t, 4> first{-1, -1, -1, -1};
  std::array<std::int64_t, 4> last{-1, -1, -1, -1};
  bool Exists(int index) const { return first[index] >= 0; }
};
ReTouchCandidates MakeReTouchCandidates(std::int64_t length, std::int64_t displayStart, int drawWidth,
                                        std::int64_t samplesPerPixel, std::int64_t selLo, std::int64_t selHi,
                                        std::int64_t detLo, std::int64_t detHi);

// The question for a file of `have` positions against a source of I frames when the range
// ends at b: 0 when the lengths agree (or the file is missing: have < 0), else the in-range
// dialog (with Process) when b lies inside both, else the other one.
unsigned ReconcileQuestion(std::int64_t sourceFrames, std::int64_t have, std::int64_t b, bool detection);

// What reconciliation does with R, then with D: the answers given (R's question asked first;
// D's only when R's was not asked). Pure, for the tests and for the run.
struct ReconcilePlan {
  unsigned askResult = 0;  // the dialog to show for R, or 0
  unsigned askDet = 0;     // the dialog to show for D when R's answer does not carry over, or 0
};
ReconcilePlan PlanReconcile(std::int64_t sourceFrames, std::int64_t resultFrames, std::int64_t detPositions,
                            std::int64_t b);

// The file work, each new file written beside its target as WriteOutputBeside does: a
// failure keeps the target as it was and is said once, naming it and why (the cause of a
// failed write). Answers 0 done, 1 failed (reported). resultFrames/detPositions < 0: missing.
int ReconcileResultFile(const std::string& source, const std::string& result, std::int64_t sourceFrames,
                        std::int64_t resultFrames, int answer);
int ReconcileDetFile(const std::string& detection, std::int64_t sourceFrames, std::int64_t detPositions,
                     int answer);
