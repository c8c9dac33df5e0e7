/*
 * Keeps each remembered settings object as a function-local static, created on its accessor's
 * first call and living for the run. Every caller of the same accessor therefore shares one
 * object.
 */
#include "toolbox/ConvertSettings.h"

CStereoRecord& RememberedStereoSettings() {
  static CStereoRecord record;
  return record;
}

CMonoRecord& RememberedMonoSettings() {
  static CMonoRecord record;
  return record;
}

CCDFormatRecord& RememberedCDFormatSettings() {
  static CCDFormatRecord record;
  return record;
}

TwoFileToolSettings& RememberedTwoFileSettings() {
  static TwoFileToolSettings settings;
  return settings;
}

RawToWavSettings& RememberedRawToWavSettings() {
  static RawToWavSettings settings;
  return settings;
}

CResampleRecord& RememberedResampleSettings() {
  static CResampleRecord record;
  return record;
}

CResampleRecord& RememberedTrimLengthSettings() {
  // Trim Length's record starts as a default record with mode set to 1, which separates it from
  // Resample's record in mode 0.
  static CResampleRecord record = [] {
    CResampleRecord r;
    CResampleRecord::Params p = r.Get();
    p.mode = 1;
    r.Set(p);
    return r;
  }();
  return record;
}

ResampleOrderSettings& RememberedResampleOrderSettings() {
  static ResampleOrderSettings settings;
  return settings;
}
