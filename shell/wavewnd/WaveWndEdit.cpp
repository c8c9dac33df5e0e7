// The wave window's editing: Cut, Copy and the three pastes through the frame's paste
// buffer, Save paste buffer, the whole-file undo file, Save as, Rename and the switch to a
// copy. The soundfile is edited on disk; a change of length rebuilds it into a file created
// beside it, which then replaces it in one rename, so that a failure leaves it as it was.

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>

#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/common/OpenFileList.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "storage/SoundTree.h"
#include "ui/FileDialog.h"
#include "ui/SkinDialog.h"

namespace {

constexpr unsigned kCmdSaveAs = 104;
constexpr unsigned kCmdCreateUndoFile = 105;
constexpr unsigned kCmdOpenUndoFile = 106;
constexpr unsigned kCmdCut = 202;
constexpr unsigned kCmdCopy = 203;
constexpr unsigned kCmdSavePasteBuffer = 204;
constexpr unsigned kCmdPasteInsert = 205;
constexpr unsigned kCmdPasteOver = 206;
constexpr unsigned kCmdPasteFill = 207;
constexpr unsigned kCmdRename = 40058;

constexpr unsigned kNotCompatibleId = 5007;   // "The soundfiles are not compatible. Cannot paste."
constexpr unsigned kNotCompatibleHelp = 20122;
constexpr unsigned kOverwriteId = 5027;       // "The file already exists. Overwrite?"
constexpr unsigned kNoUndoFileId = 5092;      // "The undo file does not exist."
constexpr unsigned kRegisteredRenameId = 5305;
constexpr unsigned kRenameTitleId = 5306;     // "RUBO: Rename file"
constexpr unsigned kNoBlockId = 5325;         // "No block selected."

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Copies source to destination through a file beside destination that then replaces it:
// destination is never truncated, and stays as it was when the copy fails. A RAW source
// with rawFormat becomes a WAV file with that format. whole, when given, runs once the copy
// is whole, before it takes the destination's name; its false keeps the destination as it
// was. Answers the step it ended at (CSoundWnd::ReplaceThroughFileBeside); a copy that failed
// for another reason than a write (kCopyNotWritten) has been reported by its own open or read.
BesideOutcome CopyBeside(CWaveFile& source, const std::string& sourcePath, const std::string& destination,
                       bool toWave, const std::function<bool()>& whole = {}) {
  return CSoundWnd::ReplaceThroughFileBeside(destination, [&](const std::string& temp) {
    bool ok;
    if (!toWave) {
      source.Close();
      ok = CopyFileWithProgress(sourcePath, temp) == 0;
    } else {
      CWaveFile out;
      if (!out.Open(temp, OF_CREATE | OF_READWRITE)) return false;
      ok = CopyWaveRange(&source, &out, 0, source.GetLengthFrames(), 0) == 0;
      out.Close();
    }
    return ok && (!whole || whole());
  });
}

bool EndsWithRaw(const std::string& path) {
  return path.size() >= 3 && SameName(path.substr(path.size() - 3), "RAW");
}

}  // namespace

bool CWaveWnd::IsEditCommand(unsigned id) {
  switch (id) {
    case kCmdSaveAs:
    case kCmdCreateUndoFile:
    case kCmdOpenUndoFile:
    case kCmdCut:
    case kCmdCopy:
    case kCmdSavePasteBuffer:
    case kCmdPasteInsert:
    case kCmdPasteOver:
    case kCmdPasteFill:
    case kCmdRename:
      return true;
    default:
      return false;
  }
}

bool CWaveWnd::OnEditCommand(unsigned id) {
  switch (id) {
    case kCmdCut:
      Cut(-1, -1);
      return true;
    case kCmdCopy:
      if (!selectionShown_) {
        MessageBeep(plat::MB_OK);
      } else {
        Copy();
      }
      return true;
    case kCmdPasteOver:
      Paste(kPasteOver);
      return true;
    case kCmdPasteInsert:
      Paste(kPasteInsert);
      return true;
    case kCmdPasteFill:
      Paste(kPasteFill);
      return true;
    case kCmdSavePasteBuffer:
      OnSavePasteBuffer();
      return true;
    case kCmdCreateUndoFile:
      OnCreateUndoFile();
      return true;
    case kCmdOpenUndoFile:
      OnOpenUndoFile();
      return true;
    case kCmdSaveAs:
      OnSaveAs();
      return true;
    case kCmdRename:
      OnRename();
      return true;
    default:
      return false;
  }
}

int CWaveWnd::Copy() {
  std::int64_t lo = 0;
  std::int64_t hi = 0;
  GetSelection(lo, hi);
  if (lo < 0 || !frame_) return 0;
  CWaveFile& paste = frame_->PasteBuffer();
  // The buffer is emptied first: all of its file is what was copied last.
  if (!paste.Recreate() || CopyWaveRange(&file_, &paste, lo, hi - lo + 1, 0) != 0) {
    paste.Recreate();
    MessageBeep(plat::MB_OK);
    return 1;
  }
  return 0;
}

int CWaveWnd::Cut(int, int) {
  std::int64_t lo = 0;
  std::int64_t hi = 0;
  GetSelection(lo, hi);
  if (lo < 0) {
    MessageBeep(plat::MB_OK);
    return 1;
  }
  if (RefuseReadOnly()) return 1;
  if (Copy() != 0) return 1;
  ClearUndo();
  if (!PrepareEdit(lo, hi, kEditCut)) return 1;
  const std::int64_t anchor = anchor_;
  const std::int64_t end = end_;
  if (!RebuildFile({{&file_, 0, lo}, {&file_, hi + 1, length_ - hi - 1}})) {
    AbandonEdit(false);
    return 1;
  }
  ExtendBlock(lo, lo);
  SelectRange(anchor, end);
  UpdateToolBarField(2);
  Repaint();
  return 0;
}

int CWaveWnd::Paste(int mode) {
  if (!frame_) return 0;
  CWaveFile& paste = frame_->PasteBuffer();
  const std::int64_t n = paste.GetLengthFrames();
  if (n <= 0) return 0;
  WAVEFILEHEADER theirs;
  WAVEFILEHEADER mine;
  if (!paste.GetHeader(&theirs)) return 0;
  if (length_ > 0 && (!file_.GetHeader(&mine) || !IsSameWaveFormat(theirs, mine))) {
    g_helpContextKind = 1;
    g_helpContextId = static_cast<int>(kNotCompatibleHelp);
    ShowErrorId(kNotCompatibleId);
    g_helpContextKind = 0;
    g_helpContextId = 0;
    return 1;
  }
  std::int64_t lo = 0;
  std::int64_t hi = 0;
  GetSelection(lo, hi);
  if (mode == kPasteFill && lo < 0) {
    ShowInfoId(kNoBlockId);
    return 0;
  }
  // Refused before the undo copy goes: a paste over or fill would fail only at its first write.
  if (RefuseReadOnly()) return 1;
  ClearUndo();
  const std::int64_t c = cursor_;
  bool ok = true;
  // Whether a failure may have left frames of the paste in the file: the pastes that write
  // into the file itself; an insert builds a new file and leaves this one alone.
  bool writesInPlace = true;
  // The errno of a write into the file that failed or stopped short.
  int failed = 0;
  if (mode == kPasteOver) {
    // Into an empty file the paste is an insertion: its undo removes it again.
    ok = length_ == 0 ? PrepareUndo(c, c + n - 1, kEditInsert) : PrepareEdit(c, c + n - 1, kEditOverwrite);
    // A window file of 0 frames takes the paste buffer's format on the way.
    if (ok) failed = WriteInPlace([&] { ok = CopyWaveRange(&paste, &file_, 0, n, c) == 0; });
    if (failed) ok = false;
    if (ok) ExtendBlock(c, c + n - 1);
  } else if (mode == kPasteInsert) {
    writesInPlace = false;
    // The undo removes exactly the n frames inserted at the cursor.
    ok = PrepareUndo(c, c + n - 1, kEditInsert) &&
         RebuildFile({{&file_, 0, c}, {&paste, 0, n}, {&file_, c, length_ - c}});
    if (ok) ExtendBlock(c, c + n - 1);
  } else if (mode == kPasteFill) {
    ok = PrepareEdit(lo, hi, kEditOverwrite);
    // Copies of the buffer one after another until hi - lo frames are written: the frame at
    // hi itself stays.
    if (ok) {
      failed = WriteInPlace([&] {
        for (std::int64_t at = lo; ok && at < hi; at += n)
          ok = CopyFileRange(&paste, &file_, 0, std::min(n, hi - at), at) == 0;
      });
    }
    if (failed) ok = false;
    if (ok) ExtendBlock(lo, hi);
  }
  // A paste that stopped part-way is taken back whole: the frames it overwrote come back
  // from the undo copy and a tail it added past the end goes again.
  if (!ok && writesInPlace) {
    TakeBackEdit(failed);
  } else {
    if (!ok) AbandonEdit(false);
    ReloadFile();
  }
  UpdateToolBarField(2);
  return ok ? 0 : 1;
}

void CWaveWnd::OnSavePasteBuffer() {
  if (!frame_) return;
  CWaveFile& paste = frame_->PasteBuffer();
  if (paste.GetLengthFrames() <= 0) return;
  std::string name;
  if (!ShowSaveFileDialog(nullptr, this, nullptr, name, "wav", "", {kWaveFilesFilter}, 1)) return;
  if (frame_->CheckOutputName(name, true, 0) != 0) return;
  if (frame_->CheckOverwrite(name, true) != 0) return;
  paste.WriteHeader();
  // Written beside the destination and renamed over it: a window showing that file keeps
  // a whole file, and then shows the new one.
  const BesideOutcome saved = CopyBeside(paste, paste.GetFileName(), name, true);
  paste.AcquireHandle();
  if (saved.Failed()) {
    if (saved.step != BesideStep::kCopyNotWritten) SayPasteBufferNotSaved(name, saved.Why());
    return;
  }
  frame_->ForgetEditsOf(name);
  if (ISoundWindow* shown = frame_->FindWindowByPath(name)) {
    if (auto* wave = dynamic_cast<CWaveWnd*>(shown)) wave->ReopenFile();
    shown->ReloadFile();
  }
}

void CWaveWnd::OnCreateUndoFile() {
  file_.ReleaseHandle();
  CreateUndoFile(path_, path_);
}

void CWaveWnd::OnOpenUndoFile() {
  const std::string undo = ReplaceFileNameExt(path_, "und");
  // A soundfile and its detection file share the undo file's name: only a soundfile's undo
  // file is taken back.
  CWaveFile probe;
  const int shown = g_showFileErrors;
  g_showFileErrors = 0;
  WAVEFILEHEADER header;
  const bool isWave = FileExists(undo) && probe.Open(undo, OF_READ) && probe.GetHeader(&header) &&
                      header.HasUsableFormat();
  g_showFileErrors = shown;
  if (!isWave) {
    probe.Close();
    ShowErrorId(kNoUndoFileId);
    return;
  }
  if (RefuseReadOnly()) {
    probe.Close();
    return;
  }
  file_.Close();
  const BesideOutcome taken = CopyBeside(probe, undo, path_, false);
  probe.Close();
  if (taken.Failed()) {
    ReopenFile();
    // Reloading the window alone would look like the undo file taken back.
    if (taken.step != BesideStep::kCopyNotWritten) SayUndoFileNotTaken(undo, taken.Why());
    return;
  }
  ClearUndo();
  ReopenFile();
  ReloadFile();
  UpdateToolBarField(2);
}

void CWaveWnd::OnSaveAs() {
  std::string name = path_;
  if (!ShowSaveFileDialog(nullptr, this, nullptr, name, "wav", "", {kWaveFilesFilter}, 1)) return;
  if (SameName(name, path_) || NamesSameFile(name, path_)) return;
  if (frame_ && frame_->CheckOutputName(name, true, 0) != 0) return;
  if (FileExists(name) && AskYesNoId(kOverwriteId) != plat::IDYES) return;
  SwitchToCopy(name);
}

void CWaveWnd::TakeNewPath(const std::string& newName) {
  if (frame_) {
    frame_->RemoveOpenPath(path_);
    frame_->AddOpenPath(newName);
  }
  path_ = newName;
  keepFile_ = true;
  raw_ = EndsWithRaw(path_);
  if (!raw_) hasRawFormat_ = false;
  ReopenFile();
  ReadInfoFlags();
  ShowRoles();
  UpdateTitle();
}

bool CWaveWnd::SwitchToCopy(const std::string& newName) {
  if (SameName(newName, path_)) return true;
  // A window showing the file that is about to be replaced goes once the copy is whole, just
  // before the copy takes its name: a copy that fails leaves that window showing its file.
  bool windowStayed = false;
  const auto closeShown = [this, &newName, &windowStayed] {
    ISoundWindow* shown = frame_ ? frame_->FindWindowByPath(newName) : nullptr;
    if (!shown || shown == this) return true;
    if (QMdiSubWindow* sub = shown->SubWindow()) sub->close();
    windowStayed = frame_->IsSoundWindowOpen(shown);
    if (windowStayed) return false;
    frame_->AutoStrip();
    QCoreApplication::processEvents();
    return true;
  };
  const std::string oldPath = path_;
  const bool ownTemporary = !keepFile_;
  // A RAW file written under a name that is not RAW gets a WAV header.
  const bool toWave = hasRawFormat_ && !EndsWithRaw(newName);
  file_.AcquireHandle();
  // A copy that was not made is reported: the window staying as it was looks like success.
  if (const BesideOutcome copied = CopyBeside(file_, path_, newName, toWave, closeShown); copied.Failed()) {
    ReopenFile();
    SayCopyNotMade(newName, windowStayed ? std::string("the window showing it would not close") : copied.Why());
    return false;
  }
  if (frame_ && keepFile_ && SameName(oldPath, frame_->WorkingWaveName())) frame_->SetWorkingNames(newName);
  file_.Close();
  // A file the window made for itself would be left behind by nobody's knowledge.
  if (ownTemporary) plat::DeletePath(oldPath);
  TakeNewPath(newName);
  ReloadFile();
  return true;
}

void CWaveWnd::OnRename() {
  RenameFile(nullptr, true);
}

bool CWaveWnd::RenameFile(const char* newName, bool askIfRegistered) {
  const bool wasRegistered = registered_;
  if (askIfRegistered && wasRegistered && AskYesNoId(kRegisteredRenameId) != plat::IDYES) return false;
  std::string name = newName ? std::string(newName) : path_;
  if (!newName) {
    const std::string title = plat::LoadString(kRenameTitleId);
    if (!ShowSaveFileDialog(nullptr, this, title.c_str(), name, "wav", "", {kWaveFilesFilter}, 1)) return false;
  }
  if (SameName(name, path_)) return false;
  if (frame_ && frame_->CheckOutputName(name, true, 0) != 0) return false;
  if (FileExists(name)) {
    if (AskYesNoId(kOverwriteId) != plat::IDYES) return false;
    // A window showing the file that is replaced closes first.
    if (ISoundWindow* shown = frame_ ? frame_->FindWindowByPath(name) : nullptr; shown && shown != this) {
      if (QMdiSubWindow* sub = shown->SubWindow()) sub->close();
      if (frame_->IsSoundWindowOpen(shown)) return false;  // it would not close
      QCoreApplication::processEvents();
    }
  }
  const std::string oldPath = path_;
  file_.Close();
  // The rename replaces an existing file in one step; when it fails both files stay, and the
  // user is told: the window staying on its file would look like a name taken.
  if (ReplaceFile(oldPath, name) != 0) {
    const int error = errno;
    ReopenFile();
    SayNotRenamed(name, error);
    return false;
  }
  TakeNewPath(name);
  // The tree drops the node whose file is gone. Only a tree file that exists is opened:
  // opening makes a missing one, and an info file alone makes no tree.
  if (wasRegistered && FileExists(GetSoundTreePath(oldPath))) {
    CSoundTree tree;
    if (tree.Open(oldPath) == 0) {
      tree.Verify();
      tree.Close();
    }
  }
  ReloadFile();
  return true;
}
