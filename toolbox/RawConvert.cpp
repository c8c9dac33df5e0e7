/*
 * Converts between headerless PCM files and canonical WAV files, whose data starts at byte 44. The
 * copy paths, RawToWavCopy and WavToRawCopy, stream whole frames block by block into a new file.
 * They answer -1 on failure, 0 when done and 1 when the progress callback asks to stop. The
 * in-place paths overwrite the first 44 bytes with a header, or with zeros, and move the file to
 * its new name through ReplaceHeaderAndRename. That function puts the old bytes back when either
 * step fails. CheckRawFormat, IsCanonicalWav and CanConvertInPlace are the checks the callers make
 * first.
 */
#include "toolbox/RawConvert.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "platform/WriteFailureWatch.h"
#include "storage/BufferedFile.h"
#include "storage/CompanionFile.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "storage/WaveFile.h"
#include "toolbox/OutputFiles.h"

namespace {

// The buffer holds kBlock × blockAlign bytes, for example 8192 × 4 = 32768 bytes for 16-bit
// stereo.
constexpr std::int32_t kBlock = 8192;  // [frames]
constexpr unsigned kMsgDiskFull = 5017;
constexpr unsigned kMsgOutOfMemory = 5281;
constexpr unsigned kMsgWriteError = 5299;
constexpr unsigned kCauseNotReadInFull = 5940;          // "%s could not be read in full"
constexpr unsigned kMsgNotConverted = 5941;             // "%s was not converted to %s: %s. ..."
constexpr unsigned kMsgNotConvertedNorPutBack = 5942;  // "... its first 44 bytes could not be put back ..."
// The largest data size for which the RIFF size, data + 36, still fits in 32 bits.
constexpr std::int64_t kMaxWavData = 0xFFFFFFFFLL - 36;  // [bytes]
constexpr std::int64_t kHeader = 44;                       // [bytes]

// Answers 0 when there is no callback or nothing to do. Otherwise it answers the callback's reply
// to the fraction done, and a nonzero reply stops the copy.
int Report(const plat::ProgressCallback& progress, std::int64_t done, std::int64_t total) {
  return progress && total > 0 ? progress(static_cast<double>(done) / static_cast<double>(total)) : 0;
}

WAVEFILEHEADER RawHeader(int rate, int channels, int bits, std::int64_t dataBytes) {
  WAVEFILEHEADER h;
  // One byte per sample for 8 bits, two otherwise. 16-bit stereo at 44100 Hz gives align 4 and
  // 176400 bytes per second.
  const auto align = static_cast<std::uint16_t>(channels * (bits == 8 ? 1 : 2));
  BuildWavHeader(&h, static_cast<std::uint16_t>(channels), static_cast<std::uint32_t>(rate), align,
                 static_cast<std::uint16_t>(bits), static_cast<std::uint32_t>(dataBytes));
  return h;
}

// What the message of a fast conversion that did not happen says: the source, the output
// and why; the source keeps its name and its content, or (putBack false) its first 44 bytes
// could not be put back.
void SayNotConverted(const std::string& path, const std::string& target, const std::string& why, bool putBack) {
  ShowError(plat::FormatText(plat::LoadString(putBack ? kMsgNotConverted : kMsgNotConvertedNorPutBack).c_str(),
                             PathForText(path).c_str(), PathForText(target).c_str(), why.c_str()));
}

// Writes 44 bytes at the start of the file and renames it, putting the old bytes back
// when either step fails. A failure is said once, naming the file and why.
int ReplaceHeaderAndRename(const std::string& path, const std::string& target, const std::uint8_t* bytes) {
  CBufferedFile file;
  // A failed open leaves nothing to restore and no message to add.
  if (!file.Open(path, OF_READWRITE)) return -1;  // the file class has named it
  // The old bytes are kept so they can be written back if the header write or the rename fails.
  std::array<std::uint8_t, kHeader> old{};
  const bool placed = file.Seek(0, 0) == 0;
  const std::int32_t got = placed ? file.Read(old.data(), kHeader) : -1;
  if (got != kHeader) {
    file.Close();
    // A read that failed outright was said by the file class.
    if (placed && got >= 0)
      SayNotConverted(path, target, plat::FormatText(plat::LoadString(kCauseNotReadInFull).c_str(),
                                                     PathForText(path).c_str()),
                      true);
    return -1;
  }
  // An empty why means the new bytes were written and the file closed.
  std::string why;
  {
    // The file class leaves a failed write to the one message below.
    plat::WriteFailureWatch watch;
    const bool written = file.Seek(0, 0) == 0 && file.Write(bytes, kHeader) == kHeader;
    const bool closed = file.Close() == 1;
    // Falls back to EIO when the watch saw no error code.
    if (!written || !closed) why = WriteFailureCause(watch.Error() != 0 ? watch.Error() : EIO);
  }
  if (why.empty()) {
    // errno is cleared first so that a stale value is not taken as the rename's cause.
    errno = 0;
    if (ReplaceFile(path, target) == 0) return 0;
    why = std::strerror(errno != 0 ? errno : EIO);
  }
  // Put the old bytes back: the file keeps its name and its content.
  bool putBack;
  {
    plat::WriteFailureWatch watch;
    CBufferedFile again;
    // The close result is combined with the write result, so buffered bytes that never reached the
    // file count as not put back.
    putBack = again.Open(path, OF_READWRITE) && again.Seek(0, 0) == 0 && again.Write(old.data(), kHeader) == kHeader;
    putBack = again.Close() == 1 && putBack;
  }
  SayNotConverted(path, target, why, putBack);
  return -1;
}

}  // namespace

// Answers a message id, or 0 when the format passes. The rate is checked first, so bytes per
// second must fit in 32 bits. Then the byte count must be even for every format but 8-bit mono.
// Then it must be a multiple of 4 for 16-bit stereo. Then it must fit in a WAV. Example: 16-bit
// stereo with 1002 bytes is even and passes, but 1002 % 4 = 2, so it gives 5132.
unsigned CheckRawFormat(std::int64_t rawBytes, std::int64_t rate, int channels, int bits) {
  const int align = channels * (bits == 8 ? 1 : 2);
  if (rate < 1 || rate * align > 0xFFFFFFFFLL) return 5338;
  if (rawBytes % 2 != 0 && !(bits == 8 && channels == 1)) return 5131;
  if (rawBytes % 4 != 0 && bits == 16 && channels == 2) return 5132;
  if (rawBytes > kMaxWavData) return 5402;
  return 0;
}

std::int64_t RawFileBytes(const std::string& path) {
  CBufferedFile file;
  const int shown = g_showFileErrors;
  // File-class messages are silenced only for the open; a file that cannot be opened answers -1.
  g_showFileErrors = 0;
  const bool open = file.Open(path, OF_READ) != 0;
  g_showFileErrors = shown;
  if (!open) return -1;
  const std::int64_t bytes = file.GetLength();
  file.Close();
  return bytes;
}

int RawToWavCopy(const std::string& rawPath, const std::string& wavPath, int rate, int channels, int bits,
                 const plat::ProgressCallback& progress, bool* created) {
  if (created) *created = false;
  const std::int64_t length = RawFileBytes(rawPath);
  // The length is cut down to whole frames before the check, and only the size result ends the
  // conversion. A trailing part-frame is dropped: 16-bit stereo with 1003 bytes copies 250 frames
  // (1000 bytes).
  if (length < 0 || CheckRawFormat(length - length % (channels * (bits == 8 ? 1 : 2)), rate, channels, bits) == 5402 ||
      IsSameFile(rawPath, wavPath))
    return -1;
  const WAVEFILEHEADER h = RawHeader(rate, channels, bits, 0);
  const std::int64_t frames = length / h.blockAlign;
  std::vector<std::uint8_t> buffer;
  try {
    buffer.resize(static_cast<std::size_t>(kBlock) * h.blockAlign);
  } catch (const std::bad_alloc&) {
    ShowErrorId(kMsgOutOfMemory);
    return -1;
  }
  // Fewer than two frames answers 0 without opening the raw file or creating the output.
  if (frames < 2) return 0;
  CBufferedFile raw;
  if (!raw.Open(rawPath, OF_READ)) return -1;
  CWaveFile out;
  if (!out.Open(wavPath, OF_CREATE | OF_READWRITE)) return -1;
  // created is set only once the output has been opened, so it tells the caller whether a file now
  // exists at wavPath.
  if (created) *created = true;
  out.SetExpand8Bit(0);
  out.SetHeader(h);
  int result = out.WriteHeader() >= 0 ? 0 : -1;
  for (std::int64_t done = 0; result == 0 && done < frames;) {
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(kBlock, frames - done));
    if (raw.Read(buffer.data(), n * h.blockAlign) != n * h.blockAlign) {
      result = -1;
      break;
    }
    if (out.WriteFrames(buffer.data(), n) != n) {
      ShowWriteFailureId(kMsgDiskFull);
      result = -1;
      break;
    }
    done += n;
    // A stop request sets 1, and the loop condition then ends the copy.
    if (Report(progress, done, frames)) result = 1;
  }
  // The header is written again after the loop, whatever the result, once the output's frame count
  // has been read.
  out.GetLengthFrames();
  out.WriteHeader();
  out.Close();
  raw.Close();
  return result;
}

int RawToWavInPlace(const std::string& rawPath, const std::string& wavPath, int rate, int channels, int bits) {
  const std::int64_t length = RawFileBytes(rawPath);
  // The file must be longer than 44 bytes. Its first 44 bytes are overwritten, so a 100044-byte
  // file becomes dataSize 100000 and RIFF size 100036.
  if (length <= kHeader || CheckRawFormat(length - kHeader, rate, channels, bits) == 5402) {
    ShowErrorId(kMsgWriteError);
    return -1;
  }
  std::uint8_t bytes[kHeader];
  RawHeader(rate, channels, bits, length - kHeader).Encode(bytes);
  return ReplaceHeaderAndRename(rawPath, wavPath, bytes);
}

int WavToRawCopy(CWaveFile* source, const std::string& rawPath, const plat::ProgressCallback& progress,
                 bool* created) {
  if (created) *created = false;
  WAVEFILEHEADER h;
  if (!source || !source->GetHeader(&h) || IsSameFile(source->GetFileName(), rawPath)) return -1;
  // The Restore guard puts back the source's previous setting on every return.
  const int expand = source->SetExpand8Bit(0);
  struct Restore {
    CWaveFile* f;
    int e;
    ~Restore() { f->SetExpand8Bit(e); }
  } restore{source, expand};
  const std::int64_t frames = source->GetLengthFrames();
  std::vector<std::uint8_t> buffer;
  try {
    buffer.resize(static_cast<std::size_t>(kBlock) * h.blockAlign);
  } catch (const std::bad_alloc&) {
    ShowErrorId(kMsgOutOfMemory);
    return -1;
  }
  // As in RawToWavCopy, fewer than two frames answers 0 before any output exists.
  if (frames < 2) return 0;
  CBufferedFile out;
  if (!out.Open(rawPath, OF_CREATE | OF_READWRITE)) return -1;
  if (created) *created = true;
  // Reading starts at frame 0 whatever the source's position was.
  if (source->SeekFrame(0, 0) < 0) return -1;
  int result = 0;
  for (std::int64_t done = 0; done < frames;) {
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(kBlock, frames - done));
    if (source->ReadFrames(buffer.data(), n) != n) {
      result = -1;
      break;
    }
    if (out.Write(buffer.data(), n * h.blockAlign) != n * h.blockAlign) {
      ShowWriteFailureId(kMsgDiskFull);
      result = -1;
      break;
    }
    done += n;
    if (Report(progress, done, frames)) {
      result = 1;
      break;
    }
  }
  out.Close();
  return result;
}

// Canonical means readable without file-class messages, not flagged raw, a usable format, data
// starting at byte 44, and dataSize + 44 equal to the file's length, so nothing follows the data.
bool IsCanonicalWav(const std::string& path) {
  CWaveFile file;
  const int shown = g_showFileErrors;
  g_showFileErrors = 0;
  const bool open = file.Open(path, OF_READ) != 0;
  g_showFileErrors = shown;
  WAVEFILEHEADER h;
  if (!open || file.IsRaw() || !file.GetHeader(&h) || !h.HasUsableFormat()) return false;
  const bool canonical =
      file.GetDataOffset() == kHeader && static_cast<std::int64_t>(h.dataSize) + kHeader == RawFileBytes(path);
  file.Close();
  return canonical;
}

int WavToRawInPlace(const std::string& wavPath, const std::string& rawPath) {
  if (!IsCanonicalWav(wavPath)) {
    ShowErrorId(kMsgWriteError);
    return -1;
  }
  // The raw file then begins with 44 zero bytes in place of the header.
  const std::uint8_t zeros[kHeader] = {};
  return ReplaceHeaderAndRename(wavPath, rawPath, zeros);
}

// The in-place conversions finish by moving the file with ReplaceFile. This answers whether the
// source and the output's folder lie on one file system. The folder is the text before the name:
// "/a/b.wav" gives "/a", a bare name gives ".", and "/x.wav" gives an empty string, which becomes
// the root.
bool CanConvertInPlace(const std::string& source, const std::string& output) {
  const std::size_t nameStart = FileNameStart(output);
  std::string folder = nameStart == 0 ? std::string(".") : output.substr(0, nameStart - 1);
  if (folder.empty()) folder.assign(1, '/');  // the file system's root
  return plat::OnSameFileSystem(source, folder);
}
