/*
 * Reads and writes the parameter blocks of the equalizer, IIR filter and user filter records, and
 * turns them into the info dialog's text. Each Get decodes its block field by field through
 * le::Reader, and each Set encodes the same fields in the same order through le::Writer, so both
 * must keep the byte layout given in the header. Describe calls Get and formats the values with
 * strings from the string table.
 */
#include "storage/FilterRecords.h"

#include <algorithm>

#include "platform/ByteCodec.h"
#include "platform/StringTable.h"

// Reads 2 + 10 × 2 + 2 = 24 bytes, the block's whole GetSize.
CEqualizerRecord::Params CEqualizerRecord::Get() const {
  le::Reader r(block_, GetSize());
  Params p;
  p.bandCount = r.I16();
  for (std::int16_t& v : p.settings) v = r.I16();
  p.linearPhase = r.I16();
  return p;
}

void CEqualizerRecord::Set(const Params& p) {
  le::Writer w(block_, GetSize());
  w.I16(p.bandCount);
  for (std::int16_t v : p.settings) w.I16(v);
  w.I16(p.linearPhase);
}

void CEqualizerRecord::Describe(std::string& out) const {
  const Params p = Get();
  out = plat::FormatText(plat::LoadString(5232).c_str(), static_cast<int>(p.bandCount));
  CutTo(out, 127);
  // The block holds ten settings; a larger count read from a file describes those ten.
  const int bands = std::clamp(static_cast<int>(p.bandCount), 0, kMaxBands);
  for (int i = 0; i < bands; ++i) {
    // A setting v is shown as -v dB; for example, three bands with settings 2, 0, -4 give " -2, 0,
    // 4 dB.".
    out += plat::FormatText(" %d%s", -p.settings[static_cast<std::size_t>(i)], i + 1 < bands ? "," : " dB.");
  }
  if (p.linearPhase) {
    out += "\r\n";
    out += plat::LoadString(5289);
  }
}

CIirFilterRecord::Params CIirFilterRecord::Get() const {
  le::Reader r(block_, GetSize());
  Params p;
  p.frequency = r.F32();
  p.higherFrequency = r.F32();
  p.attenuation = r.I16();
  // Skips the two reserved bytes at 10 and 11, so that linear phase is read at 12.
  r.Skip(2);
  p.linearPhase = r.I16();
  return p;
}

void CIirFilterRecord::Set(const Params& p) {
  le::Writer w(block_, GetSize());
  w.F32(p.frequency).F32(p.higherFrequency).I16(p.attenuation).Zeros(2).I16(p.linearPhase);
}

void CIirFilterRecord::Describe(std::string& out) const {
  const Params p = Get();
  const std::string& format = plat::LoadString(DescribeFormatId());
  const std::string& phase = plat::LoadString(p.linearPhase ? 5290 : 5291);
  // Band filters' formats take two frequencies and the others one, so each argument list must
  // match the format DescribeFormatId picks.
  if (IsBandFilter()) {
    out = plat::FormatText(format.c_str(), static_cast<double>(p.frequency),
                           static_cast<double>(p.higherFrequency), static_cast<int>(p.attenuation),
                           phase.c_str());
  } else {
    out = plat::FormatText(format.c_str(), static_cast<double>(p.frequency), static_cast<int>(p.attenuation),
                           phase.c_str());
  }
  CutTo(out, 127);
}

CUserFilterRecord::Params CUserFilterRecord::Get() const {
  le::Reader r(block_, GetSize());
  Params p;
  p.name = r.Text(kNameField);
  // Clipped to 63 characters, the most Set stores, even when a file's field holds no terminating
  // zero.
  if (p.name.size() > kNameField - 1) p.name.resize(kNameField - 1);
  p.timeRatio = r.F64();
  return p;
}

void CUserFilterRecord::Set(const Params& p) {
  le::Writer w(block_, GetSize());
  // At most 63 characters go into the 64-byte field, then the ratio at 64.
  w.Text(std::string_view(p.name).substr(0, kNameField - 1), kNameField).F64(p.timeRatio);
}

void CUserFilterRecord::Describe(std::string& out) const {
  const Params p = Get();
  // "\240": byte 0xA0, a no-break space of the stored character set.
  out = plat::FormatText("Filter name: %s\r\nProcessing\240time/play\240time\240ratio:\240%2.3f.",
                         p.name.c_str(), p.timeRatio);
  CutTo(out, 255);
}
