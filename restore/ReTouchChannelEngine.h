#pragma once
// CReTouchChannelEngine: one channel (left or right) of a stereo ReTouch run. It has the
// model, rings and state of a mono engine of its own, reads its channel of the interleaved
// source and writes into the output blocks that it shares with its partner (owned by the
// pair). Its loop returns to the pair after every half block (8,192 frames of output), so
// that the two channels fill the shared blocks in step; the right channel writes them.
// The left channel opens the run's files; the right one borrows them.
//
// Owned by a CReTouchStereoEngine, which alone runs it (its own Run does nothing).
//
// States: not started -> running (returns kHalfBlock or kHalfBlockRange after every half
// block, suspended between calls) -> finished (the left returns kLeftDone, the right ends
// the run and returns 0).

#include "restore/ReTouchEngine.h"

class CReTouchStereoEngine;

class CReTouchChannelEngine : public CReTouchEngine {
 public:
  // Loop results.
  static constexpr int kHalfBlock = 10001;       // half block done
  static constexpr int kHalfBlockRange = 10002;  // half block done in range-result mode
  static constexpr int kLeftDone = 11000;        // the left channel reached its end
  static constexpr int kHalfFrames = 8192;       // frames per half block
  static constexpr int kMoved = 200;             // frames kept beyond a half block

  CReTouchChannelEngine(int channel, ClickSharedBlocks* shared, ProgressWindowFactory progress = {});
  ~CReTouchChannelEngine() override;

  // Records the parameters only: the pair runs the channels.
  int Run(const CClickParams* params, CClickRunStats* stats, const char* source, const char* result,
          const char* detection) override;
  int GetEngineKind() const override { return 2; }
  void SetPartner(CReTouchChannelEngine* partner) { partner_ = partner; }

 protected:
  int OpenFiles(float* buffer, int count, std::int64_t start) override;
  int RunLoop(std::int64_t first, std::int64_t last, bool report) override;
  int Allocate() override;

 private:
  friend class CReTouchStereoEngine;
  int LeaveLoop(std::int64_t first, bool report);
  bool WriteHalfBlock();

  CReTouchChannelEngine* partner_ = nullptr;
  bool started_ = false;
  bool finished_ = false;
  int resume_ = 0;            // 1 half block in the normal modes, 2 in range-result mode
  bool tailPending_ = false;  // the last sample's closing steps are still to do
};
