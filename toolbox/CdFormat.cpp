/*
 * Converts a frame range of a soundfile to 44,100 Hz 16-bit stereo along one of three paths chosen
 * from the source header. A source already in CD format is copied over the range. A 16-bit mono
 * source at 44,100 Hz is spread to stereo by MakeStereo. Any other source goes through the
 * resampler after a CD header is written. Each path truncates the destination before writing, and
 * here last is exclusive while MakeStereo's is inclusive.
 */
#include "toolbox/CdFormat.h"

#include <algorithm>

#include "storage/FileServices.h"
#include "storage/WaveFile.h"
#include "toolbox/ChannelConvert.h"
#include "toolbox/Resampler.h"

bool IsCdFormat(const CWaveFile& file) {
  WAVEFILEHEADER h;
  // All three must hold, so 16-bit mono at 44,100 Hz is not CD format.
  return file.GetHeader(&h) && h.channels == 2 && h.bitsPerSample == 16 && h.sampleRate == kCdRate;
}

int ConvertToCDFormat(CWaveFile* source, CWaveFile* destination, int order, int phase, std::int64_t first,
                      std::int64_t last, const plat::ProgressCallback& progress) {
  WAVEFILEHEADER h;
  // A null source or an unreadable header counts as a read error and is checked before the
  // destination.
  if (!source || !source->GetHeader(&h)) return kResampleReadError;
  if (!destination) return kResampleWriteError;
  const std::int64_t length = source->GetLengthFrames();
  // Normalizes the exclusive end. For example, with length 1000, first -5 and last 2000 give
  // 0..1000, and first 1200 gives first 1000 and last 1000 (empty).
  first = std::clamp<std::int64_t>(first, 0, length);
  if (last < 0 || last > length) last = length;
  last = std::max(last, first);

  if (IsCdFormat(*source)) {
    if (!destination->Recreate()) return kResampleWriteError;
    // A failed range copy is reported as a read error.
    return CopyWaveRange(source, destination, first, last - first, 0) == 0 ? kResampleDone : kResampleReadError;
  }
  if (h.channels == 1 && h.bitsPerSample == 16 && h.sampleRate == kCdRate) {
    // Handled here because passing last - 1 = first - 1 to MakeStereo would, for first 0, give -1,
    // which MakeStereo takes as the file's last frame.
    if (last == first) {  // nothing to spread: an empty stereo file
      WAVEFILEHEADER out = h;
      out.channels = 2;
      out.blockAlign = 4;
      out.bytesPerSecond = kCdRate * 4;
      out.dataSize = 0;
      if (!destination->Recreate()) return kResampleWriteError;
      destination->SetHeader(out);
      return destination->WriteHeader() < 0 ? kResampleWriteError : kResampleDone;
    }
    // MakeStereo wants the inclusive last frame; its -1 becomes a write error, while 0 (done) and
    // 1 (stopped) pass through unchanged.
    const int result = MakeStereo(source, destination, phase, first, last - 1, progress);
    return result < 0 ? kResampleWriteError : result;
  }

  // 8-bit sources and other rates: through the resampler, which reads 8-bit data expanded
  // to 16 bits.
  WAVEFILEHEADER out = h;
  // Each CD frame is two 2-byte samples, which gives blockAlign 4 and 176,400 bytes per second.
  // dataSize stays 0 until the header is rewritten after the run.
  out.sampleRate = kCdRate;
  out.channels = 2;
  out.bitsPerSample = 16;
  out.blockAlign = 4;
  out.bytesPerSecond = kCdRate * 4;
  out.dataSize = 0;
  if (!destination->Recreate() || !destination->IsBound()) return kResampleWriteError;
  destination->SetHeader(out);
  if (destination->WriteHeader() < 0) return kResampleWriteError;
  int result;
  {
    CResampler resampler(source, destination, kCdRate, order);
    resampler.SetRange(first, last);
    // Only a mono source is spread with the phase inversion; a stereo one is resampled as it is.
    if (h.channels == 1) resampler.SetStereoSpread(phase);
    result = resampler.RunCDFormat(progress);
  }
  // The resampler's block has ended by now. The header is rewritten whatever the result, so the
  // frames written so far keep a matching header; the rewrite's own answer is ignored.
  destination->GetLengthFrames();
  destination->WriteHeader();
  return result;
}
