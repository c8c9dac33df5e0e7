#pragma once
// Processing records of the restoration engines: DeClick (codes 1 and 21, the latter with
// the maximum alarm length), DeNoise (2), DeHiss (3) and ReTouch (14). The runs fill them
// through Set and hand the block to the soundtree registration; the info dialog describes
// them.

#include <array>
#include <cstdint>
#include <string>

#include "storage/ProcessRecord.h"

// Codes 1 and 21. Block: int16 mode bits at 0, float smoothing at 2, float postfiltering
// at 6, float threshold at 10, int16 ReTouch at 14, int32 interventions at 16, float time
// ratio at 20, three floats of tuning at 24, int16 detection-, smoothing- and
// postfiltering-off at 36, 38, 40; code 21 adds int16 maximum alarm length at 42.
class CDeClickRecord : public CProcessRecord {
 public:
  // Mode bits: channels, then signal.
  static constexpr int kMono = 0x01, kPseudoStereo = 0x02, kStereo = 0x04, kStereoLeft = 0x08,
                       kStereoRight = 0x10, kMusic = 0x20, kMusicAndSpeech = 0x40;

  struct Params {
    std::int16_t mode = 0;
    float smoothing = 0.0f;
    float postfiltering = 0.0f;
    float threshold = 0.0f;
    std::int16_t reTouch = 0;
    std::int32_t interventions = 0;
    float timeRatio = 0.0f;  // processing time / play time
    std::array<float, 3> tuning{};
    std::int16_t detectionOff = 0;
    std::int16_t smoothingOff = 0;
    std::int16_t postfilteringOff = 0;
    std::int16_t maxAlarmLength = 0;  // [samples], code 21 only
  };

  int GetCode() const override { return 1; }
  unsigned GetNameId() const override { return 5220; }
  std::size_t GetSize() const override { return 42; }
  void Describe(std::string& out) const override;

  Params Get() const;
  void Set(const Params& params);

  // The description an info file of the first layout gets for its DeClick statistics: the
  // same texts in the older arrangement ("%s,%s" before the ReTouch text, no-break spaces
  // in the last two lines).
  void DescribeFirstLayout(std::string& out) const;

 protected:
  bool HasMaxAlarm() const { return GetSize() > 42; }

 private:
  // Fills format with the mode line, the three stage texts, the maximum alarm length (when
  // withMaxAlarm), the ReTouch text, the interventions and the time ratio.
  void DescribeAs(const char* format, bool withMaxAlarm, std::string& out) const;
};

class CDeClickExRecord : public CDeClickRecord {
 public:
  int GetCode() const override { return 21; }
  std::size_t GetSize() const override { return 44; }
};

// Codes 2 and 3, 48 bytes: float weight (DeNoise) or gain (DeHiss) at 0; int16 smoothing,
// carving, frame-size and overlay indices at 4, 6, 8, 10; the noiseprint name (DeNoise) in
// a 32-byte field at 12; float time ratio at 44.
class CNoiseRecord : public CProcessRecord {
 public:
  struct Params {
    float value = 0.0f;
    std::int16_t smoothing = 0;
    std::int16_t carving = 0;
    std::int16_t frameSize = 0;
    std::int16_t overlay = 0;
    std::string noisePrint;  // at most 31 characters are kept
    float timeRatio = 0.0f;
  };

  std::size_t GetSize() const override { return 48; }

  Params Get() const;
  void Set(const Params& params);

 protected:
  // The level name of an index: of the carving list ("None" for 0) or of the other three
  // lists ("Very small" for 0); empty for an index outside the list.
  static std::string LevelName(int index, bool carving);
};

class CDeNoiseRecord : public CNoiseRecord {
 public:
  int GetCode() const override { return 2; }
  unsigned GetNameId() const override { return 5221; }
  void Describe(std::string& out) const override;
};

class CDeHissRecord : public CNoiseRecord {
 public:
  int GetCode() const override { return 3; }
  unsigned GetNameId() const override { return 5222; }
  void Describe(std::string& out) const override;
};

// Code 14: a ReTouch run, without parameters.
class CReTouchRecord : public CProcessRecord {
 public:
  int GetCode() const override { return 14; }
  unsigned GetNameId() const override { return 5303; }
};
