#pragma once
// CReTouchEngine: the mono click engine, and the state and operations that every click
// engine shares. It reads a source soundfile sample by sample, models it with the adaptive
// AR model of CClickModel, declares alarms (samples the model cannot explain, or samples a
// detection file marks), re-creates them by Kalman interpolation and writes a result
// soundfile and, when it detects, a detection file (one byte of flags per sample).
//
// This class runs the ReTouch loop: with an existing detection file it repairs the samples
// that carry the alarm bit and fills long marked blocks (CLargeBlockFill); without one it
// detects like DeClick. CDeClickEngine runs the DeClick loop; the channel engines run the
// loops of one channel of a stereo file for the pair that owns them.
//
// Created by the command that runs it (or by the Filter Builder), run once, then deleted.
// The run is synchronous on the user-interface thread; progress goes to a progress dialog
// made by the engine's factory, or to the caller's callback.
//
// Positions are sample positions of the source [samples]. The loop reads the sample at pos
// (the newest) while the model processes the sample 2,047 positions older (the delayed
// sample); a sample leaves the model 4 positions later, so output index 0 (the sample at
// the run's start) is emitted at pos = start + 2,051.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "restore/ClickModel.h"
#include "restore/ClickPreDetector.h"
#include "restore/LargeBlockFill.h"
#include "restore/RestoreEngine.h"

class CDetFile;
class CWaveFile;
struct WAVEFILEHEADER;

// Output blocks shared by the two channel engines of a stereo run, owned by their pair:
// result and second output as interleaved 16-bit frames (left at even, right at odd
// positions), and one detection byte per frame holding both channels' bits.
struct ClickSharedBlocks {
  static constexpr int kFrames = 16638 / 2 + 200;  // a half block, a burst and the moved tail
  std::vector<std::int16_t> result;
  std::vector<std::int16_t> second;
  std::vector<std::uint8_t> detection;
  std::int64_t progressDone = 0;        // positions reported by both channels [samples]
  std::int64_t progressTotal = 0;       // twice the span of one channel [samples]
  plat::IProgress* progress = nullptr;  // the pair's progress dialog, when it has one

  bool Allocate();  // zero-filled; false when out of memory
};

class CReTouchEngine : public CRestoreEngine {
 public:
  // Dimensions of the engine.
  static constexpr int kOrder = CClickModel::kOrder;  // p
  static constexpr int kRing = 2048;                  // sample, detection and level rings
  static constexpr int kRingMask = kRing - 1;
  static constexpr int kShortRing = 128;  // delayed samples and sample flags
  static constexpr int kShortMask = kShortRing - 1;
  static constexpr int kDelay = 2047;        // newest to delayed sample [samples]
  static constexpr int kReadBlock = 16384;   // samples read at a time
  static constexpr int kWriteBlock = 16638;  // 16,384 and room for a burst
  static constexpr int kBlockSlack = 400;
  static constexpr int kRunIn = 7000;    // samples read before a range
  static constexpr int kRangeTail = 22;  // samples processed after a range
  static constexpr int kWarmUp = 300;    // samples never repaired [samples]
  static constexpr int kMaxAlarmState = CClickModel::kMaxState;

  explicit CReTouchEngine(ProgressWindowFactory progress = {});
  ~CReTouchEngine() override;
  CReTouchEngine(const CReTouchEngine&) = delete;
  CReTouchEngine& operator=(const CReTouchEngine&) = delete;

  int Run(const CClickParams* params, CClickRunStats* stats, const char* source, const char* result,
          const char* detection) override;
  int ScanDetFile(int first, int last, int maxAlarm, const char* detection) override;
  void SetProgressCallback(plat::ProgressCallback callback) override;
  void SetSecondOutputName(const std::string& path) override { secondName_ = path; }
  void HoldReport(std::string* report) override { heldReport_ = report; }

  // 0 ReTouch, 1 DeClick, 2 a channel engine.
  virtual int GetEngineKind() const { return 0; }

  // After a run: the model as the run left it, and the run's alarms.
  const CClickModel* GetModel() const { return model_.get(); }
  int GetInterventions() const { return interventions_; }

  // The second output's name: the result name with the file name's extension replaced by
  // "raw", or "raw" appended to a name without one.
  static std::string SecondOutputName(const std::string& result);

 protected:
  // What the run is asked to do (Configure).
  struct Config {
    std::string source, result, second, detection, rangeResult;
    CClickModel::Tuning tuning;
    int maxAlarm = 50;
    bool speech = true;
    bool detect = true;  // outlier detection on
    bool postfilter = true;
    bool secondOutput = false;
    bool declick = true;  // DeClick mode: detect and write the detection file
    int largeChoice = 0;  // 0 fill from before, 1 from after
    bool largeEnabled = false;
    std::int64_t first = -1;  // range [samples], -1 for none
    std::int64_t last = -1;
    bool range = false;         // the record asked for a range
    bool previewRange = false;  // ... with negative ends
    bool recordFirstPositive = false;
  };
  // The files of a run: owned by the engine that opened them (the mono engine, the left
  // channel); the right channel borrows its partner's.
  struct Files {
    CWaveFile* source = nullptr;
    CWaveFile* result = nullptr;
    CWaveFile* rangeResult = nullptr;
    CWaveFile* second = nullptr;
    CDetFile* detection = nullptr;
  };
  enum class EndKind { Normal, NumericalError };

  // Which loop runs: the ReTouch loop (mark handling and large blocks) or the DeClick loop.
  virtual bool ReTouchLoop() const { return true; }
  // Opens the run's files and reads count samples from start into buffer; answers the
  // samples read, 0 when a file could not be opened or created.
  virtual int OpenFiles(float* buffer, int count, std::int64_t start);
  // Reads count frames from start of the source, this engine's channel of each, as floats.
  int ReadInitialSamples(float* buffer, int count, std::int64_t start);
  // The sample loop of one run; 1 when it could not start or stopped on a numerical error.
  virtual int RunLoop(std::int64_t first, std::int64_t last, bool report);
  virtual int Allocate();  // 0 done, non-zero out of memory (after the message)
  virtual void Free();
  void Configure(const CClickParams* params, CClickRunStats* stats, const char* source, const char* result,
                 const char* detection);

  // Steps of a run shared by the mono and the channel loops.
  bool InitRun(std::int64_t first, std::int64_t last);
  void BeginLoop(std::int64_t first, std::int64_t last);
  bool StepSample();    // steps 1 to 23 for pos_; false on a numerical error
  bool FinishSample();  // postfilter strength, progress, next position; false when stopped
  int EndRun(std::int64_t first, bool report, EndKind kind);
  int ReportProgress(float fraction);
  int RewindToClear();
  bool WriteBlock(CWaveFile* file, const std::int16_t* frames, int count);
  bool WriteOutput(int frames);  // result (or range result) and second output
  bool WriteDetection(const std::uint8_t* bytes, int count);
  bool ReadSourceBlock(std::int64_t from);  // past the source's end: the run-out
  bool PrepareRunOut();
  bool ReadDetectionBlock(std::int64_t from);
  bool SourceChannelsFit(const WAVEFILEHEADER& header) const;
  std::string MakeReport(std::int64_t first, double elapsed, double ratio) const;

  // Engine identity: -1 mono, 0 left, 1 right, and the detection bits of its channel.
  int channel_ = -1;
  std::uint8_t alarmBit_ = 2;
  std::uint8_t markBit_ = 4;
  std::uint8_t periodicBit_ = 64;
  std::uint8_t clearMask_ = 0xB9;
  int framesPerBlock_ = kReadBlock;      // frames read at a time
  int stride_ = 1;                       // samples per frame of the read block
  bool sharedOutput_ = false;            // OR detection bits into a shared block
  ClickSharedBlocks* shared_ = nullptr;  // the pair's blocks (channel engines)

  ProgressWindowFactory progressFactory_;
  plat::ProgressCallback callback_;
  bool reportFlag_ = true;
  std::unique_ptr<plat::IProgress> ownProgress_;
  plat::IProgress* progress_ = nullptr;
  ProgressThrottle ownThrottle_{nullptr};
  ProgressThrottle* throttle_ = nullptr;  // passes reports on to progress_ (shared by a pair)
  bool interrupted_ = false;  // stopped before the end of the range
  bool failed_ = false;       // a file failed or a numerical error
  bool writeFailed_ = false;  // a block write failed

  Config cfg_;
  std::string secondName_;  // the caller's name for the second output, empty for the derived one
  std::string* heldReport_ = nullptr;  // where the report of a whole run goes instead of a box
  const CClickParams* params_ = nullptr;
  CClickRunStats* stats_ = nullptr;

  std::unique_ptr<CWaveFile> ownSource_, ownResult_, ownRangeResult_, ownSecond_;
  std::unique_ptr<CDetFile> ownDetection_;
  Files files_;
  bool detExisted_ = false;  // the detection file existed when the run started

  // Work buffers (Allocate).
  std::unique_ptr<CClickModel> model_;
  std::unique_ptr<CClickPreDetector> preDetector_;
  std::unique_ptr<CLargeBlockFill> fill_;
  std::vector<std::int16_t> readBlock_;
  std::vector<std::uint8_t> detReadBlock_;
  std::vector<std::int16_t> ownResultBlock_, ownSecondBlock_;
  std::vector<std::uint8_t> ownDetBlock_;
  std::int16_t* outResult_ = nullptr;  // result block, frames of outStride_ samples
  std::int16_t* outSecond_ = nullptr;
  std::uint8_t* outDet_ = nullptr;
  int outStride_ = 1;
  std::vector<float> sampleRing_;      // pre-emphasised input
  std::vector<std::uint8_t> detRing_;  // detection byte per ring position (repairing)
  std::vector<float> levelRing_;       // level when each delayed sample entered
  std::array<float, kShortRing> delayedRing_{};
  std::array<std::uint8_t, kShortRing> flagRing_{};  // bit 0 alarm, bit 1 periodic
  std::array<bool, kRing> fullScaleRing_{};          // the recorded sample is at full scale
  // The run-out: the frames the look-ahead reads past the source's end, the source's last
  // frames predicted on (PrepareRunOut).
  static constexpr int kRunOutFrames = kDelay + kOrder + 2;
  std::array<std::int16_t, 2 * kRunOutFrames> runOut_{};

  // Run state.
  bool repairing_ = false;    // alarms come from the detection file
  bool rangeResult_ = false;  // the output goes to the range-result file
  bool writesDet_ = false;    // the run writes the detection file
  bool speech_ = false;
  bool detection_ = false;
  bool largeSteps_ = false;    // the loop opens and fills large blocks
  bool keepPreRings_ = false;  // the pre-detector keeps the rings of the fill from after
  bool secondOn_ = false;      // the second output is written
  bool newestMarked_ = false;
  bool numericFault_ = false;  // an emitted value was not a number
  std::int64_t start_ = 0, end_ = 0, pos_ = 0, firstOut_ = 0;
  std::int64_t sourceLength_ = 0;
  std::int64_t outIndex_ = 0;      // emissions so far
  std::int64_t windowFirst_ = -1;  // output indices written, -1 for all
  std::int64_t windowLast_ = -1;
  int writeIndex_ = 0, detIndex_ = 0;
  int readIndex_ = 0, detReadIndex_ = 0;
  int L_ = kOrder + 1;
  float openVariance_ = 1.0f;  // one-step innovation variance when the open alarm began
  // The course of an open alarm's distance from the extrapolation (the innovation), from the
  // sample that opened it: a click's tail falls towards the extrapolation with one sign, a
  // click's ringing dies away about it.
  class AlarmTail {
   public:
    AlarmTail() = default;
    explicit AlarmTail(float e);
    // Takes the innovation e of the alarm's next sample.
    void Next(float e);
    // Takes the innovation e of a sample the input clipped: the click reaches at least the
    // peak there, so it counts as |e| or the peak, whichever is larger.
    void NextClipped(float e);
    // |e| fell from the previous sample's with the peak's sign, and the course has neither
    // changed sign nor risen again since the peak.
    bool Falls() const { return falls_; }
    // Every local maximum of |e| after the first fall lies below kDecay times the one
    // before it (a damped oscillation of either sign).
    bool DiesAway() const { return diesAway_; }
    float Peak() const { return peak_; }  // the largest |e| so far

   private:
    static constexpr float kDecay = 0.7f;
    float peak_ = 0.0f, previous_ = 0.0f, lastMaximum_ = 0.0f;
    bool positive_ = false, declined_ = false, broken_ = false, falls_ = false;
    bool rising_ = false, fallen_ = false, grown_ = false, diesAway_ = false;
  };
  AlarmTail tail_;
  bool letGoInAlarm_ = false;  // a sample of the open alarm was let go (held out of the state)
  float xPrev_ = 0.0f;
  int interventions_ = 0;
  int progressInterval_ = 256;  // N [positions]
  int progressCountdown_ = 0;
  std::chrono::steady_clock::time_point startTime_{};

 private:
  void HandleMarkByte(std::uint8_t b, std::int64_t delayedPos, int newest, int delayed);
  static bool FullScale(float x);  // a recorded sample at +-32,767 (or -32,768)
  float RecordedError(float xm, int delayed) const;
  void CloseAlarm(int delayed);
  bool FillLeavesRange(int n, int delayed) const;
  void KeepRecorded(int n, int delayed);
  void Recompute(int n, int delayed);
  void Emit(int j, int delayed, bool normal);
  void StoreEmission(std::int16_t filtered, std::int16_t unfiltered, std::uint8_t flag);
  bool CloseFiles();
  bool CompleteRangeResult();
  void FinishStats(double elapsed, double ratio);
};
