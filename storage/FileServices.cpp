#include "storage/FileServices.h"

#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "platform/WriteFailureWatch.h"
#include "storage/DetFile.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"

namespace {

constexpr unsigned kMsgUndoExists = 5091;
constexpr unsigned kMsgNoUndoFile = 5092;
constexpr unsigned kMsgCouldNotOpen = 5165;  // "Couldn't open a file %s."
constexpr unsigned kMsgOutputNotWrittenKept = 5868;
constexpr unsigned kMsgOutputNotWrittenNone = 5869;
constexpr unsigned kCauseDiskFull = 5870;
constexpr unsigned kCauseQuota = 5871;
constexpr unsigned kCauseSizeLimit = 5872;
constexpr unsigned kCauseTakenByAnother = 5910;
// Of two outputs neither was written: the earlier files of both names are kept, neither had
// one, or the first named had one and the second none.
constexpr unsigned kMsgPairNotWrittenKept = 5911;
constexpr unsigned kMsgPairNotWrittenNone = 5912;
constexpr unsigned kMsgPairNotWrittenOneKept = 5913;
// The first of two outputs took its new content, the second was not written.
constexpr unsigned kMsgSecondNotWrittenKept = 5914;
constexpr unsigned kMsgSecondNotWrittenNone = 5915;
constexpr unsigned kStepNoNewFile = 5917;
constexpr unsigned kStepCopyNotWritten = 5918;
constexpr unsigned kStepNameNotTaken = 5919;
constexpr unsigned kMsgPathReason = 5430;  // "%s: %s"
// The start of the name of every file CreateFileBeside makes.
constexpr const char* kBesidePrefix = "~sonrest";

std::string UndoFilePath(const std::string& path) {
  return ReplaceFileNameExt(path, "und");
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Free bytes available to this user on the file system holding folder; 64 bits, since
// today's disks hold far more than a 32-bit count can.
std::int64_t FreeBytesOf(const std::string& folder) {
  struct statvfs fs;
  if (statvfs(folder.c_str(), &fs) != 0) return 0;
  return static_cast<std::int64_t>(fs.f_bavail) * static_cast<std::int64_t>(fs.f_frsize);
}

}  // namespace

bool FileExists(const std::string& path) {
  plat::OpenRecord record;
  return plat::OpenFile(path, record, OF_EXIST) > 0;
}

int ReplaceFile(const std::string& source, const std::string& destination) {
  // rename(2) replaces the destination atomically: deleting it first would lose it
  // whenever the rename then failed.
  return plat::RenamePath(source, destination) ? 0 : 1;
}

int ReplaceWithNewFile(const std::string& built, const std::string& destination) {
  // The built file is one this program made: a link or anything else standing under its
  // name was put there by someone else and never takes the destination's place.
  if (!plat::IsRegularFile(built)) return 1;
  // A file system without permission bits refuses the mode; the file still replaces.
  plat::SetFileMode(built, plat::NewFileMode(destination));
  return ReplaceFile(built, destination);
}

std::string CreateFileBeside(const std::string& target, const std::string& extension, bool report) {
  static unsigned counter = 0;
  const std::size_t nameStart = FileNameStart(target);
  std::string folder = nameStart == 0 ? std::string(".") : target.substr(0, nameStart - 1);
  if (folder.empty()) folder.assign(1, '/');  // the file system's root
  const std::string path = plat::CreateUniqueTempFile(folder, kBesidePrefix, extension, counter);
  if (path.empty() && report) {
    const std::string shown =
        (folder == "/" ? std::string() : folder) + "/" + kBesidePrefix + "*." + extension;
    const std::string pattern = PathForText(shown);
    ShowError(plat::FormatText(plat::LoadString(kMsgCouldNotOpen).c_str(), pattern.c_str()));
  }
  return path;
}

std::string WriteFailureCause(int error) {
  switch (error) {
    case ENOSPC: return plat::LoadString(kCauseDiskFull);
    case EDQUOT: return plat::LoadString(kCauseQuota);
    case EFBIG: return plat::LoadString(kCauseSizeLimit);
    // Only the reopen of an own file between accesses, refused because its name now holds
    // another file or a link (see plat::OpenFile), fails a write so.
    case EEXIST:
    case ELOOP: return plat::LoadString(kCauseTakenByAnother);
    default: return std::strerror(error != 0 ? error : EIO);
  }
}

std::string BesideStepText(BesideStep step) {
  switch (step) {
    case BesideStep::kNoNewFile: return plat::LoadString(kStepNoNewFile);
    case BesideStep::kCopyNotWritten: return plat::LoadString(kStepCopyNotWritten);
    case BesideStep::kNameNotTaken: return plat::LoadString(kStepNameNotTaken);
    case BesideStep::kWriteFailed:  // its cause is the write's (BesideOutcome::Why)
    case BesideStep::kDone: break;
  }
  return std::string();
}

void SayOutputNotWritten(const std::string& output, const std::string& why, bool earlierKept) {
  const unsigned id = earlierKept ? kMsgOutputNotWrittenKept : kMsgOutputNotWrittenNone;
  ShowError(plat::FormatText(plat::LoadString(id).c_str(), PathForText(output).c_str(), why.c_str()));
}

namespace {

// The one message of a command none of whose outputs was written, naming each and why; for
// each, whether the earlier file of its name is kept or no file was made under it.
void SayOutputsNotWritten(const std::vector<std::string>& outputs, const std::string& why) {
  if (outputs.size() != 2) {
    for (const std::string& output : outputs) SayOutputNotWritten(output, why, FileExists(output));
    return;
  }
  const std::string a = PathForText(outputs[0]);
  const std::string b = PathForText(outputs[1]);
  const bool aKept = FileExists(outputs[0]);
  const bool bKept = FileExists(outputs[1]);
  if (aKept == bKept) {
    const unsigned id = aKept ? kMsgPairNotWrittenKept : kMsgPairNotWrittenNone;
    ShowError(plat::FormatText(plat::LoadString(id).c_str(), a.c_str(), b.c_str(), why.c_str()));
    return;
  }
  ShowError(plat::FormatText(plat::LoadString(kMsgPairNotWrittenOneKept).c_str(), a.c_str(), b.c_str(), why.c_str(),
                             (aKept ? a : b).c_str(), (aKept ? b : a).c_str()));
}

// The cause of a step that concerns one output of several, named with it.
std::string CauseOf(const std::vector<std::string>& outputs, std::size_t i, BesideStep step) {
  const std::string text = BesideStepText(step);
  if (outputs.size() < 2) return text;
  return plat::FormatText(plat::LoadString(kMsgPathReason).c_str(), PathForText(outputs[i]).c_str(), text.c_str());
}

}  // namespace

bool WriteOutputsBeside(const std::vector<std::string>& outputs,
                        const std::function<bool(const std::vector<std::string>& beside)>& write,
                        std::size_t* replaced) {
  if (replaced) *replaced = 0;
  std::vector<std::string> beside;
  const auto removeBeside = [&beside] {
    for (const std::string& b : beside) plat::DeletePath(b);
  };
  // Every file is reserved before anything is written: an output whose folder takes no new
  // file stops the command before it starts.
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    std::string b = CreateFileBeside(outputs[i], "tmp", false);
    if (b.empty()) {
      removeBeside();
      SayOutputsNotWritten(outputs, CauseOf(outputs, i, BesideStep::kNoNewFile));
      return false;
    }
    beside.push_back(std::move(b));
  }
  bool keep;
  int error;
  {
    plat::WriteFailureWatch watch;
    keep = write(beside);
    error = watch.Error();
  }
  if (error != 0 || !keep) {
    removeBeside();
    // The watch does not tell which file a failed write was meant for: every output is named.
    if (error != 0) SayOutputsNotWritten(outputs, WriteFailureCause(error));
    return false;
  }
  // Only whole files take their names, and one after the other; a rename refused on the way
  // leaves that output and the later ones as they were. An output renamed before it already
  // replaced its earlier file, which is gone: it keeps its new content.
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (ReplaceWithNewFile(beside[i], outputs[i]) != 0) {
      for (std::size_t j = i; j < beside.size(); ++j) plat::DeletePath(beside[j]);
      if (i == 0) {
        SayOutputsNotWritten(outputs, CauseOf(outputs, i, BesideStep::kNameNotTaken));
      } else {
        const unsigned id = FileExists(outputs[i]) ? kMsgSecondNotWrittenKept : kMsgSecondNotWrittenNone;
        ShowError(plat::FormatText(plat::LoadString(id).c_str(), PathForText(outputs[i - 1]).c_str(),
                                   PathForText(outputs[i]).c_str(),
                                   BesideStepText(BesideStep::kNameNotTaken).c_str()));
      }
      return false;
    }
    if (replaced) *replaced = i + 1;
  }
  return true;
}

bool WriteOutputBeside(const std::string& output, const std::function<bool(const std::string& beside)>& write) {
  return WriteOutputsBeside({output}, [&write](const std::vector<std::string>& beside) { return write(beside[0]); });
}

int CreateUndoFile(const std::string& path, const std::string& file) {
  const std::string undo = UndoFilePath(path);
  if (FileExists(undo) && AskYesNoId(kMsgUndoExists) == plat::IDNO) return 1;
  // Copied beside the undo file and renamed over it only when whole: a copy that fails keeps
  // the earlier undo file.
  const bool made = WriteOutputBeside(
      undo, [&file](const std::string& beside) { return CopyFileWithProgress(file, beside) == 0; });
  return made ? 0 : 1;
}

int RestoreUndoFile(const std::string& path, const std::string& file) {
  const std::string undo = UndoFilePath(path);
  if (!FileExists(undo)) {
    ShowErrorId(kMsgNoUndoFile);
    return 1;
  }
  // As CreateUndoFile: a copy that fails keeps the file as it was.
  const bool made = WriteOutputBeside(
      file, [&undo](const std::string& beside) { return CopyFileWithProgress(undo, beside) == 0; });
  return made ? 0 : 1;
}

bool RefuseFixedName(const std::string& path) {
  if (plat::KindOfName(path) != plat::NameKind::Other) return false;
  ShowError(plat::FormatText(plat::LoadString(kMsgCouldNotOpen).c_str(), PathForText(path).c_str()));
  return true;
}

std::int64_t GetFreeDiskSpace(const std::string& path) {
  if (IsFolder(path)) return FreeBytesOf(path);
  const std::size_t nameStart = FileNameStart(path);
  return FreeBytesOf(nameStart == 0 ? std::string(".") : path.substr(0, nameStart));
}

std::int64_t GetDriveFreeSpace(int /*drive*/) {
  return FreeBytesOf(".");
}

std::int64_t GetPlainFileLength(const std::string& path) {
  CBufferedFile file;
  if (!file.Open(path, OF_READ)) return 0;
  const std::int64_t length = file.GetLength();
  file.Close();
  return length;
}

std::int64_t GetWaveFileFrames(const std::string& path) {
  CWaveFile file;
  if (!file.Open(path, OF_READ)) return 0;
  const std::int64_t frames = file.GetLengthFrames();
  file.Close();
  return frames;
}

std::int64_t GetDetFileLength(const std::string& path) {
  CDetFile file;
  if (!file.Open(path, OF_READ)) return 0;
  const std::int64_t length = file.GetLength();
  file.Close();
  return length;
}

std::int64_t WriteDetFileZeros(const std::string& path, std::int64_t count, std::int64_t position) {
  CDetFile file;
  if (position == -1) {
    if (!file.Open(path, OF_CREATE | OF_READWRITE)) return 0;
  } else if (!file.Open(path, OF_READWRITE) || file.Seek(position, 0) < 0) {
    return 0;
  }
  static const std::vector<std::uint8_t> zeros(32768, 0);
  std::int64_t written = 0;
  while (written < count) {
    const auto piece = static_cast<std::int32_t>(std::min<std::int64_t>(count - written, 32768));
    const std::int32_t got = file.Write(zeros.data(), piece);
    if (got <= 0) break;
    written += got;
    if (got < piece) break;
  }
  file.Close();
  return written;
}

int GetFileKind(const std::string& path) {
  static const char* const kKinds[] = {"WAV", "DET", "SFM", "SQB"};
  const std::string ext = GetFileExtension(path);
  for (int i = 0; i < 4; ++i) {
    if (strcasecmp(ext.c_str(), kKinds[i]) == 0) return i + 1;
  }
  return kFileKindOther;
}

bool IsSameWaveFormat(const WAVEFILEHEADER& a, const WAVEFILEHEADER& b) {
  return b.dataSize == 0 ||
         (a.channels == b.channels && a.sampleRate == b.sampleRate && a.bitsPerSample == b.bitsPerSample);
}

bool IsWindows4OrLater() {
  return true;
}
