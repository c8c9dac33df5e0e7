#include "storage/DerivedFiles.h"

#include <memory>

#include "platform/FileApi.h"
#include "storage/CompanionFile.h"
#include "storage/FileServices.h"
#include "storage/PathUtil.h"
#include "storage/ProcessRecord.h"
#include "storage/SoundInfo.h"
#include "storage/SoundTree.h"
#include "storage/SoundTreeWindows.h"

namespace {

constexpr int kDuplicateCode = 12;
constexpr int kLastResultNumber = 99;
constexpr std::size_t kSourceNameField = 144;  // source file name field of the info file [bytes]

// The number of a RESULT file name: 0 for "RESULT", 1 to 99 for "RESULT1" to "RESULT99",
// each followed by the extension or nothing; -1 for any other name. Letter case does not
// count.
int ResultNumber(const std::string& name) {
  if (name.size() < 6 || !EqualsIgnoringCase(std::string_view(name).substr(0, 6), "RESULT")) return -1;
  const std::string_view rest = std::string_view(name).substr(6);
  const auto endsAt = [&](std::size_t i) { return i == rest.size() || rest[i] == '.'; };
  const auto digit = [&](std::size_t i) { return i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; };
  if (endsAt(0)) return 0;
  if (!digit(0) || rest[0] == '0') return -1;
  if (endsAt(1)) return rest[0] - '0';
  if (digit(1) && endsAt(2)) return (rest[0] - '0') * 10 + (rest[1] - '0');
  return -1;
}

std::string ResultName(const std::string& folder, int number) {
  return folder + "RESULT" + (number > 0 ? std::to_string(number) : std::string()) + ".WAV";
}

// The folder part of a path as a name to compare: "." for the current folder.
std::string FolderOf(const std::string& path) {
  const std::size_t start = FileNameStart(path);
  return start == 0 ? std::string(".") : path.substr(0, start);
}

// True when result names node of tree: the tree's folder and the node's file name, the
// latter in any letter case.
bool IsNodeFile(const CSoundTree& tree, int node, const std::string& result) {
  const std::string expected = tree.GetNodeFileName(node);
  if (expected == result) return true;
  return EqualsIgnoringCase(GetFileNameExt(expected), GetFileNameExt(result)) &&
         IsSameFile(FolderOf(expected), FolderOf(result));
}

}  // namespace

std::string ProposeResultName(const std::string& source, bool sourceRegistered) {
  const std::string folder = source.substr(0, FileNameStart(source));
  const std::string name = GetFileNameExt(source);
  if (sourceRegistered) {
    CSoundTree tree;
    if (tree.Open(source) == 0) {
      const int node = tree.FindFreeNode();
      if (node >= 0)
        return folder + SoundTreeStem(name) + static_cast<char>('0' + node / 10) +
               static_cast<char>('0' + node % 10) + ".WAV";
    }
  }
  const int number = ResultNumber(name);
  if (number < 0) return ResultName(folder, 0);
  if (number < kLastResultNumber) return ResultName(folder, number + 1);
  for (int n = 0; n <= kLastResultNumber; ++n) {
    if (!FileExists(ResultName(folder, n))) return ResultName(folder, n);
  }
  return ResultName(folder, 0);
}

bool RegisterDerivedFile(const std::string& source, const std::string& result, int code, const void* params,
                         bool wholeFile, CSoundTree* tree) {
  CSoundTree own;
  if (!tree) {
    if (own.Open(source) != 0) return false;
    tree = &own;
  }
  const int node = GetNodeNumber(result);
  const int sourceNode = GetNodeNumber(source);
  if (!tree->IsOpen() || node < 0 || sourceNode < 0 || node == sourceNode ||
      !IsNodeFile(*tree, node, result)) {
    return false;
  }
  const std::unique_ptr<CProcessRecord> record = CreateProcessRecord(wholeFile ? code : kDuplicateCode);
  if (!record) return false;
  if (wholeFile) record->Load(params);

  CSoundInfo sourceInfo;
  std::string sourceInf;
  if (HasInfoFile(source, &sourceInf)) sourceInfo.Load(sourceInf);
  std::string resultInf;
  if (!GetInfoFileName(result, resultInf)) return false;

  CSoundInfo info;
  const bool rebuild = wholeFile || !tree->IsUsed(node) || !FileExists(resultInf) || !info.Load(resultInf);
  if (rebuild) {
    info = sourceInfo;
    info.rootFlag = 0;
    if (FileExists(result)) info.UpdateFromWave(result);
    info.sourceFile = source.substr(0, kSourceNameField - 1);
    info.sourceIsRoot = sourceInfo.rootFlag;
    info.SetProducingOperation(static_cast<std::int16_t>(record->GetCode()), *record);
    info.localOperations.clear();
  }
  if (!wholeFile) info.AddLocalOperation(code);
  if (!info.Save(resultInf)) return false;

  SoundTreeWindows().MarkRegistered(result);
  return tree->SetParent(node, sourceNode);
}

bool DeleteSoundTree(const std::string& sfmPath) {
  // A tree is opened by its stem: an SFM file of another name (a longer one, or a stem
  // without its '_' padding) would open, and empty, the tree of another file.
  if (!FileExists(sfmPath) || !IsSameFile(GetSoundTreePath(sfmPath), sfmPath)) return false;
  CSoundTree tree;
  if (tree.Open(sfmPath) != 0) return false;
  ISoundTreeWindows& windows = SoundTreeWindows();
  for (int node = CSoundTree::kNodes - 1; node >= 0; --node) {
    const std::string wave = tree.GetNodeFileName(node);
    if (FileExists(wave)) {
      windows.CloseWindowsShowing(wave);
      plat::DeletePath(wave);
    }
    const std::string det = CompanionFilePath(wave, "DET");
    if (FileExists(det)) windows.CloseWindowsShowing(det);
    tree.RemoveNode(node);
    // A root marked deleted is never freed, so its files would outlive the tree: every
    // node's companions go whatever the removal left.
    for (const std::string& companion : {det, CompanionFilePath(wave, "INF")}) {
      if (FileExists(companion)) plat::DeletePath(companion);
    }
  }
  const std::string path = tree.GetSfmPath();
  tree.Close();
  if (FileExists(path)) plat::DeletePath(path);
  return true;
}
