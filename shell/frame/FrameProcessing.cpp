// The files of processing commands: the choice of source and destination, and the checks
// of a planned input/output combination that every command writing a new soundfile runs
// before its dialog or engine. Files are compared by identity, so that a path spelt
// differently (another folder route, a link) is still recognised as the same file.

#include "platform/UserServices.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/common/OpenFileList.h"
#include "storage/CompanionFile.h"
#include "storage/DerivedFiles.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "storage/SoundInfo.h"
#include "storage/SoundTree.h"

namespace {

constexpr unsigned kMsgOverwrite = 5027;        // "The file already exists. Overwrite?"
constexpr unsigned kMsgNotLastOfBranch = 5334;  // "... not the last file of the soundtree branch. ..."
constexpr unsigned kMsgSelectSource = 5259;     // "Select the source file."
constexpr unsigned kMsgCloseComparison = 5186;  // "Close the 'Select source' window before processing."

// The messages of the problem bits, lowest bit first: the wording of the single-input
// checks and of the two-file tools.
struct CheckMessage {
  int bit;
  unsigned single;
  unsigned twoFile;
};
constexpr CheckMessage kCheckMessages[] = {
    {CMainMDIFrame::kSameFile, 5184, 5246},
    {CMainMDIFrame::kOutputNotWav, 5134, 5247},
    {CMainMDIFrame::kSourceRegisteredOnly, 5216, 5216},
    {CMainMDIFrame::kDestinationRegisteredOnly, 5217, 5217},
    {CMainMDIFrame::kOutputRegistered, 5219, 5219},
    {CMainMDIFrame::kOutputLooksLikeNode, 5218, 5218},
    {CMainMDIFrame::kDifferentTrees, 5242, 5242},
    {CMainMDIFrame::kOtherParent, 5200, 5200},
    {CMainMDIFrame::kSameInputs, 5248, 5248},
    {CMainMDIFrame::kSameOutputs, 5249, 5249},
};

// The file an info record names as its source is source. The stored name is the path the
// source had when the destination was made, cut to its field; a tree copied or moved
// elsewhere keeps names from its old place, so a stored name that no longer names a file
// still matches by its file name (in any letter case, as node files are found).
bool NamesParent(const std::string& stored, const std::string& source) {
  if (stored.empty()) return false;
  if (NamesSameFile(stored, source)) return true;
  return !FileExists(stored) && EqualsIgnoringCase(GetFileNameExt(stored), GetFileNameExt(source));
}

// The destination's node in the soundtree beside it has children. Only an existing tree
// is read: a missing one is not created.
bool NodeHasChildren(const std::string& destination) {
  const std::string sfm = GetSoundTreePath(destination);
  if (!FileExists(sfm)) return false;
  CSoundTree tree;
  if (tree.Open(destination) != 0) return false;
  return !tree.CanDelete(GetNodeNumber(destination));
}

void ShowProblem(int problems, bool twoFileTool) {
  const unsigned id = CMainMDIFrame::GetCheckMessageId(problems, twoFileTool);
  if (id) ShowErrorId(id);
}

}  // namespace

unsigned CMainMDIFrame::GetCheckMessageId(int problems, bool twoFileTool) {
  const int lowest = problems & -problems;
  for (const CheckMessage& message : kCheckMessages) {
    if (message.bit == lowest) return twoFileTool ? message.twoFile : message.single;
  }
  return 0;
}

int CMainMDIFrame::CheckSourceDestination(const std::string& source, const std::string& destination,
                                          bool showMessage, int ignoreMask) const {
  auto unless = [ignoreMask](int bit, bool problem) { return problem && !(ignoreMask & bit) ? bit : 0; };
  const bool destinationExists = FileExists(destination);
  int problems = unless(kSameFile, NamesSameFile(source, destination));
  problems |= unless(kOutputNotWav, !EqualsIgnoringCase(GetFileExtension(destination), "WAV"));
  std::string destinationInfo;
  const bool sourceRegistered = HasInfoFile(source);
  const bool destinationRegistered = HasInfoFile(destination, &destinationInfo);
  problems |= unless(kSourceRegisteredOnly, destinationExists && sourceRegistered && !destinationRegistered);
  problems |=
      unless(kDestinationRegisteredOnly, destinationExists && !sourceRegistered && destinationRegistered);
  if (!destinationExists && !sourceRegistered && !destinationRegistered) {
    problems |= CheckOutputName(destination, false, ~kOutputLooksLikeNode | ignoreMask);
  }
  if (destinationExists && sourceRegistered && destinationRegistered) {
    problems |=
        unless(kDifferentTrees, !NamesSameFile(GetSoundTreePath(source), GetSoundTreePath(destination)));
    if (!(ignoreMask & kOtherParent)) {
      CSoundInfo info;
      // An info file that cannot be read cannot show where the destination came from.
      if (!info.Load(destinationInfo) || !NamesParent(info.sourceFile, source)) problems |= kOtherParent;
    }
    if (!(ignoreMask & kNotLastOfBranch) && NodeHasChildren(destination)) problems |= kNotLastOfBranch;
  }
  if (showMessage && problems) {
    if (problems == kNotLastOfBranch) {
      if (AskYesNoId(kMsgNotLastOfBranch) == plat::IDYES) problems = 0;
    } else {
      ShowProblem(problems, false);
    }
  }
  return problems;
}

int CMainMDIFrame::CheckTwoInputsOutput(const std::string& input1, const std::string& input2,
                                        const std::string& output, bool showMessage, int ignoreMask) const {
  int problems = CheckOutputName(output, false, ignoreMask);
  if (!(ignoreMask & kSameFile) && (NamesSameFile(output, input1) || NamesSameFile(output, input2))) {
    problems |= kSameFile;
  }
  if (!(ignoreMask & kSameInputs) && NamesSameFile(input1, input2)) problems |= kSameInputs;
  if (showMessage && problems) ShowProblem(problems, true);
  return problems;
}

int CMainMDIFrame::CheckInputTwoOutputs(const std::string& input, const std::string& output1,
                                        const std::string& output2, bool showMessage, int ignoreMask) const {
  // Both outputs are always checked as output names, whatever the caller ignores.
  int problems = CheckOutputName(output1, false, 0) | CheckOutputName(output2, false, 0);
  if (!(ignoreMask & kSameFile) && (NamesSameFile(input, output1) || NamesSameFile(input, output2))) {
    problems |= kSameFile;
  }
  if (!(ignoreMask & kSameOutputs) && NamesSameFile(output1, output2)) problems |= kSameOutputs;
  if (showMessage && problems) ShowProblem(problems, true);
  return problems;
}

int CMainMDIFrame::CheckOverwrite(const std::string& path, bool ask) const {
  if (!FileExists(path)) return 0;
  const ISoundWindow* destination = GetDestinationWindow();
  if (destination && NamesSameFile(destination->GetPathName(), path)) return 0;
  if (ask && AskYesNoId(kMsgOverwrite) == plat::IDYES) return 0;
  return kOverwriteRefused;
}

bool CMainMDIFrame::PickSourceAndDestination(ISoundWindow*& source, std::string& destinationName,
                                             ISoundWindow*& destinationWindow) {
  ISoundWindow* picked = GetSourceWindow();
  if (!picked) {
    ShowErrorId(kMsgSelectSource);
    return false;
  }
  ISoundWindow* window = GetDestinationWindow();
  std::string name;
  if (window) {
    name = window->GetPathName();
  } else {
    name = ProposeResultName(picked->GetPathName(), picked->IsRegistered());
    window = FindWindowByPath(name);
  }
  if (CheckSourceDestination(picked->GetPathName(), name, true, 0) != 0) return false;
  // A result under comparison is not overwritten: Reject would restore it into another file.
  if (window && window->IsComparing()) {
    ShowErrorId(kMsgCloseComparison);
    return false;
  }
  ActivateWindow(picked);
  source = picked;
  destinationName = name;
  destinationWindow = window;
  return true;
}
