// The binary window's edits: bits set, cleared and toggled over a range, painting with the
// mouse and the arrow keys, cut, copy and the three pastes through the frame's binary paste
// buffer, Save as, Rename, the whole-file undo file and Find bits.

#include <QCursor>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "platform/WriteFailureWatch.h"
#include "shell/binarywnd/BinaryWnd.h"
#include "shell/binarywnd/FindBitsDlg.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/CompanionFile.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "ui/BusyDlg.h"
#include "ui/FileDialog.h"

namespace {

constexpr unsigned kMsgFindBitsOpen = 5003;     // "The 'Find Bits' window is already open."
constexpr unsigned kMsgOverwrite = 5027;        // "The file already exists. Overwrite?"
constexpr unsigned kMsgSelectActiveBits = 5028;  // "Select active bits."
constexpr unsigned kMsgNotDet = 5244;            // "The file must have the DET extension."
constexpr unsigned kMsgNoBlock = 5325;           // "No block selected."
constexpr unsigned kMsgNoUndoFile = 5092;        // "The undo file does not exist."
constexpr unsigned kMsgBadHeader = 5086;         // "Couldn't read the header of the file"
constexpr unsigned kDetMagicId = 5004;           // "RUBODET"
constexpr std::int32_t kEditChunk = 1024;        // [positions] per read-modify-write step
constexpr int kBusyFromChunk = 20;
constexpr std::int32_t kSearchBlock = 64 * kEditChunk;  // [positions] read at once by Find bits

bool ZeroWord(const std::uint8_t* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word == 0;
}

}  // namespace

bool CBinaryWnd::IsDetectionFile(const std::string& path) {
  // Only a regular file is looked into: a named pipe under the name is not waited on.
  plat::OpenRecord record;
  const plat::FileHandle h = plat::OpenFile(path, record, OF_READ | OF_REGULAR_ONLY);
  if (h == plat::kNoHandle) return false;
  char head[7] = {};
  const std::int64_t got = plat::ReadHandle(h, head, sizeof head);
  plat::CloseHandle(h);
  const std::string magic = plat::LoadString(kDetMagicId);
  return got == sizeof head && magic.size() >= sizeof head && std::memcmp(head, magic.data(), sizeof head) == 0;
}

int& CBinaryWnd::FindBitsCount() {
  static int n = 10;
  return n;
}

std::int64_t CBinaryWnd::PasteLength() const {
  if (!frame_) return 0;
  return std::max<std::int64_t>(frame_->BinaryPasteBuffer().GetLength(), 0);
}

void CBinaryWnd::SetPaintMode(int mode) {
  paintMode_ = std::clamp(mode, 0, 2);
  UpdateTitle();
}

void CBinaryWnd::UndoCopyReplaced() {
  if (auto* wave = dynamic_cast<CWaveWnd*>(FindCompanionWaveWindow())) wave->EndReEdit();
}

// --- Bits over a range ---

bool CBinaryWnd::ModifyBits(int kind, std::int64_t a, std::int64_t b) {
  const auto mask = static_cast<std::uint8_t>(GetActiveMask() & visibleMask_);
  if (mask == 0 || length_ <= 0) return true;
  const std::int64_t lo = std::clamp<std::int64_t>(std::min(a, b), 0, length_ - 1);
  const std::int64_t hi = std::clamp<std::int64_t>(std::max(a, b), 0, length_ - 1);
  if (!PrepareEdit(lo, hi, kEditOverwrite)) {
    MessageBeep(plat::MB_ICONEXCLAMATION);
    return false;
  }
  // The soundfile's copy of the same range goes with it. When the temporary folder cannot take
  // it, the edit is not done, and one message says so of this file.
  if (auto* companion = dynamic_cast<CSoundWnd*>(FindCompanionWaveWindow())) {
    bool prepared;
    int failed;
    bool unread = false;
    {
      plat::WriteFailureWatch watch;
      prepared = companion->PrepareUndo(lo, hi, kEditOverwrite, &unread);
      failed = watch.Error();
    }
    if (!prepared && failed != 0 && !unread) {
      if (!EditReusesCopy()) AbandonEdit(false);
      SayUndoCopyNotWritten(failed);
      return false;
    }
  }
  ExtendBlock(lo, hi);
  std::uint8_t buffer[kEditChunk];
  bool ok = true;
  const int failed = WriteInPlace([&] {
    for (std::int64_t pos = lo; ok && pos <= hi;) {
      const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(kEditChunk, hi - pos + 1));
      ok = file_.Seek(pos, 0) == pos && file_.Read(buffer, n) == n;
      if (ok) {
        for (std::int32_t i = 0; i < n; ++i) {
          if (kind == 1) {
            buffer[i] = static_cast<std::uint8_t>(buffer[i] | mask);
          } else if (kind == 2) {
            buffer[i] = static_cast<std::uint8_t>(buffer[i] & ~mask);
          } else {
            buffer[i] = static_cast<std::uint8_t>(buffer[i] ^ mask);
          }
        }
        ok = file_.Seek(pos, 0) == pos && file_.Write(buffer, n) == n;
      }
      pos += n;
    }
  });
  if (failed) ok = false;
  if (!ok) {
    // The positions already changed go back to what the undo copy holds (the file was opened
    // again after a failed write). A failed write is said once, as the file now is.
    bool putBack = false;
    const int putBackFailed = WriteInPlace([&] { putBack = RestoreUndoRange(lo, hi, false); });
    if (!failed) MessageBeep(plat::MB_ICONEXCLAMATION);
    if (putBackFailed) ReloadFile();
    // Put back whole, the file is as it was: a copy taken for this edit alone leaves nothing
    // to undo.
    if (putBack && !putBackFailed && !EditReusesCopy()) AbandonEdit(false);
    if (failed && putBack && !putBackFailed) SayNotChanged(failed);
    if (failed && (!putBack || putBackFailed)) SayWriteFailed(failed, true);
    RepaintColumns(lo, hi);
    return false;
  }
  RepaintColumns(lo, hi);
  return true;
}

void CBinaryWnd::SelectModified() {
  if (blockLo_ > blockHi_) {
    ClearSelection();
    return;
  }
  const std::int64_t margin = 10LL * resolution_;
  SelectRange(blockLo_ - margin, blockHi_ + margin);
  Repaint();
}

// --- Painting ---

void CBinaryWnd::OnLButtonDown(int x, int y, Qt::KeyboardModifiers modifiers) {
  if (paintMode_ == 0) {
    CSoundWnd::OnLButtonDown(x, y, modifiers);
    return;
  }
  const Qt::KeyboardModifiers withoutCtrl = modifiers & ~Qt::ControlModifier;
  if (!IsActiveWindow()) {
    CSoundWnd::OnLButtonDown(x, y, withoutCtrl);
    MessageBeep(plat::MB_OK);
    return;
  }
  // The click that would start a block selection keeps selecting; every other click paints.
  const bool ctrlSelects = frame_ ? frame_->Settings().ctrlSelectsBlocks != 0 : true;
  const bool ctrl = modifiers & Qt::ControlModifier;
  const bool shift = modifiers & Qt::ShiftModifier;
  paintSelects_ = ctrl == ctrlSelects && !shift;
  if (painting_) return;
  CSoundWnd::OnLButtonDown(x, y, paintSelects_ ? modifiers : withoutCtrl);
  if (paintSelects_ || x <= kLeftMargin || x >= width_) return;
  painting_ = true;
  paintAnchor_ = cursor_;
  paintPrevious_ = -1;
  mouseSelecting_ = true;
}

bool CBinaryWnd::PaintTo(std::int64_t p) {
  p = std::max<std::int64_t>(p, 0);
  if (p == paintAnchor_ && p == paintPrevious_) return true;
  SetCursorPos(p, true, true, true);
  ScrollToCursor();
  const bool ok = ModifyBits(paintMode_, paintAnchor_, p);
  paintPrevious_ = paintAnchor_;
  paintAnchor_ = p;
  return ok;
}

void CBinaryWnd::OnMouseMove(int x, int y) {
  if (!painting_ || paintSelects_) {
    CSoundWnd::OnMouseMove(x, y);
    return;
  }
  PaintTo(PixelToPos(x));
  if ((x < kLeftMargin || x >= width_) && PlotWidget()) {
    // The pointer goes back onto the cursor's column (a Wayland session refuses this).
    QCursor::setPos(PlotWidget()->mapToGlobal(QPoint(PosToPixel(cursor_), y)));
  }
}

void CBinaryWnd::OnLButtonUp(int x, int y) {
  if (paintMode_ == 0 || !painting_ || paintSelects_) {
    painting_ = false;
    CSoundWnd::OnLButtonUp(x, y);
    return;
  }
  PaintTo(PixelToPos(x));
  mouseSelecting_ = false;
  painting_ = false;
  if (notify_ && frame_) frame_->Synchronize(this, kSyncCursor);
}

// --- Cut, copy and paste ---

int CBinaryWnd::Copy() {
  if (!selectionShown_ || !frame_) return 0;
  std::int64_t lo = 0;
  std::int64_t hi = 0;
  GetSelection(lo, hi);
  CDetFile& buffer = frame_->BinaryPasteBuffer();
  // The buffer holds exactly the copied positions: whatever it held before goes. A copy
  // that fails part-way leaves it empty, so that no paste offers a part of the selection.
  if (!buffer.Recreate() || CopyFileRange(&file_, &buffer, lo, hi - lo + 1, 0) != 0) {
    buffer.Recreate();
    MessageBeep(plat::MB_OK);
    return 1;
  }
  Repaint();
  return 0;
}

int CBinaryWnd::Cut() {
  if (!selectionShown_) {
    MessageBeep(plat::MB_OK);
    return 1;
  }
  if (RefuseReadOnly()) return 1;
  if (Copy() != 0) return 1;
  std::int64_t lo = 0;
  std::int64_t hi = 0;
  GetSelection(lo, hi);
  ClearUndo();
  if (!PrepareEdit(lo, hi, kEditCut)) return 1;
  if (!RebuildFile({{&file_, 0, lo}, {&file_, hi + 1, length_ - hi - 1}})) {
    AbandonEdit(false);
    return 1;
  }
  modified_ = true;
  SelectRange(anchor_, end_);
  UpdateToolBarField(2);
  return 0;
}

int CBinaryWnd::Paste(int mode) {
  const std::int64_t count = PasteLength();
  if (count <= 0 || !frame_) return 0;
  CDetFile& buffer = frame_->BinaryPasteBuffer();
  // Refused before the undo copy goes: a paste over or fill would fail only at its first write.
  if (RefuseReadOnly()) return 1;
  ClearUndo();
  const std::int64_t c = cursor_;
  if (mode == 1) {
    if (!PrepareEdit(c, c + count - 1, kEditOverwrite)) return 1;
    bool copied = false;
    const int failed = WriteInPlace([&] { copied = CopyFileRange(&buffer, &file_, 0, count, c) == 0; });
    if (!copied || failed) {
      // Taken back whole: the positions overwritten and a tail added past the end.
      TakeBackEdit(failed);
      return 1;
    }
    ExtendBlock(c, c + count - 1);
  } else if (mode == 2) {
    if (!PrepareUndo(c, c + count - 1, kEditInsert)) return 1;
    if (!RebuildFile({{&file_, 0, c}, {&buffer, 0, count}, {&file_, c, length_ - c}})) {
      AbandonEdit(false);
      return 1;
    }
  } else if (mode == 3) {
    if (!selectionShown_) {
      ShowErrorId(kMsgNoBlock);
      return 0;
    }
    std::int64_t lo = 0;
    std::int64_t hi = 0;
    GetSelection(lo, hi);
    // From the lower end on, |anchor - end| positions: the upper end itself is not written.
    const std::int64_t total = hi - lo;
    if (!PrepareEdit(lo, hi, kEditOverwrite)) return 1;
    bool ok = true;
    const int failed = WriteInPlace([&] {
      if (count <= 0x10000) {
        std::vector<std::uint8_t> pattern(static_cast<std::size_t>(count));
        ok = buffer.Seek(0, 0) == 0 && buffer.Read(pattern.data(), static_cast<std::int32_t>(count)) == count;
        std::vector<std::uint8_t> block;
        for (std::int64_t done = 0; ok && done < total;) {
          const std::int64_t n = std::min<std::int64_t>(0x10000, total - done);
          block.resize(static_cast<std::size_t>(n));
          for (std::int64_t i = 0; i < n; ++i) block[static_cast<std::size_t>(i)] = pattern[static_cast<std::size_t>((done + i) % count)];
          ok = file_.Seek(lo + done, 0) == lo + done && file_.Write(block.data(), static_cast<std::int32_t>(n)) == n;
          done += n;
        }
      } else {
        for (std::int64_t done = 0; ok && done < total; done += count)
          ok = CopyFileRange(&buffer, &file_, 0, std::min(count, total - done), lo + done) == 0;
      }
    });
    if (!ok || failed) {
      TakeBackEdit(failed);
      if (!failed) MessageBeep(plat::MB_ICONEXCLAMATION);
      return 1;
    }
    ExtendBlock(anchor_, end_);
  } else {
    return 0;
  }
  ReloadFile();
  modified_ = true;
  return 0;
}

// --- Files ---

std::string CBinaryWnd::AskDetName(const std::string& start, bool askOverwrite) {
  std::string name = start;
  if (!ShowSaveFileDialog(nullptr, this, nullptr, name, "det", "", {kAllFilesFilter}, 1)) return std::string();
  if (GetFileKind(name) != kFileKindDet) {
    ShowErrorId(kMsgNotDet);
    return std::string();
  }
  if (askOverwrite && FileExists(name) && AskYesNoId(kMsgOverwrite) != plat::IDYES) return std::string();
  return name;
}

void CBinaryWnd::SavePasteBuffer() {
  const std::int64_t count = PasteLength();
  if (count <= 0 || !frame_) return;
  const std::string name = AskDetName(std::string(), true);
  if (name.empty()) return;
  // Written beside the target and renamed over it: a failed save leaves the target alone.
  const BesideOutcome saved = ReplaceThroughFileBeside(name, [this, count](const std::string& temp) {
    CDetFile out;
    const bool ok = out.Open(temp, OF_CREATE | OF_READWRITE) &&
                    CopyFileRange(&frame_->BinaryPasteBuffer(), &out, 0, count, 0) == 0;
    out.Close();
    return ok;
  });
  if (saved.Failed()) {
    // A failed open or write has been reported by the file classes.
    if (saved.step != BesideStep::kCopyNotWritten) SayPasteBufferNotSaved(name, saved.Why());
    return;
  }
  // A window showing the replaced file (this one or another) drops its undo copy and last
  // edit, which belong to the old file, and shows the new one.
  frame_->ReloadWrittenFile(name);
}

bool CBinaryWnd::SwitchToPath(const std::string& path) {
  if (frame_) {
    frame_->RemoveOpenPath(path_);
    frame_->AddOpenPath(path);
  }
  path_ = path;
  companionPath_ = CompanionFilePath(path_, "WAV");
  keepFile_ = true;
  const bool ok = ReopenFile();
  UpdateTitle();
  return ok;
}

bool CBinaryWnd::SaveAs(const std::string& path) {
  if (path.empty() || IsSameFile(path, path_)) return false;
  file_.Close();
  // A copy beside the target, renamed over it: the window switches only to a whole copy. A
  // copy that was not made is reported: the window staying as it was looks like success. A
  // window showing the target goes only once the copy is whole, so that a copy that fails
  // leaves it showing its file.
  const BesideOutcome copied = ReplaceThroughFileBeside(path, [this, &path](const std::string& temp) {
    if (CopyFileWithProgress(path_, temp) != 0) return false;
    if (frame_) {
      ISoundWindow* other = frame_->FindWindowByPath(path);
      if (other && other != this && other->SubWindow()) other->SubWindow()->close();
      frame_->AutoStrip();
    }
    return true;
  });
  if (copied.Failed()) {
    ReopenFile();
    SayCopyNotMade(path, copied.Why());
    return false;
  }
  // The working detection file follows the window only to a copy that was made.
  if (frame_ && IsSameFile(frame_->WorkingDetName(), path_)) frame_->Settings().workDet = path;
  return SwitchToPath(path);
}

bool CBinaryWnd::Rename(const std::string& path) {
  if (path.empty() || IsSameFile(path, path_)) return false;
  if (frame_) {
    ISoundWindow* other = frame_->FindWindowByPath(path);
    if (other && other != this && other->SubWindow()) other->SubWindow()->close();
  }
  file_.Close();
  if (ReplaceFile(path_, path) != 0) {
    const int error = errno;
    ReopenFile();
    SayNotRenamed(path, error);
    return false;
  }
  return SwitchToPath(path);
}

bool CBinaryWnd::CreateWholeUndoFile() {
  return CreateUndoFile(path_, path_) == 0;
}

bool CBinaryWnd::RestoreWholeUndoFile() {
  // A soundfile and its detection file share the undo name: only a detection file's copy
  // may come back over this file.
  const std::string undo = FindCompanionFile(ReplaceFileNameExt(path_, "und"));
  if (!FileExists(undo)) {
    ShowErrorId(kMsgNoUndoFile);
    return false;
  }
  if (!IsDetectionFile(undo)) {
    ShowErrorId(kMsgBadHeader);
    return false;
  }
  if (RefuseReadOnly()) return false;
  // A window that stays as it was would look like the undo file taken back: a failure is
  // said once (a failed open or read by the file classes, anything else here).
  const BesideOutcome taken = ReplaceThroughFileBeside(path_, [this, &undo](const std::string& temp) {
    const bool copied = CopyFileWithProgress(undo, temp) == 0;
    // The window's file is closed only for the rename that replaces it.
    if (copied) file_.Close();
    return copied;
  });
  if (taken.Failed() && taken.step != BesideStep::kCopyNotWritten) SayUndoFileNotTaken(undo, taken.Why());
  if (taken.step == BesideStep::kNoNewFile) return false;
  ReopenFile();
  // The window's own undo copy belongs to the file as it was.
  ClearUndo();
  ReloadFile();
  return !taken.Failed();
}

// --- Find bits ---

CBinaryWnd::SearchResult CBinaryWnd::SearchRun(CDetFile& file, std::int64_t cursor, int resolution, int n,
                                               bool forward, std::uint8_t mask, bool any,
                                               const std::function<bool(int chunk)>& poll) {
  SearchResult result;
  const std::int64_t length = file.GetLength();
  const std::int64_t start = forward ? cursor + resolution : cursor;
  const std::int64_t remaining = forward ? length - start : cursor;
  if (remaining < 1) {
    result.message = forward ? kMsgEndOfFile : kMsgBeginningOfFile;
    return result;
  }
  const auto matches = [&](std::uint8_t byte) { return any ? (byte & mask) != 0 : (byte & mask) == mask; };
  // Read in blocks of whole chunks of kEditChunk positions; the busy window is polled after
  // each block once the 20th chunk is reached.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kSearchBlock));
  int k = 0;
  bool gap = false;
  std::int64_t chunks = 0;
  for (std::int64_t done = 0; done < remaining;) {
    const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(kSearchBlock, remaining - done));
    const std::int64_t first = forward ? start + done : start - done - count;
    if (file.Seek(first, 0) != first || file.Read(buffer.data(), count) != count) break;
    for (std::int32_t i = 0; i < count; ++i) {
      const std::int32_t at = forward ? i : count - 1 - i;
      // Eight empty positions at once: none of them matches.
      const std::int32_t low = forward ? at : at - 7;
      if (i + 8 <= count && ZeroWord(buffer.data() + low)) {
        k = 0;
        gap = true;
        i += 7;
        continue;
      }
      if (!matches(buffer[static_cast<std::size_t>(at)])) {
        k = 0;
        gap = true;
      } else if (gap && ++k == n) {
        // The run in which the search started is never counted.
        result.position = forward ? first + at - (n - 1) : first + at;
        return result;
      }
    }
    done += count;
    chunks += (count + kEditChunk - 1) / kEditChunk;
    if (chunks >= kBusyFromChunk && poll && poll(static_cast<int>(std::min<std::int64_t>(chunks, 0x7FFFFFFF)))) {
      result.aborted = true;
      return result;
    }
  }
  result.message = kMsgNotFound;
  return result;
}

int CBinaryWnd::FindBits(int n, bool forward) {
  n = std::clamp(n, 1, 0x7FFF);
  const auto active = static_cast<std::uint8_t>(GetActiveMask() & visibleMask_);
  const bool ignore = frame_ ? frame_->Settings().ignoreFindBitsSettings != 0 : true;
  const bool any = active == 0 || ignore;
  const auto mask = static_cast<std::uint8_t>(any ? visibleMask_ : active);
  std::unique_ptr<CBusyDlg> busy;
  const SearchResult result =
      SearchRun(file_, cursor_, resolution_, n, forward, mask, any, [&](int) {
        if (!busy) busy = std::make_unique<CBusyDlg>(this);
        busy->PumpMessages();
        return busy->Cancelled() != 0;
      });
  busy.reset();
  cacheResolution_ = -1;
  if (result.aborted) return -1;
  if (result.message != 0) {
    ShowInfoId(result.message);
    return static_cast<int>(result.message);
  }
  const bool notify = notify_;
  notify_ = false;
  SetDisplayStart(result.position - static_cast<std::int64_t>(GetColumnCount()) * resolution_ / 2, 0);
  UpdateScrollRanges();
  notify_ = notify;
  SetCursorPos(result.position, true, true, true);
  UpdateIndicators();
  Repaint();
  return 0;
}

// --- Commands ---

bool CBinaryWnd::IsHeldEdit(unsigned id) {
  switch (id) {
    case kCmdSetBits:
    case kCmdClearBits:
    case kCmdToggleBits:
    case kCmdCut:
    case kCmdPasteInsert:
    case kCmdPasteOver:
    case kCmdPasteFill:
    case kCmdSaveAs:
    case kCmdRename:
    case kCmdOpenUndoFile:
    case kCmdUndo:
      return true;
    default:
      return false;
  }
}

void CBinaryWnd::OnCommand(unsigned id) {
  if (!paintingAllowed_ && IsHeldEdit(id)) {
    MessageBeep(plat::MB_OK);
    return;
  }
  switch (id) {
    case kCmdSetBits:
    case kCmdClearBits:
    case kCmdToggleBits: {
      if (GetActiveMask() == 0) {
        ShowErrorId(kMsgSelectActiveBits);
        break;
      }
      ModifyBits(static_cast<int>(id - kCmdSetBits) + 1, anchor_, end_);
      break;
    }
    case kCmdSelectModified:
      SelectModified();
      break;
    case kCmdSetBitsMode:
    case kCmdClearBitsMode:
      if (!paintingAllowed_) break;
      if (GetActiveMask() == 0) {
        ShowErrorId(kMsgSelectActiveBits);
        break;
      }
      SetPaintMode(id == kCmdSetBitsMode ? 1 : 2);
      break;
    case kCmdNormalMode:
      SetPaintMode(0);
      break;
    case kCmdCut:
      Cut();
      break;
    case kCmdCopy:
      if (selectionShown_) {
        Copy();
      } else {
        MessageBeep(plat::MB_OK);
      }
      break;
    case kCmdPasteOver:
      Paste(1);
      break;
    case kCmdPasteInsert:
      Paste(2);
      break;
    case kCmdPasteFill:
      Paste(3);
      break;
    case kCmdSavePasteBuffer:
      SavePasteBuffer();
      break;
    case kCmdSaveAs: {
      const std::string name = AskDetName(path_, true);
      if (!name.empty()) SaveAs(name);
      break;
    }
    case kCmdRename: {
      const std::string name = AskDetName(path_, true);
      if (!name.empty()) Rename(name);
      break;
    }
    case kCmdCreateUndoFile:
      CreateWholeUndoFile();
      break;
    case kCmdOpenUndoFile:
      RestoreWholeUndoFile();
      break;
    case kCmdFindBits:
      if (CFindBitsDlg::Instance()) {
        ShowErrorId(kMsgFindBitsOpen);
      } else {
        CFindBitsDlg::Open(this);
      }
      break;
    case kCmdVisibleBits:
      OnVisibleBits();
      break;
    case kCmdLeftChannel:
    case kCmdRightChannel:
      OnChannelCommand(id);
      break;
    default:
      CSoundWnd::OnCommand(id);
      break;
  }
  if (frame_ && IsActiveWindow() && frame_->IsSoundWindowOpen(this)) frame_->RefreshCommandStates();
}
