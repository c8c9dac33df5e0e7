#pragma once
// Processing records of the filters: the graphic equalizer (code 4), the five IIR filters
// (codes 5 to 9) and a user-defined filter of the Filter Builder (code 17). The Toolbox
// commands and the Filter Builder fill them through Set; the info dialog describes them.
// They need nothing of the tools themselves, so they live with the record base.

#include <array>
#include <cstdint>
#include <string>

#include "storage/ProcessRecord.h"

// Code 4, 24 bytes: int16 band count at 0, int16 band settings v at 2 (up to 10; the gain
// is -v dB), int16 linear phase at 22.
class CEqualizerRecord : public CProcessRecord {
 public:
  static constexpr int kMaxBands = 10;

  struct Params {
    std::int16_t bandCount = 0;
    std::array<std::int16_t, kMaxBands> settings{};
    std::int16_t linearPhase = 0;
  };

  int GetCode() const override { return 4; }
  unsigned GetNameId() const override { return 5223; }
  std::size_t GetSize() const override { return 24; }
  void Describe(std::string& out) const override;

  Params Get() const;
  void Set(const Params& params);
};

// Codes 5 to 9, 14 bytes: float (lower) cutoff or centre frequency at 0, float higher
// cutoff at 4 (band filters only), int16 attenuation [dB/oct] or for the notch the
// rejection band [Hz] at 8, 2 reserved bytes, int16 linear phase at 12.
class CIirFilterRecord : public CProcessRecord {
 public:
  struct Params {
    float frequency = 0.0f;        // [Hz]
    float higherFrequency = 0.0f;  // [Hz]
    std::int16_t attenuation = 0;  // [dB/oct]; notch: rejection band [Hz]
    std::int16_t linearPhase = 0;
  };

  std::size_t GetSize() const override { return 14; }
  void Describe(std::string& out) const override;

  Params Get() const;
  void Set(const Params& params);

 protected:
  // The string id of the description format; two frequencies or one.
  virtual unsigned DescribeFormatId() const = 0;
  virtual bool IsBandFilter() const { return false; }
};

class CLowPassRecord : public CIirFilterRecord {
 public:
  int GetCode() const override { return 5; }
  unsigned GetNameId() const override { return 5224; }

 protected:
  unsigned DescribeFormatId() const override { return 5233; }
};

class CHighPassRecord : public CIirFilterRecord {
 public:
  int GetCode() const override { return 6; }
  unsigned GetNameId() const override { return 5225; }

 protected:
  unsigned DescribeFormatId() const override { return 5234; }
};

class CBandPassRecord : public CIirFilterRecord {
 public:
  int GetCode() const override { return 7; }
  unsigned GetNameId() const override { return 5226; }

 protected:
  unsigned DescribeFormatId() const override { return 5235; }
  bool IsBandFilter() const override { return true; }
};

class CBandStopRecord : public CIirFilterRecord {
 public:
  int GetCode() const override { return 8; }
  unsigned GetNameId() const override { return 5227; }

 protected:
  unsigned DescribeFormatId() const override { return 5237; }
  bool IsBandFilter() const override { return true; }
};

class CNotchRecord : public CIirFilterRecord {
 public:
  int GetCode() const override { return 9; }
  unsigned GetNameId() const override { return 5228; }

 protected:
  unsigned DescribeFormatId() const override { return 5236; }
};

// Code 17, 72 bytes: the filter name in a 64-byte field (at most 63 characters and a
// zero), then the processing time / play time ratio as a double at 64.
class CUserFilterRecord : public CProcessRecord {
 public:
  static constexpr std::size_t kNameField = 64;  // [bytes]

  struct Params {
    std::string name;  // at most 63 characters are kept
    double timeRatio = 0.0;
  };

  int GetCode() const override { return 17; }
  unsigned GetNameId() const override { return 5349; }
  std::size_t GetSize() const override { return 72; }
  void Describe(std::string& out) const override;

  Params Get() const;
  void Set(const Params& params);
};
