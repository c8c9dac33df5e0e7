/*
 * In-place and file-to-file edits on raw sample data: mute, reverse, scale, find the peak, and
 * take the difference of two files, plus the gain arithmetic that the Scale dialog uses. Each
 * routine works in fixed-size blocks through ReadAt and WriteAt. It turns off the soundfile's
 * 8-bit expansion so that 8-bit data is handled as unsigned bytes. Ask passes the fraction done to
 * an optional callback, where a non-zero answer stops the work. The routines answer 0 when done, 1
 * when stopped, and -1 on error.
 */
#include "toolbox/SimpleEdits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "platform/FileApi.h"
#include "storage/MessageBoxes.h"
#include "storage/WaveFile.h"
#include "toolbox/RawSamples.h"

namespace {

constexpr unsigned kMsgDiskFull = 5017;
constexpr std::int64_t kEditBlockFrames = 12288;  // 49,152 bytes of 16-bit stereo
constexpr std::int64_t kMuteStepFrames = 1024;
constexpr std::int64_t kReverseFileBlock = 16384;
constexpr std::int64_t kPeakStepFrames = 16384;

int Ask(const plat::ProgressCallback& progress, double fraction) {
  return progress ? progress(fraction) : 0;
}

// Reverses the order of `count` units of `unit` bytes in place.
void ReverseUnits(std::uint8_t* data, std::int64_t count, int unit) {
  std::uint8_t tmp[16];
  for (std::int64_t i = 0, j = count - 1; i < j; ++i, --j) {
    std::memcpy(tmp, data + i * unit, unit);
    std::memcpy(data + i * unit, data + j * unit, unit);
    std::memcpy(data + j * unit, tmp, unit);
  }
}

// pos and count are in the file's own units, which are frames for every caller here.
bool ReadAt(CBufferedFile* file, std::int64_t pos, void* buffer, std::int64_t count) {
  if (file->Seek(pos, 0) < 0) return false;
  return file->Read(buffer, static_cast<std::int32_t>(count)) == count;
}

bool WriteAt(CBufferedFile* file, std::int64_t pos, const void* buffer, std::int64_t count) {
  if (file->Seek(pos, 0) < 0) return false;
  return file->Write(buffer, static_cast<std::int32_t>(count)) == count;
}

// One swap of Reverse: the d units at lo and the d units at hiStart trade places, each
// block reversed. Self-inverse, which is how a stopped run is put back.
bool SwapBlocks(CBufferedFile* file, std::int64_t lo, std::int64_t hiStart, std::int64_t d, int unit,
                std::vector<std::uint8_t>& a, std::vector<std::uint8_t>& b) {
  // For example, with unit 4, lo 0, hiStart 100 and d 3, frames 0,1,2 and 100,101,102 become
  // 102,101,100 and 2,1,0.
  if (!ReadAt(file, lo, a.data(), d) || !ReadAt(file, hiStart, b.data(), d)) return false;
  ReverseUnits(a.data(), d, unit);
  ReverseUnits(b.data(), d, unit);
  if (!WriteAt(file, lo, b.data(), d)) {
    ShowWriteFailureId(kMsgDiskFull);
    return false;
  }
  if (!WriteAt(file, hiStart, a.data(), d)) {
    ShowWriteFailureId(kMsgDiskFull);
    // Put the first block back as it was before this swap.
    ReverseUnits(a.data(), d, unit);
    // The result of this restoring write is not checked. The call answers false either way.
    WriteAt(file, lo, a.data(), d);
    return false;
  }
  return true;
}

}  // namespace

// The range first..last is inclusive. Silence is 128 for unsigned 8-bit samples and 0 for 16-bit.
// A stop answers 1 only while frames remain, so a stop after the last block answers 0.
int MuteRange(std::int64_t first, std::int64_t last, CWaveFile* file, const plat::ProgressCallback& progress) {
  RawFormat f;
  if (!GetRawFormat(file, f)) return -1;
  if (first < 0 || first > last) return 0;
  ExpansionOff raw(file);
  std::vector<std::uint8_t> silence(static_cast<std::size_t>(kMuteStepFrames * f.frameBytes),
                                    f.is8Bit ? 128 : 0);
  const std::int64_t total = last - first + 1;
  for (std::int64_t pos = first; pos <= last;) {
    const std::int64_t n = std::min(kMuteStepFrames, last - pos + 1);
    if (!WriteAt(file, pos, silence.data(), n)) {
      ShowWriteFailureId(kMsgDiskFull);
      return -1;
    }
    pos += n;
    if (Ask(progress, static_cast<double>(pos - first) / static_cast<double>(total))) return pos <= last ? 1 : 0;
  }
  return 0;
}

// Swaps blocks inward from both ends of the inclusive range. For example, with 0..29999, the first
// swap trades [0,12288) with [17712,30000), and the second trades [12288,15000) with
// [15000,17712). Each swap is logged so a stop or failure can be undone.
int ReverseSampleRange(std::int64_t first, std::int64_t last, CBufferedFile* file,
                       const plat::ProgressCallback& progress) {
  if (!file) return -1;
  if (first < 0 || first >= last) return 0;
  const int unit = file->GetUnitSize();
  if (unit <= 0 || unit > 16) return -1;
  std::vector<std::uint8_t> a(static_cast<std::size_t>(kEditBlockFrames * unit));
  std::vector<std::uint8_t> b(a.size());
  struct Step {
    std::int64_t lo, hiStart, d;
  };
  std::vector<Step> done;
  std::int64_t lo = first;
  std::int64_t hi = last;
  int status = 0;
  while (lo < hi) {
    const std::int64_t d = std::min((hi - lo + 1) / 2, kEditBlockFrames);
    hi -= d;
    if (!SwapBlocks(file, lo, hi + 1, d, unit, a, b)) {
      status = -1;
      break;
    }
    done.push_back({lo, hi + 1, d});
    lo += d;
    // Progress is asked only while frames remain unswapped, so a stop never comes after the last
    // swap.
    if (lo < hi && Ask(progress, static_cast<double>((lo - first) + (last - hi)) / static_cast<double>(last - first))) {
      status = 1;
      break;
    }
  }
  if (status != 0) {
    // Undo the swaps already made, so the range is as it was.
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
      if (!SwapBlocks(file, it->lo, it->hiStart, it->d, unit, a, b)) return -1;
    }
  }
  return status;
}

// Reads the source from its end backward in blocks and writes each block reversed. It writes at
// the destination's current position, so the destination grows from its start in order. A stop
// answers 1 with the blocks written so far left in place.
int ReverseFile(CBufferedFile* source, CBufferedFile* destination, const plat::ProgressCallback& progress) {
  if (!source || !destination) return -1;
  const int unit = source->GetUnitSize();
  const std::int64_t length = source->GetLength();
  if (length <= 0) return 0;
  if (unit <= 0 || unit > 16) return -1;
  std::vector<std::uint8_t> a(static_cast<std::size_t>(kReverseFileBlock * unit));
  std::vector<std::uint8_t> b(a.size());
  std::int64_t remaining = length;
  while (remaining > 0) {
    if (Ask(progress, static_cast<double>(length - remaining) / static_cast<double>(length))) return 1;
    const std::int64_t n = std::min(remaining, kReverseFileBlock);
    remaining -= n;
    if (!ReadAt(source, remaining, a.data(), n)) return -1;
    for (std::int64_t i = 0; i < n; ++i) std::memcpy(b.data() + (n - 1 - i) * unit, a.data() + i * unit, unit);
    if (destination->Write(b.data(), static_cast<std::int32_t>(n)) != n) return -1;
  }
  return 0;
}

// !(y < 32767) is also true for NaN, which gives 0. The cast truncates toward zero, so -3 × 0.5 =
// -1.5 gives -1.
std::int16_t ScaleSample16(std::int16_t x, float factor) {
  const float y = static_cast<float>(x) * factor;
  if (!(y < 32767.0f)) return y != y ? 0 : 32767;
  if (y <= -32768.0f) return -32768;
  return static_cast<std::int16_t>(y);
}

// Works on the signed value around 128. For example, 200 becomes 72, and 72 × 2 = 144 clips to 127
// and is stored as 255.
std::uint8_t ScaleSample8(std::uint8_t b, float factor) {
  const float y = static_cast<float>(static_cast<int>(b) - 128) * factor;
  int v;
  if (!(y < 127.0f)) {
    v = y != y ? 0 : 127;
  } else if (y <= -128.0f) {
    v = -128;
  } else {
    v = static_cast<int>(y);
  }
  return static_cast<std::uint8_t>(v + 128);
}

int ScaleSamples(std::int64_t first, std::int64_t last, CWaveFile* file, float factor,
                 const plat::ProgressCallback& progress) {
  RawFormat f;
  if (!GetRawFormat(file, f)) return -1;
  if (first < 0 || first > last) return 0;
  ExpansionOff raw(file);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kEditBlockFrames * f.frameBytes));
  const std::int64_t total = last - first + 1;
  for (std::int64_t pos = first; pos <= last;) {
    const std::int64_t n = std::min(kEditBlockFrames, last - pos + 1);
    if (!ReadAt(file, pos, buffer.data(), n)) return -1;
    const std::int64_t samples = n * f.channels;
    if (f.is8Bit) {
      for (std::int64_t i = 0; i < samples; ++i) buffer[i] = ScaleSample8(buffer[i], factor);
    } else {
      for (std::int64_t i = 0; i < samples; ++i) {
        std::int16_t x;
        std::memcpy(&x, &buffer[i * 2], 2);
        x = ScaleSample16(x, factor);
        std::memcpy(&buffer[i * 2], &x, 2);
      }
    }
    // The stop check comes before the block's write, so a stop leaves this block unscaled and the
    // earlier blocks scaled.
    if (Ask(progress, static_cast<double>(pos - first) / static_cast<double>(total))) return 1;
    if (!WriteAt(file, pos, buffer.data(), n)) {
      ShowWriteFailureId(kMsgDiskFull);
      return -1;
    }
    pos += n;
  }
  Ask(progress, 1.0);
  return 0;
}

int FindPeak(std::int64_t first, std::int64_t last, CWaveFile* file, const plat::ProgressCallback& progress) {
  RawFormat f;
  if (!GetRawFormat(file, f)) return -1;
  if (first < 0 || first > last) return 0;
  ExpansionOff raw(file);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kPeakStepFrames * f.frameBytes));
  // Starting from opposite extremes, so the first sample sets both lo and hi.
  int lo = f.is8Bit ? 255 : 32767;
  int hi = f.is8Bit ? 0 : -32768;
  const std::int64_t total = last - first + 1;
  for (std::int64_t pos = first; pos <= last;) {
    const std::int64_t n = std::min(kPeakStepFrames, last - pos + 1);
    if (!ReadAt(file, pos, buffer.data(), n)) return -1;
    const std::int64_t samples = n * f.channels;
    if (f.is8Bit) {
      for (std::int64_t i = 0; i < samples; ++i) {
        lo = std::min<int>(lo, buffer[i]);
        hi = std::max<int>(hi, buffer[i]);
      }
    } else {
      for (std::int64_t i = 0; i < samples; ++i) {
        std::int16_t x;
        std::memcpy(&x, &buffer[i * 2], 2);
        lo = std::min<int>(lo, x);
        hi = std::max<int>(hi, x);
      }
    }
    pos += n;
    // The callback's answer is ignored, so the search cannot be stopped.
    Ask(progress, static_cast<double>(pos - first) / static_cast<double>(total));
  }
  if (f.is8Bit) {
    lo -= 128;
    hi -= 128;
  }
  // For 8-bit data a byte of 0 becomes -128, giving a peak of 128. For 16-bit data a sample of
  // -32768 gives 32768, which is answered as -32768 so it stays apart from the error -1.
  const int peak = std::max(std::abs(lo), std::abs(hi));
  return peak == 32768 ? -32768 : peak;
}

float MaximumGain(int peak, bool is8Bit) {
  // A silent range, with a peak of 0, is treated as a peak of 1.
  if (peak == 0) peak = 1;
  if (is8Bit) return 128.0f / static_cast<float>(peak);
  // For example, a peak of 16384 gives about 1.99994. The -32768 peak gives 1.0.
  return peak > 0 ? 32767.0f / static_cast<float>(peak) : -32768.0f / static_cast<float>(peak);
}

float MaximizeFactor(int peak, bool is8Bit) {
  // Zero, negative values and the -32768 peak from FindPeak all become 1.
  if (peak <= 0) peak = 1;
  const int full = is8Bit ? 127 : 32767;
  float factor = static_cast<float>(full) / static_cast<float>(peak);
  // The float quotient can land a hair below full / p, so that the peak truncates to one
  // less than full scale; step up to the first factor that reaches it.
  while (static_cast<int>(static_cast<float>(peak) * factor) < full)
    factor = std::nextafter(factor, std::numeric_limits<float>::infinity());
  return factor;
}

bool IsValidScaleFactor(float factor) {
  // NaN and both infinities fail isfinite. Zero and negative factors fail the second test.
  return std::isfinite(factor) && factor > 0.0f;
}

// Writes a − b sample by sample over the shorter file's length. If a file gives a short read with
// no error count, *unread names that file. The output header is rewritten whatever the status.
int CompareFiles(CWaveFile* a, CWaveFile* b, CWaveFile* out, const plat::ProgressCallback& progress,
                 CWaveFile** unread) {
  if (unread) *unread = nullptr;
  RawFormat f;
  if (!GetRawFormat(a, f) || !b || !out) return -1;
  ExpansionOff rawA(a);
  ExpansionOff rawB(b);
  ExpansionOff rawOut(out);
  const std::int64_t count = std::min(a->GetLengthFrames(), b->GetLengthFrames());
  std::vector<std::uint8_t> x(static_cast<std::size_t>(kEditBlockFrames * f.frameBytes));
  std::vector<std::uint8_t> y(x.size());
  int status = 0;
  if (a->SeekFrame(0, 0) < 0 || b->SeekFrame(0, 0) < 0 ||
      out->SeekFrame(0, 0) < 0)
    status = -1;
  for (std::int64_t pos = 0; status == 0 && pos < count;) {
    const std::int64_t n = std::min(kEditBlockFrames, count - pos);
    CWaveFile* stopped = nullptr;
    // The inner loop stops at the first file that falls short, so b is not read after a fails.
    for (auto [file, buffer] : {std::pair{a, x.data()}, std::pair{b, y.data()}}) {
      const std::int32_t got = file->ReadFrames(buffer, static_cast<std::int32_t>(n));
      if (got == n) continue;
      if (got >= 0) stopped = file;  // short: nothing has said so
      status = -1;
      break;
    }
    if (status != 0) {
      if (unread) *unread = stopped;
      break;
    }
    const std::int64_t samples = n * f.channels;
    if (f.is8Bit) {
      // Wraps modulo 256 around 128. For example, 200 − 100 + 128 = 228.
      for (std::int64_t i = 0; i < samples; ++i) x[i] = static_cast<std::uint8_t>(x[i] - y[i] + 128);
    } else {
      for (std::int64_t i = 0; i < samples; ++i) {
        std::uint16_t s;
        std::uint16_t t;
        std::memcpy(&s, &x[i * 2], 2);
        std::memcpy(&t, &y[i * 2], 2);
        // For example, 30000 − (−10000) = 40000, which wraps to −25536.
        s = static_cast<std::uint16_t>(s - t);  // wraps in 16 bits
        std::memcpy(&x[i * 2], &s, 2);
      }
    }
    if (out->WriteFrames(x.data(), static_cast<std::int32_t>(n)) != n) {
      ShowWriteFailureId(kMsgDiskFull);
      status = -1;
      break;
    }
    pos += n;
    // A stop after the last block is not reported, and the status stays 0.
    if (Ask(progress, static_cast<double>(pos) / static_cast<double>(count)) && pos < count) status = 1;
  }
  out->GetLengthFrames();
  out->WriteHeader();
  return status;
}
