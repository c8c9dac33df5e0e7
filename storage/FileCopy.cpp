// The copy operations of FileServices.h: whole files with progress, and unit ranges
// between file objects.

#include <algorithm>
#include <memory>
#include <new>

#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"

namespace {

constexpr unsigned kMsgCopyingFile = 5087;
constexpr unsigned kMsgNoSpaceForCopy = 5088;
constexpr unsigned kMsgDiskFull = 5090;
constexpr unsigned kMsgReadError = 5167;
constexpr unsigned kMsgOutOfMemory = 5281;

constexpr std::int32_t kCopyBufferBytes = 61440;
constexpr std::int64_t kProgressAbove = 50000;  // [bytes]
constexpr std::int32_t kMaxUnitsPerStep = 14336;

std::unique_ptr<std::uint8_t[]> AllocateCopyBuffer() {
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kCopyBufferBytes]);
  if (!buffer) ShowErrorId(kMsgOutOfMemory);
  return buffer;
}

// A read that delivered less than asked without failing (the file ended early, or shrank
// under us). A failed read (-1) was reported by the file class already.
void ReportShortRead(std::int32_t got, const CBufferedFile& file) {
  if (got < 0 || !g_showFileErrors) return;
  ShowError(
      plat::FormatText(plat::LoadString(kMsgReadError).c_str(), PathForText(file.GetFileName()).c_str()));
}

// Ends the wait cursor and closes the progress dialog, however the copy ends.
class CopyUi {
 public:
  CopyUi() { plat::UserServices().SetWaitCursor(true); }
  ~CopyUi() {
    if (progress_) progress_->Close();
    plat::UserServices().SetWaitCursor(false);
  }
  CopyUi(const CopyUi&) = delete;
  CopyUi& operator=(const CopyUi&) = delete;

  void ShowProgress() {
    progress_ = plat::UserServices().CreateProgress(plat::LoadString(kMsgCopyingFile));
    progress_->EnableAbort(false);
  }
  // Answers true once the user has aborted.
  bool Report(std::int64_t done, std::int64_t total) {
    if (!progress_) return false;
    const auto percent = static_cast<int>(std::min<std::int64_t>(100, done * 100 / total));
    return progress_->SetPercent(percent) != 0;
  }

 private:
  std::unique_ptr<plat::IProgress> progress_;
};

}  // namespace

int CopyFileWithProgress(const std::string& source, const std::string& destination) {
  // The source is opened first, so that a missing source never truncates the destination.
  CBufferedFile in;
  if (!in.Open(source, OF_READ)) return 1;
  CBufferedFile out;
  if (!out.Open(destination, OF_CREATE | OF_READWRITE)) {
    in.Close();
    return 1;
  }
  in.SetReadAhead(0);  // every read is larger than the read-ahead buffer

  CopyUi ui;
  auto buffer = AllocateCopyBuffer();
  if (!buffer) {
    in.Close();
    out.Close();
    return 1;
  }
  const std::int64_t length = in.GetLength();
  if (length > kProgressAbove) ui.ShowProgress();

  int result = 0;
  std::int64_t copied = 0;
  std::int64_t chunks = 0;
  while (copied < length) {
    const auto ask = static_cast<std::int32_t>(std::min<std::int64_t>(kCopyBufferBytes, length - copied));
    const std::int32_t got = in.Read(buffer.get(), ask);
    const std::int32_t written = got == ask ? out.Write(buffer.get(), got) : 0;
    if (got != ask || written != got) {
      if (got != ask) {
        ReportShortRead(got, in);
      } else {
        ShowWriteFailureId(kMsgNoSpaceForCopy);
      }
      in.Close();
      out.Delete();
      return 1;
    }
    copied += got;
    ++chunks;
    // An abort only changes the answer: the copy runs to its end, because a destination
    // left half old, half new (a restored undo file, say) would be worse than either.
    if (ui.Report(chunks * kCopyBufferBytes, length)) result = 1;
  }
  in.Close();
  out.Close();
  return result;
}

int CopyFileRange(CBufferedFile* source, CBufferedFile* destination, std::int64_t sourcePos,
                  std::int64_t count, std::int64_t destinationPos, bool* sourceFailed) {
  if (sourceFailed) *sourceFailed = false;
  const auto sourceFault = [sourceFailed] {
    if (sourceFailed) *sourceFailed = true;
    return 1;
  };
  if (count <= 0) return 0;
  if (!source || !destination) return 1;
  auto buffer = AllocateCopyBuffer();
  if (!buffer) return 1;
  // Units of up to 4 bytes go 14,336 at a time; larger units in fewer, so that a step
  // never overruns the buffer.
  const int unitBytes = std::max({1, source->GetUnitSize(), destination->GetUnitSize()});
  const std::int32_t step = std::min(kMaxUnitsPerStep, kCopyBufferBytes / unitBytes);

  if (destination->Seek(destinationPos, 0) < 0) return 1;
  if (source->Seek(sourcePos, 0) < 0) return sourceFault();
  while (count > 0) {
    const auto ask = static_cast<std::int32_t>(std::min<std::int64_t>(step, count));
    const std::int32_t got = source->Read(buffer.get(), ask);
    if (got != ask) {
      ReportShortRead(got, *source);
      return sourceFault();
    }
    if (destination->Write(buffer.get(), got) != got) {
      ShowWriteFailureId(kMsgDiskFull);
      return 1;
    }
    count -= got;
  }
  return 0;
}

int CopyWaveRange(CWaveFile* source, CWaveFile* destination, std::int64_t sourcePos, std::int64_t count,
                  std::int64_t destinationPos, bool* sourceFailed) {
  if (sourceFailed) *sourceFailed = false;
  if (!source || !destination) return 1;
  WAVEFILEHEADER header;
  if (source->GetHeader(&header)) destination->SetHeader(header);
  const int result = CopyFileRange(source, destination, sourcePos, count, destinationPos, sourceFailed);
  destination->GetLengthFrames();
  destination->WriteHeader();
  return result;
}

int CopyFileRangeWithFormat(CBufferedFile* source, CBufferedFile* destination, std::int64_t sourcePos,
                            std::int64_t count, std::int64_t destinationPos, bool* sourceFailed) {
  if (sourceFailed) *sourceFailed = false;
  if (source && destination && source->GetKind() == 'W' && destination->GetKind() == 'W') {
    if (count == 0) return 0;
    auto* waveSource = dynamic_cast<CWaveFile*>(source);
    auto* waveDestination = dynamic_cast<CWaveFile*>(destination);
    if (waveSource && waveDestination) {
      return CopyWaveRange(waveSource, waveDestination, sourcePos, count, destinationPos, sourceFailed);
    }
  }
  return CopyFileRange(source, destination, sourcePos, count, destinationPos, sourceFailed);
}
