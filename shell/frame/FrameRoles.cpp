// The source and destination roles of the wave windows, the working output names that
// follow the destination, and the check of an output name that the file commands run.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <cctype>

#include "platform/StringTable.h"
#include "shell/frame/MainMDIFrame.h"
#include "storage/CompanionFile.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "storage/SoundInfo.h"
#include "storage/SoundTree.h"

namespace {

// Messages of the output-name problems, by bit.
struct OutputProblem {
  int bit;
  unsigned messageId;
};
constexpr OutputProblem kOutputProblems[] = {
    {CMainMDIFrame::kOutputNotWav, 5134},      // "The output file must have the WAV extention."
    {CMainMDIFrame::kOutputRegistered, 5219},  // "... is a part of a soundtree. Cannot proceed."
    {CMainMDIFrame::kOutputLooksLikeNode,
     5218},  // "... may be treated as a part of an existing soundtree..."
};

// The file name without its extension.
std::string BaseName(const std::string& path) {
  std::string name = GetFileNameExt(path);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

// The name has the form of a soundtree node (six characters and two digits) and the
// soundtree file of its first six characters exists.
bool LooksLikeNode(const std::string& path) {
  const std::string base = BaseName(path);
  if (base.size() != 8 || !std::isdigit(static_cast<unsigned char>(base[6])) ||
      !std::isdigit(static_cast<unsigned char>(base[7]))) {
    return false;
  }
  return FileExists(GetSoundTreePath(path));
}

}  // namespace

ISoundWindow* CMainMDIFrame::GetSourceWindow() const {
  for (ISoundWindow* window : CollectSoundWindows()) {
    if (window->GetKind() == kWaveWindowKind && window->IsSource()) return window;
  }
  return nullptr;
}

ISoundWindow* CMainMDIFrame::GetDestinationWindow() const {
  for (ISoundWindow* window : CollectSoundWindows()) {
    if (window->GetKind() == kWaveWindowKind && window->IsDestination()) return window;
  }
  return nullptr;
}

void CMainMDIFrame::SetSource(ISoundWindow* window) {
  for (ISoundWindow* other : CollectSoundWindows()) {
    if (other != window && other->GetKind() == kWaveWindowKind && other->IsSource()) other->SetSource(false);
  }
  if (window) window->SetSource(true);
}

void CMainMDIFrame::SetDestination(ISoundWindow* window) {
  if (!window || window->IsSource()) return;
  for (ISoundWindow* other : CollectSoundWindows()) {
    if (other != window && other->GetKind() == kWaveWindowKind && other->IsDestination()) {
      other->SetDestination(false);
    }
  }
  window->SetDestination(true);
  SetWorkingNames(window->GetPathName());
}

void CMainMDIFrame::SetWorkingNames(const std::string& path) {
  settings_.workWave = path;
  settings_.workDet = MakeDetFilePath(path);
  workRaw_ = ReplaceFileNameExt(path, "RAW");
}

void CMainMDIFrame::ActivateWindow(ISoundWindow* window) {
  if (window && window->SubWindow()) mdiArea_->setActiveSubWindow(window->SubWindow());
}

void CMainMDIFrame::ActivateDestination() {
  ActivateWindow(GetDestinationWindow());
}

int CMainMDIFrame::CheckOutputName(const std::string& path, bool showMessage, int ignoreMask) const {
  int problems = 0;
  if (!(ignoreMask & kOutputNotWav) && !EqualsIgnoringCase(GetFileExtension(path), "WAV")) {
    problems |= kOutputNotWav;
  }
  if (!(ignoreMask & kOutputRegistered) && HasInfoFile(path)) {
    problems |= kOutputRegistered;
  }
  if (!(ignoreMask & kOutputLooksLikeNode) && LooksLikeNode(path)) problems |= kOutputLooksLikeNode;
  if (showMessage && problems) {
    for (const OutputProblem& problem : kOutputProblems) {
      if (problems & problem.bit) {
        ShowErrorId(problem.messageId);
        break;
      }
    }
  }
  return problems;
}
