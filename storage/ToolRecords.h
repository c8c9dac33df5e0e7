#pragma once
// Processing records of the Toolbox conversions and edits: the fades (codes 10 and 11),
// Duplicate (12), Resample and Trim length (15), Reverse (16), Stereo (18), Mono (19) and
// CD format (20). Resample, Stereo, Mono and CD format records also serve their tools as
// remembered settings, which is why they carry defaults. They need nothing of the tools
// themselves, so they live with the record base.

#include <cstdint>
#include <string>

#include "storage/ProcessRecord.h"

// Codes 10 and 11, 12 bytes: int32 fade time [ms] at 0, int16 shape at 4 (0 logarithmic,
// otherwise linear), int16 level [dB] at 6 (initial level of a fade in, final level of a
// fade out), int32 0 at 8.
class CFadeRecord : public CProcessRecord {
 public:
  struct Params {
    std::int32_t timeMs = 0;  // [ms]
    std::int16_t shape = 0;
    std::int16_t level = 0;  // [dB]
  };

  std::size_t GetSize() const override { return 12; }
  void Describe(std::string& out) const override;

  Params Get() const;
  void Set(const Params& params);
};

class CFadeInRecord : public CFadeRecord {
 public:
  int GetCode() const override { return 10; }
  unsigned GetNameId() const override { return 5229; }
  unsigned GetFormatId() const override { return 5238; }
};

class CFadeOutRecord : public CFadeRecord {
 public:
  int GetCode() const override { return 11; }
  unsigned GetNameId() const override { return 5230; }
  unsigned GetFormatId() const override { return 5239; }
};

// Code 12, one byte: 1 when the copy was given an empty detection file, else 0. Also what a
// tool registers when it has no operation of its own to record.
class CDuplicateRecord : public CProcessRecord {
 public:
  int GetCode() const override { return 12; }
  unsigned GetNameId() const override { return 5261; }

  bool EmptyDetFileCreated() const { return block_[0] != 0; }
  void SetEmptyDetFileCreated(bool created) { block_[0] = created ? 1 : 0; }
};

// Code 15, 16 bytes: int32 destination rate [Hz], quality order (8 "Very good", else
// "Good"), source rate [Hz], mode (0 resample, 1 trim length).
class CResampleRecord : public CProcessRecord {
 public:
  struct Params {
    std::int32_t destinationRate = 44100;  // [Hz]
    std::int32_t order = 8;
    std::int32_t sourceRate = 22050;  // [Hz]
    std::int32_t mode = 0;
  };

  CResampleRecord() { Set(Params{}); }

  int GetCode() const override { return 15; }
  unsigned GetNameId() const override;
  std::size_t GetSize() const override { return 16; }
  void Describe(std::string& out) const override;

  Params Get() const;
  void Set(const Params& params);
};

// Code 16: a reversed soundfile, without parameters.
class CReverseRecord : public CProcessRecord {
 public:
  int GetCode() const override { return 16; }
  unsigned GetNameId() const override { return 5347; }
};

// Code 18, 4 bytes: int32 phase inversion (0 none, 1 left channel, otherwise right).
class CStereoRecord : public CProcessRecord {
 public:
  CStereoRecord() { SetPhaseInversion(0); }

  int GetCode() const override { return 18; }
  unsigned GetNameId() const override { return 5350; }
  std::size_t GetSize() const override { return 4; }
  void Describe(std::string& out) const override;

  std::int32_t PhaseInversion() const;
  void SetPhaseInversion(std::int32_t phase);
};

// Code 19, 12 bytes: int32 balance (the right channel's share [%]), int32 invert left,
// int32 invert right.
class CMonoRecord : public CProcessRecord {
 public:
  struct Params {
    std::int32_t balance = 50;  // [%] right
    std::int32_t invertLeft = 0;
    std::int32_t invertRight = 0;
  };

  CMonoRecord() { Set(Params{}); }

  int GetCode() const override { return 19; }
  unsigned GetNameId() const override { return 5353; }
  std::size_t GetSize() const override { return 12; }
  void Describe(std::string& out) const override;

  Params Get() const;
  void Set(const Params& params);
};

// Code 20, 8 bytes: int32 phase inversion as for Stereo, int32 quality order as for
// Resample.
class CCDFormatRecord : public CProcessRecord {
 public:
  struct Params {
    std::int32_t phaseInversion = 0;
    std::int32_t order = 8;
  };

  CCDFormatRecord() { Set(Params{}); }

  int GetCode() const override { return 20; }
  unsigned GetNameId() const override { return 5355; }
  std::size_t GetSize() const override { return 8; }
  void Describe(std::string& out) const override;

  Params Get() const;
  void Set(const Params& params);
};
