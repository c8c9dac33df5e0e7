/*
 * Decodes, encodes and describes the parameter blocks of the DeClick, DeNoise and DeHiss records.
 * Get and Set walk the block field by field through le::Reader and le::Writer, bounded by
 * GetSize(), so the order of their calls must match the offsets documented in the header. Describe
 * turns the decoded Params into the info dialog's text. DeClick builds a mode line and three stage
 * texts, then fills one of two formats depending on whether the maximum alarm length is present.
 * DeNoise and DeHiss fill string-table formats with level names.
 */
#include "storage/RestoreRecords.h"

#include "platform/ByteCodec.h"
#include "platform/StringTable.h"

namespace {

// Texts of the DeClick description. "\240" is byte 0xA0, a no-break space of the stored
// 8-bit character set (written in octal, which cannot run on into the next letter).
const char* ChannelText(int mode) {
  // The checks run from the most specific channel bit down, so a mode with several channel bits
  // takes the first match. Example: 0x14 (stereo and right) reads "stereo right".
  if (mode & CDeClickRecord::kStereoRight) return "stereo\240right";
  if (mode & CDeClickRecord::kStereoLeft) return "stereo\240left";
  if (mode & CDeClickRecord::kStereo) return "stereo";
  if (mode & CDeClickRecord::kPseudoStereo) return "pseudostereo\240";
  if (mode & CDeClickRecord::kMono) return "mono";
  return "";
}

const char* SignalText(int mode) {
  if (mode & CDeClickRecord::kMusicAndSpeech) return "music\240and\240speech";
  if (mode & CDeClickRecord::kMusic) return "music";
  return "";
}

// One stage of the DeClick description: the "off" text of the table, or the factor.
std::string StageText(bool off, unsigned offTextId, const char* format, float value) {
  // A stage that is switched off shows the table's text instead of its factor. Either text is cut
  // to 31 characters.
  std::string text = off ? plat::LoadString(offTextId) : plat::FormatText(format, static_cast<double>(value));
  if (text.size() > 31) text.resize(31);
  return text;
}

constexpr std::size_t kNameField = 32;  // noiseprint name field [bytes]

}  // namespace

CDeClickRecord::Params CDeClickRecord::Get() const {
  le::Reader r(block_, GetSize());
  Params p;
  p.mode = r.I16();
  p.smoothing = r.F32();
  p.postfiltering = r.F32();
  p.threshold = r.F32();
  p.reTouch = r.I16();
  p.interventions = r.I32();
  p.timeRatio = r.F32();
  for (float& t : p.tuning) t = r.F32();
  p.detectionOff = r.I16();
  p.smoothingOff = r.I16();
  p.postfilteringOff = r.I16();
  // Only code 21's 44-byte block has this field at offset 42. For code 1 the read is skipped, and
  // maxAlarmLength keeps its 0 default.
  if (HasMaxAlarm()) p.maxAlarmLength = r.I16();
  return p;
}

void CDeClickRecord::Set(const Params& p) {
  le::Writer w(block_, GetSize());
  // The write order must mirror Get. The offsets 0, 2, 6, 10, 14, 16, 20, 24, 36, 38 and 40 follow
  // from the field sizes taken in this order.
  w.I16(p.mode).F32(p.smoothing).F32(p.postfiltering).F32(p.threshold).I16(p.reTouch);
  w.I32(p.interventions).F32(p.timeRatio);
  for (float t : p.tuning) w.F32(t);
  w.I16(p.detectionOff).I16(p.smoothingOff).I16(p.postfilteringOff);
  if (HasMaxAlarm()) w.I16(p.maxAlarmLength);
}

void CDeClickRecord::Describe(std::string& out) const {
  // The two formats differ by one extra "%s" for the alarm text, which DescribeAs passes only when
  // withMaxAlarm is true, so each format must stay paired with its flag.
  if (!HasMaxAlarm()) {
    DescribeAs(
        "%s\r\n%s, %s,\r\n%s, %s\r\nTotal number of interventions: %d,\r\nProcessing time/play time ratio: "
        "%2.3f.",
        false, out);
    return;
  }
  DescribeAs(
      "%s\r\n%s, %s,\r\n%s, %s, %s\r\nTotal number of interventions: %d,\r\nProcessing time/play time ratio: "
      "%2.3f.",
      true, out);
}

void CDeClickRecord::DescribeFirstLayout(std::string& out) const {
  DescribeAs(
      "%s\r\n%s, %s,\r\n%s,%s\r\nTotal\240number\240of\240interventions:\240%d,\r\n"
      "Processing\240time/play\240time\240ratio:\240%2.3f.",
      false, out);
}

void CDeClickRecord::DescribeAs(const char* format, bool withMaxAlarm, std::string& out) const {
  const Params p = Get();
  const std::string modeLine =
      plat::FormatText(plat::LoadString(5147).c_str(), ChannelText(p.mode), SignalText(p.mode));
  const std::string threshold =
      StageText(p.detectionOff != 0, 103, "Detection\240threshold:\240%2.3f", p.threshold);
  const std::string smoothing =
      StageText(p.smoothingOff != 0, 107, "Smoothing\240factor:\240%2.3f", p.smoothing);
  const std::string postfiltering =
      StageText(p.postfilteringOff != 0, 108, "Postfiltering\240factor:\240%2.3f", p.postfiltering);
  // An unset ReTouch flag gives an empty text, so its "%s" in the format expands to nothing.
  const char* reTouch = p.reTouch ? "Retouch," : "";
  const double ratio = p.timeRatio;
  if (!withMaxAlarm) {
    out = plat::FormatText(format, modeLine.c_str(), threshold.c_str(), smoothing.c_str(),
                           postfiltering.c_str(), reTouch, p.interventions, ratio);
    return;
  }
  const std::string maxAlarm =
      plat::FormatText("Maximum\240length\240of\240detection\240alarms:\240%d", p.maxAlarmLength);
  out = plat::FormatText(format, modeLine.c_str(), threshold.c_str(), smoothing.c_str(),
                         postfiltering.c_str(), maxAlarm.c_str(), reTouch, p.interventions, ratio);
}

CNoiseRecord::Params CNoiseRecord::Get() const {
  le::Reader r(block_, GetSize());
  Params p;
  p.value = r.F32();
  p.smoothing = r.I16();
  p.carving = r.I16();
  p.frameSize = r.I16();
  p.overlay = r.I16();
  p.noisePrint = r.Text(kNameField);
  // A name read from the field is kept to at most 31 characters, the same limit Set uses when
  // writing.
  if (p.noisePrint.size() > kNameField - 1) p.noisePrint.resize(kNameField - 1);
  p.timeRatio = r.F32();
  return p;
}

void CNoiseRecord::Set(const Params& p) {
  le::Writer w(block_, GetSize());
  // The name is cut to 31 characters before it goes into the 32-byte field.
  const std::string_view name = std::string_view(p.noisePrint).substr(0, kNameField - 1);
  w.F32(p.value).I16(p.smoothing).I16(p.carving).I16(p.frameSize).I16(p.overlay);
  w.Text(name, kNameField).F32(p.timeRatio);
}

std::string CNoiseRecord::LevelName(int index, bool carving) {
  // Entries 5266 "None" .. 5271 "Very large". The carving list starts at "None", the
  // others at "Very small"; an index outside its list names nothing.
  const int entry = carving ? index : index + 1;
  // Example: carving index 0 gives entry 0, string 5266. Smoothing index 4 gives entry 5, string
  // 5271. Smoothing index 5 gives entry 6 and an empty name, as does any negative index.
  if (index < 0 || entry > 5) return {};
  return plat::LoadString(5266u + static_cast<unsigned>(entry));
}

void CDeNoiseRecord::Describe(std::string& out) const {
  const Params p = Get();
  // The floats are passed as double for the format's floating-point fields. The level names go in
  // the order smoothing, frame size, carving, overlay, after the noiseprint name, and string 5264
  // must expect that order.
  out = plat::FormatText(plat::LoadString(5264).c_str(), p.noisePrint.c_str(), static_cast<double>(p.value),
                         LevelName(p.smoothing, false).c_str(), LevelName(p.frameSize, false).c_str(),
                         LevelName(p.carving, true).c_str(), LevelName(p.overlay, false).c_str(),
                         static_cast<double>(p.timeRatio));
  CutTo(out, 255);
}

void CDeHissRecord::Describe(std::string& out) const {
  const Params p = Get();
  out = plat::FormatText(plat::LoadString(5265).c_str(), static_cast<double>(p.value),
                         LevelName(p.smoothing, false).c_str(), LevelName(p.frameSize, false).c_str(),
                         LevelName(p.carving, true).c_str(), LevelName(p.overlay, false).c_str(),
                         static_cast<double>(p.timeRatio));
  CutTo(out, 255);
}
