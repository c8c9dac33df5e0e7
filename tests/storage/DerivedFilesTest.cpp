/*
 * Tests how result file names are proposed, how a derived file is registered in its source's sound
 * tree, and how a whole tree is deleted. TreeFolder gives a temporary folder holding a tree, with
 * node wave files, .INF, .DET and the .SFM tree file named by Node, Inf, Det and Sfm.
 * RecordingWindows records which files got windows registered or closed, so the tests can check
 * the side effects as well as the return values. CurrentFolder moves the process's current folder
 * so a test can see whether anything is created there.
 */
#include "storage/DerivedFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/UserServices.h"
#include "storage/FileServices.h"
#include "tests/storage/SoundTreeFixtures.h"

using soundtree_test::MakeWave;
using soundtree_test::RecordingWindows;
using soundtree_test::TreeFolder;
using testing_support::Bytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

// Makes folder the current folder for its lifetime.
class CurrentFolder {
 public:
  // saved_ is initialised before the body runs, so the old folder is captured before it is
  // changed.
  explicit CurrentFolder(const std::string& folder) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  // Restoring in the destructor also puts the folder back when an ASSERT leaves the test early.
  ~CurrentFolder() { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

std::size_t EntriesIn(const std::string& folder) {
  // Counts only the folder's own entries, without recursing; the default-constructed iterator is
  // the end.
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

}  // namespace

TEST(ProposeResultName, NumbersResultFilesOfAnUnregisteredSource) {
  // Any other name becomes RESULT.WAV, and RESULTn with n from 1 to 10 here becomes RESULTn+1.
  // Matching ignores case and the output is upper case, e.g. result3.wav gives RESULT4.WAV, while
  // RESULT0, RESULTS and RESULT123 all restart at RESULT.WAV. The folder is kept, and a name
  // without an extension still gets .WAV.
  const std::pair<const char*, const char*> cases[] = {
      {"/snd/Song.wav", "/snd/RESULT.WAV"},
      {"/snd/RESULT.WAV", "/snd/RESULT1.WAV"},
      {"/snd/result3.wav", "/snd/RESULT4.WAV"},
      {"/snd/RESULT9.WAV", "/snd/RESULT10.WAV"},
      {"/snd/RESULT10.WAV", "/snd/RESULT11.WAV"},
      {"/snd/RESULT0.WAV", "/snd/RESULT.WAV"},
      {"/snd/RESULTS.WAV", "/snd/RESULT.WAV"},
      {"/snd/RESULT123.WAV", "/snd/RESULT.WAV"},
      {"/Mixed/Case/RESULT", "/Mixed/Case/RESULT1.WAV"},
      {"RESULT5.WAV", "RESULT6.WAV"},
  };
  for (const auto& [source, proposed] : cases)
    EXPECT_EQ(ProposeResultName(source, false), proposed) << source;
}

TEST(ProposeResultName, AfterResult99TheFirstFreeResultNameIsProposed) {
  TempDir dir;
  MakeWave(dir.File("RESULT.WAV"));
  MakeWave(dir.File("RESULT1.WAV"));
  // After RESULT99 the numbering does not go on to 100; it restarts and takes the first name not
  // on disk, here RESULT2.WAV, because RESULT.WAV and RESULT1.WAV exist.
  EXPECT_EQ(ProposeResultName(dir.File("RESULT99.WAV"), false), dir.File("RESULT2.WAV"));
}

TEST(ProposeResultName, ARegisteredSourceGetsTheNextFreeNodeBesideIt) {
  TreeFolder f;
  TempDir elsewhere;
  CurrentFolder cwd(elsewhere.Path());
  EXPECT_EQ(ProposeResultName(f.Node(0), true), f.Node(1));
  // Once node 1 is registered it is taken, so a proposal starting from it moves on to node 2.
  ASSERT_TRUE(RegisterDerivedFile(f.Node(0), f.Node(1), 12, nullptr, true, nullptr));
  EXPECT_EQ(ProposeResultName(f.Node(1), true), f.Node(2));
  EXPECT_EQ(EntriesIn(elsewhere.Path()), 0u);  // no tree made in the current folder

  CSoundTree tree;
  ASSERT_EQ(tree.Open(f.Node(0)), 0);
  // Nodes 2 to 99 are filled under the root; with nodes 0 and 1 this uses all 100 node numbers, so
  // the proposal falls back to RESULT.WAV in the tree's folder.
  for (int n = 2; n < 100; ++n) ASSERT_TRUE(tree.SetParent(n, 0));
  tree.Close();
  EXPECT_EQ(ProposeResultName(f.Node(0), true), f.dir.File("RESULT.WAV"));  // a full tree
}

TEST(RegisterDerivedFile, RefusesFilesThatAreNotNodesOfTheSourcesTree) {
  TreeFolder f;
  TempDir other;
  RecordingWindows windows;
  MakeWave(f.dir.File("RESULT.WAV"));
  MakeWave(other.File("SONG__01.WAV"));
  MakeWave(f.dir.File("OTHER_01.WAV"));
  // The refused targets are a name outside the node scheme, a node in another folder, a node with
  // another stem, and the source itself.
  EXPECT_FALSE(RegisterDerivedFile(f.Node(0), f.dir.File("RESULT.WAV"), 5, nullptr, true, nullptr));
  EXPECT_FALSE(RegisterDerivedFile(f.Node(0), other.File("SONG__01.WAV"), 5, nullptr, true, nullptr));
  EXPECT_FALSE(RegisterDerivedFile(f.Node(0), f.dir.File("OTHER_01.WAV"), 5, nullptr, true, nullptr));
  EXPECT_FALSE(RegisterDerivedFile(f.Node(0), f.Node(0), 5, nullptr, true, nullptr));
  // A refusal leaves no trace: no .INF is written, no window is registered, and node 1 stays free.
  EXPECT_FALSE(FileExists(f.dir.File("RESULT.INF")));
  EXPECT_FALSE(FileExists(other.File("SONG__01.INF")));
  EXPECT_TRUE(windows.registered.empty());
  CSoundTree tree;
  ASSERT_EQ(tree.Open(f.Node(0)), 0);
  EXPECT_EQ(tree.FindFreeNode(), 1);
}

TEST(RegisterDerivedFile, ALocalOperationOnAKnownNodeAddsToItsInfo) {
  TreeFolder f;
  MakeWave(f.Node(1));
  ASSERT_TRUE(RegisterDerivedFile(f.Node(0), f.Node(1), 5, nullptr, true, nullptr));
  CSoundInfo info;
  ASSERT_TRUE(info.Load(f.Inf(1)));
  // A history entry is added by hand to show that later local operations leave the history alone.
  info.AddHistoryEntry(10, *CreateProcessRecord(10));
  ASSERT_TRUE(info.Save(f.Inf(1)));
  // With false, the call records a local operation and keeps the producing code 5; the repeated 16
  // is not added a second time.
  ASSERT_TRUE(RegisterDerivedFile(f.Node(0), f.Node(1), 16, nullptr, false, nullptr));
  ASSERT_TRUE(RegisterDerivedFile(f.Node(0), f.Node(1), 16, nullptr, false, nullptr));
  ASSERT_TRUE(RegisterDerivedFile(f.Node(0), f.Node(1), 11, nullptr, false, nullptr));
  CSoundInfo after;
  ASSERT_TRUE(after.Load(f.Inf(1)));
  EXPECT_EQ(after.producingCode, 5);
  EXPECT_EQ(after.localOperations, (std::vector<std::uint8_t>{16, 11}));
  EXPECT_EQ(after.history.size(), 1u);

  // Whole-file processing rebuilds the info from the source's, history included.
  MakeWave(f.Node(2));
  ASSERT_TRUE(RegisterDerivedFile(f.Node(1), f.Node(2), 3, nullptr, true, nullptr));
  CSoundInfo second;
  ASSERT_TRUE(second.Load(f.Inf(2)));
  EXPECT_EQ(second.producingCode, 3);
  EXPECT_TRUE(second.localOperations.empty());
  EXPECT_EQ(second.history, after.history);
  EXPECT_EQ(second.sourceFile, f.Node(1));
}

TEST(DeleteSoundTree, DeletesEveryNodeWithItsFilesAndTheTreeFile) {
  TreeFolder f;
  RecordingWindows windows;
  MakeWave(f.Node(1));
  MakeWave(f.Node(2));
  ASSERT_TRUE(RegisterDerivedFile(f.Node(0), f.Node(1), 5, nullptr, true, nullptr));
  ASSERT_TRUE(RegisterDerivedFile(f.Node(1), f.Node(2), 5, nullptr, true, nullptr));
  // A .DET file beside node 2, to show that a tree deletion also removes each node's companion
  // files.
  WriteFileBytes(f.Det(2), Bytes{0});
  ASSERT_TRUE(DeleteSoundTree(f.Sfm()));
  EXPECT_EQ(EntriesIn(f.dir.Path()), 0u);
  // Files are closed deepest node first, and each node's wave comes before its .DET.
  EXPECT_EQ(windows.closed, (std::vector<std::string>{f.Node(2), f.Det(2), f.Node(1), f.Node(0)}));
  // The tree file is gone by now, so a second delete has nothing to open and fails.
  EXPECT_FALSE(DeleteSoundTree(f.Sfm()));
}

TEST(DeleteSoundTree, ARootMarkedDeletedLosesItsInfoFileToo) {
  TreeFolder f;
  MakeWave(f.Node(1));
  ASSERT_TRUE(RegisterDerivedFile(f.Node(0), f.Node(1), 5, nullptr, true, nullptr));
  {
    CSoundTree tree;
    ASSERT_EQ(tree.Open(f.Node(0)), 0);
    ASSERT_EQ(tree.RemoveNode(0), 2);  // the root's soundfile goes, its node stays for the child
  }
  // The root's wave is removed by hand, so the deletion has to cope with a missing wave and still
  // remove the root's .INF.
  plat::DeletePath(f.Node(0));
  ASSERT_TRUE(DeleteSoundTree(f.Sfm()));
  EXPECT_EQ(EntriesIn(f.dir.Path()), 0u);
}

TEST(DeleteSoundTree, AFileNotNamedByItsStemDeletesNothing) {
  // "SONG__XY.SFM" has the stem of the folder's tree, but is not that tree's file.
  TreeFolder f;
  const std::string stray = f.dir.File("SONG__XY.SFM");
  // A byte copy of the real tree file, so the only difference from the tree's own file is the
  // name.
  WriteFileBytes(stray, testing_support::ReadFileBytes(f.Sfm()));
  EXPECT_FALSE(DeleteSoundTree(stray));
  EXPECT_TRUE(FileExists(f.Node(0)));
  EXPECT_TRUE(FileExists(f.Inf(0)));
  EXPECT_TRUE(FileExists(f.Sfm()));
  EXPECT_TRUE(FileExists(stray));

  // The tree's own file in another letter case is the tree's.
  std::filesystem::rename(f.Sfm(), f.dir.File("song__.sfm"));
  EXPECT_TRUE(DeleteSoundTree(f.dir.File("song__.sfm")));
  EXPECT_FALSE(FileExists(f.Node(0)));
  EXPECT_FALSE(FileExists(f.dir.File("song__.sfm")));
}

TEST(DeleteSoundTree, ADamagedTreeDeletesNothing) {
  TreeFolder f;
  // The tree file is overwritten with 100 zero bytes; the deletion removes nothing and shows the
  // user exactly one message.
  WriteFileBytes(f.Sfm(), Bytes(100, 0));
  plat::RecordingUserServices user;
  EXPECT_FALSE(DeleteSoundTree(f.Sfm()));
  EXPECT_TRUE(FileExists(f.Node(0)));
  EXPECT_TRUE(FileExists(f.Sfm()));
  EXPECT_EQ(user.Messages().size(), 1u);
}
