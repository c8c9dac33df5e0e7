/*
 * Turns a library entry into its fixed-size byte record and back, field by field through the
 * Writer and Reader, and moves the block, mono flag and models between an entry and the current
 * noiseprint. Problem checks an entry through a scratch noiseprint before it may serve DeNoise.
 * CutText keeps names and paths inside their zero-terminated fields.
 */
#include "restore/NoisePrintEntry.h"

#include <cstring>

#include "platform/ByteCodec.h"
#include "platform/StringTable.h"
#include "storage/WaveFile.h"

namespace {

// Length of the UTF-8 sequence a lead byte starts; 0 for a byte that cannot lead one.
std::size_t SequenceLength(unsigned char c) {
  if (c < 0x80) return 1;
  // 0xC0 and 0xC1 only start overlong two-byte forms, and 0xF5 and up would lie past U+10FFFF, so
  // they return 0 and make the text count as 8-bit.
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}

bool IsValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = SequenceLength(static_cast<unsigned char>(s[i]));
    // A sequence running past the end makes the whole text invalid.
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t j = 1; j < n; ++j) {
      if ((static_cast<unsigned char>(s[i + j]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

void EncodeModels(le::Writer& w, const CNoisePrint::Models& models) {
  for (const CNoiseModel& m : models) m.Encode(w);
}

void DecodeModels(le::Reader& r, CNoisePrint::Models& models) {
  for (CNoiseModel& m : models) m.Decode(r);
}

}  // namespace

std::string CutText(std::string_view text, std::size_t fieldSize) {
  if (fieldSize == 0) return {};
  const std::size_t zero = text.find('\0');
  // Only the part before the first zero byte is kept, since a stored field ends there.
  if (zero != std::string_view::npos) text = text.substr(0, zero);
  // The terminating zero needs one byte: with fieldSize 32, a 31-byte text is kept whole.
  if (text.size() < fieldSize) return std::string(text);
  // With a 40-byte UTF-8 name and field 32, cut starts at 31. If byte 31 continues a two-byte
  // character starting at 30, the loop moves cut to 30 and keeps 30 bytes.
  std::size_t cut = fieldSize - 1;
  if (IsValidUtf8(text)) {
    // Step back over the continuation bytes of a character that would be split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  }
  return std::string(text.substr(0, cut));
}

void CNoisePrintEntry::Encode(std::uint8_t out[kSize]) const {
  le::Writer w(out, kSize);
  w.I16(tag).Text(CutText(name, kNameField), kNameField).Text(CutText(path, kPathField), kPathField);
  w.I32(first).I32(last).Zeros(2).I16(mono);
  EncodeModels(w, left);
  EncodeModels(w, right);
  w.I32(sampleRate).I16(bitsPerSample).I16(channels).I16(hasSample).I32(sampleNumber);
  // Whatever the encoders above wrote, the rest up to kSize becomes zeros, so every record has the
  // same length.
  w.Zeros(kSize - w.Offset());
}

void CNoisePrintEntry::Decode(const std::uint8_t in[kSize]) {
  le::Reader r(in, kSize);
  tag = r.I16();
  name = r.Text(kNameField);
  path = r.Text(kPathField);
  first = r.I32();
  last = r.I32();
  // The two zero bytes Encode writes are skipped, not checked.
  r.Skip(2);
  mono = r.I16();
  DecodeModels(r, left);
  DecodeModels(r, right);
  sampleRate = r.I32();
  bitsPerSample = r.I16();
  channels = r.I16();
  hasSample = r.I16();
  sampleNumber = r.I32();
}

void CNoisePrintEntry::FillFromCurrent(const CNoisePrint& print, const WAVEFILEHEADER& format) {
  first = print.first;
  last = print.last;
  mono = print.mono;
  left = print.left;
  right = print.right;
  path = print.sourcePath;
  sampleRate = static_cast<std::int32_t>(format.sampleRate);
  bitsPerSample = static_cast<std::int16_t>(format.bitsPerSample);
  channels = static_cast<std::int16_t>(format.channels);
}

void CNoisePrintEntry::CopyToNoisePrint(CNoisePrint& print) const {
  print.sourcePath = path;
  print.first = first;
  print.last = last;
  // Present is set without looking at the models; Problem is what rejects an unusable entry.
  print.present = 1;
  print.mono = mono;
  print.left = left;
  print.right = right;
}

std::string CNoisePrintEntry::Problem() const {
  CNoisePrint print;
  CopyToNoisePrint(print);
  if (!print.AllModelsUsable()) return "an unusable noise model";
  // For example, 44100 Hz, 16 bits and 2 channels pass, while 24 bits or 0 Hz give the message.
  if (sampleRate <= 0 || (bitsPerSample != 8 && bitsPerSample != 16) || (channels != 1 && channels != 2)) {
    return plat::FormatText("an impossible format (%ld Hz, %d bits, %d channels)", static_cast<long>(sampleRate),
                            static_cast<int>(bitsPerSample), static_cast<int>(channels));
  }
  return {};
}
