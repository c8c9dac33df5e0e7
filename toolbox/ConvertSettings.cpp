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
