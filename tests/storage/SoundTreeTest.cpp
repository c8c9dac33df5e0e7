/*
 * Exercises CSoundTree: opening or creating the SFM tree file beside a root soundfile, naming
 * nodes from a six-character stem, registering derived soundfiles, and removing, verifying,
 * drawing and validating nodes. SfmBytes writes a tree file straight from a node table, so tests
 * can compare saved bytes or feed damaged ones. Derive adds a node through RegisterDerivedFile,
 * which also writes the node's info file and reports it to the installed RecordingWindows. Trees
 * are opened after the registrations and read back what they wrote.
 */
#include "storage/SoundTree.h"

#include <gtest/gtest.h>

#include "platform/UserServices.h"
#include "storage/DerivedFiles.h"
#include "storage/FileServices.h"
#include "storage/FilterRecords.h"
#include "tests/storage/SoundTreeFixtures.h"

using soundtree_test::MakeWave;
using soundtree_test::RecordingWindows;
using soundtree_test::TreeFolder;
using testing_support::Bytes;
using testing_support::FieldBytes;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

// Defaults describe a free node: no children, parent -1, no mark, not used, not deleted.
struct NodeFields {
  int children = 0;
  int parent = -1;
  int mark = 0;
  int used = 0;
  int deleted = 0;
};

// An SFM file spelled out from its table: the root path, the highest node and the nodes
// given (all others free).
Bytes SfmBytes(const std::string& root, int highest, std::vector<std::pair<int, NodeFields>> nodes) {
  // The layout is a 256-byte root path, a 16-bit highest node number, then 100 nodes of five
  // 16-bit fields, 1258 bytes in all.
  FieldBytes b;
  b.Text(root, 256).I16(highest);
  for (int i = 0; i < 100; ++i) {
    NodeFields n;
    // The last matching entry wins, and indices outside 0..99 are never written.
    for (const auto& [index, fields] : nodes) {
      if (index == i) n = fields;
    }
    b.I16(n.children).I16(n.parent).I16(n.mark).I16(n.used).I16(n.deleted);
  }
  return b.bytes();
}

SOUNDTREENODE NodeOf(const CSoundTree& tree, int n) {
  return tree.Record().nodes[static_cast<std::size_t>(n)];
}

// Registers node `child` under node `parent` of the folder's tree with a LowPass record.
bool Derive(const TreeFolder& f, int parent, int child, bool wholeFile = true) {
  MakeWave(f.Node(child));
  CLowPassRecord record;
  record.Set({.frequency = 500.0f, .attenuation = 20, .linearPhase = 0});
  // The record's parameters are stored into a zeroed block of kBlockSize bytes, the form
  // RegisterDerivedFile takes them in.
  std::uint8_t block[CProcessRecord::kBlockSize] = {};
  record.Store(block);
  // With wholeFile false the code 5 operation becomes a local operation of the new node, as the
  // three-generations test checks.
  return RegisterDerivedFile(f.Node(parent), f.Node(child), 5, block, wholeFile, nullptr);
}

}  // namespace

TEST(SoundTree, OpeningARootWithoutATreeCreatesTheTreeFile) {
  TempDir dir;
  MakeWave(dir.File("BLABLA.WAV"));
  CSoundTree tree;
  // Open returns 0 on success and 1 on a refused tree file.
  ASSERT_EQ(tree.Open(dir.File("BLABLA.WAV")), 0);
  EXPECT_EQ(tree.GetSfmPath(), dir.File("BLABLA.SFM"));
  EXPECT_EQ(ReadFileBytes(dir.File("BLABLA.SFM")),
            SfmBytes(dir.File("BLABLA00.WAV"), 0, {{0, {.children = 0, .parent = -1, .used = 1}}}));
  tree.Close();
  EXPECT_FALSE(tree.IsOpen());
  // Closing resets the record to a highest node of -1.
  EXPECT_EQ(tree.Record().highest, -1);
}

TEST(SoundTree, OneStemForShortNamesNamesTheTreeAndEveryNode) {
  // The stem is the name up to its first dot, cut to six characters or padded with underscores; an
  // empty name gives six underscores.
  const std::pair<const char*, const char*> stems[] = {{"KLAVIERSONATE.WAV", "KLAVIE"}, {"AB.WAV", "AB____"},
                                                       {"AB.C.WAV", "AB____"},          {"AB", "AB____"},
                                                       {"take__00.wav", "take__"},      {"", "______"}};
  for (const auto& [name, stem] : stems) EXPECT_EQ(SoundTreeStem(name), stem) << name;
  // Only the file name is returned, and the folder's dot is not taken as the extension.
  EXPECT_EQ(GetSoundTreeFileName("/snd.d/AB.C.WAV"), "AB____.SFM");
  EXPECT_EQ(GetSoundTreeFileName("C:\\SND\\SONG__03.WAV"), "SONG__.SFM");

  TempDir dir;
  MakeWave(dir.File("AB.WAV"));
  CSoundTree tree;
  ASSERT_EQ(tree.Open(dir.File("AB.WAV")), 0);
  EXPECT_EQ(tree.GetSfmPath(), dir.File("AB____.SFM"));
  EXPECT_EQ(tree.Record().rootPath, dir.File("AB____00.WAV"));
  // Node n is named by the stem followed by two digits.
  EXPECT_EQ(tree.GetNodeFileName(3), dir.File("AB____03.WAV"));
  // Any node's soundfile leads back to the same SFM path.
  EXPECT_EQ(GetSoundTreePath(dir.File("AB____03.WAV")), tree.GetSfmPath());
}

TEST(SoundTree, CompanionFilesAreFoundInAnyLetterCase) {
  TempDir dir;
  MakeWave(dir.File("take__00.wav"));
  WriteFileBytes(
      dir.File("take__.sfm"),
      SfmBytes("C:\\SND\\TAKE__00.WAV", 1, {{0, {.children = 1, .used = 1}}, {1, {.parent = 0, .used = 1}}}));
  MakeWave(dir.File("take__01.Wav"));
  CSoundTree tree;
  ASSERT_EQ(tree.Open(dir.File("take__00.wav")), 0);
  EXPECT_EQ(tree.GetSfmPath(), dir.File("take__.sfm"));
  EXPECT_EQ(tree.GetNodeFileName(0), dir.File("take__00.wav"));
  EXPECT_EQ(tree.GetNodeFileName(1), dir.File("take__01.Wav"));
  EXPECT_EQ(tree.GetNodeFileName(2), dir.File("take__02.WAV"));  // the name to create
}

TEST(SoundTree, ThreeGenerationsAndTheRemovalOfTheMiddleOne) {
  TreeFolder f;
  RecordingWindows windows;
  ASSERT_TRUE(Derive(f, 0, 1));
  ASSERT_TRUE(Derive(f, 1, 2));
  ASSERT_TRUE(Derive(f, 2, 3, false));  // a local operation on a new node
  // Each registration reports its new node to the windows, in order.
  EXPECT_EQ(windows.registered, (std::vector<std::string>{f.Node(1), f.Node(2), f.Node(3)}));

  CSoundTree tree;
  ASSERT_EQ(tree.Open(f.Node(0)), 0);
  EXPECT_EQ(tree.Record().highest, 3);
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(NodeOf(tree, n).parent, n - 1);
    EXPECT_EQ(NodeOf(tree, n - 1).children, 1);
  }
  CSoundInfo first, second, third;
  ASSERT_TRUE(first.Load(f.Inf(1)));
  ASSERT_TRUE(second.Load(f.Inf(2)));
  ASSERT_TRUE(third.Load(f.Inf(3)));
  // The first node's info names the root as its source and marks it as the root; deeper nodes set
  // sourceIsRoot 0.
  EXPECT_EQ(first.sourceFile, f.Node(0));
  EXPECT_EQ(first.sourceIsRoot, 1);
  EXPECT_EQ(first.rootFlag, 0);
  EXPECT_EQ(first.producingCode, 5);
  EXPECT_EQ(first.sampleRate, 8000);
  EXPECT_EQ(second.sourceIsRoot, 0);
  EXPECT_EQ(third.producingCode, 12);
  // An operation on part of a file is stored as producing code 12, with the operation itself
  // listed as local.
  EXPECT_EQ(third.localOperations, std::vector<std::uint8_t>{5});

  WriteFileBytes(f.Det(2), Bytes{1});
  // A node with children cannot be deleted outright.
  EXPECT_FALSE(tree.CanDelete(2));
  EXPECT_EQ(tree.RemoveNode(2), 2);  // has a child: marked deleted, its DET goes
  EXPECT_EQ(NodeOf(tree, 2).deleted, 1);
  EXPECT_FALSE(FileExists(f.Det(2)));
  EXPECT_TRUE(FileExists(f.Inf(2)));
  // Removing an already deleted node returns 0 and changes nothing.
  EXPECT_EQ(tree.RemoveNode(2), 0);

  EXPECT_EQ(tree.RemoveNode(3), 3);  // the last child frees its deleted parent too
  EXPECT_FALSE(tree.IsUsed(3));
  EXPECT_FALSE(tree.IsUsed(2));
  // Return 3 means the node was freed, and its info file is deleted with it.
  EXPECT_FALSE(FileExists(f.Inf(3)));
  EXPECT_FALSE(FileExists(f.Inf(2)));
  EXPECT_EQ(NodeOf(tree, 1).children, 0);
  // A node already freed returns 1.
  EXPECT_EQ(tree.RemoveNode(3), 1);
  // The lowest free index is reused: 2, freed above.
  EXPECT_EQ(tree.FindFreeNode(), 2);

  CSoundTree reopened;  // every change was written
  // Opening by the SFM path itself also works.
  ASSERT_EQ(reopened.Open(f.Sfm()), 0);
  EXPECT_EQ(reopened.Record().nodes, tree.Record().nodes);
}

TEST(SoundTree, RemovingTheRootWithChildrenMarksItAndAChildlessRootIsFreed) {
  TreeFolder f;
  ASSERT_TRUE(Derive(f, 0, 1));
  CSoundTree tree;
  ASSERT_EQ(tree.Open(f.Node(0)), 0);
  // A root with a child is only marked deleted (2), and a second call returns 0.
  EXPECT_EQ(tree.RemoveNode(0), 2);
  EXPECT_EQ(tree.RemoveNode(0), 0);
  EXPECT_EQ(tree.RemoveNode(1), 3);  // the deleted root stays as the tree's root
  EXPECT_TRUE(tree.IsUsed(0));

  TreeFolder lone;
  CSoundTree single;
  ASSERT_EQ(single.Open(lone.Node(0)), 0);
  const SOUNDTREERECORD before = single.Record();
  EXPECT_EQ(single.RemoveNode(0), 3);  // a root has no parent to lose a child
  // Freeing the lone root only clears its used flag; the root path and highest node number stay.
  SOUNDTREERECORD expected = before;
  expected.nodes[0].used = 0;
  EXPECT_EQ(single.Record().rootPath, expected.rootPath);
  EXPECT_EQ(single.Record().highest, expected.highest);
  EXPECT_EQ(single.Record().nodes, expected.nodes);
  // Its info file is deleted with it.
  EXPECT_FALSE(FileExists(lone.Inf(0)));
}

TEST(SoundTree, VerifyBringsTheTreeInLineWithTheDisk) {
  TreeFolder f;
  RecordingWindows windows;
  ASSERT_TRUE(Derive(f, 0, 1));
  ASSERT_TRUE(Derive(f, 1, 2));
  ASSERT_TRUE(Derive(f, 0, 3));
  plat::DeletePath(f.Node(3));  // a childless node's soundfile removed by hand
  plat::DeletePath(f.Inf(1));   // an info file lost
  plat::DeletePath(f.Inf(0));   // the root's too
  MakeWave(f.Node(5));          // a soundfile named like a node, without info
  MakeWave(f.Node(7));          // one whose info names its source
  CSoundInfo seventh;
  seventh.sourceFile = f.Node(2);
  ASSERT_TRUE(seventh.Save(f.Inf(7)));

  CSoundTree tree;
  ASSERT_EQ(tree.Open(f.Node(0)), 0);
  // Verify drops node 3, whose soundfile is gone and which has no children; it rebuilds lost info
  // files and adopts soundfiles named like nodes.
  tree.Verify();
  EXPECT_FALSE(tree.IsUsed(3));
  EXPECT_FALSE(FileExists(f.Inf(3)));
  CSoundInfo rebuilt;
  ASSERT_TRUE(rebuilt.Load(f.Inf(1)));
  // The rebuilt info records producing code 13 and the parent's soundfile as its source.
  EXPECT_EQ(rebuilt.producingCode, 13);
  EXPECT_EQ(rebuilt.sourceFile, f.Node(0));
  CSoundInfo root;
  ASSERT_TRUE(root.Load(f.Inf(0)));
  EXPECT_EQ(root.rootFlag, 1);
  // Node 5 has no info, so it is hung under the root; node 7 goes under the node its info names as
  // source.
  EXPECT_EQ(NodeOf(tree, 5).parent, 0);
  EXPECT_TRUE(FileExists(f.Inf(5)));
  EXPECT_EQ(NodeOf(tree, 7).parent, 2);
  // The root's children are nodes 1 and 5 now that 3 was dropped, and node 2 gained node 7.
  EXPECT_EQ(NodeOf(tree, 0).children, 2);
  EXPECT_EQ(NodeOf(tree, 2).children, 1);
  // This Verify refreshed the open windows once.
  EXPECT_EQ(windows.refreshes, 1);

  plat::DeletePath(f.Node(1));  // a node with children: marked deleted
  tree.Verify();
  EXPECT_EQ(NodeOf(tree, 1).deleted, 1);
  // Its child keeps the deleted node in the tree.
  EXPECT_TRUE(tree.IsUsed(2));
}

TEST(SoundTree, FormatLinesDrawsTheTreeWithConnectorsAndMarks) {
  TreeFolder f;
  ASSERT_TRUE(Derive(f, 0, 1));
  ASSERT_TRUE(Derive(f, 0, 2));
  ASSERT_TRUE(Derive(f, 1, 3));
  CSoundTree tree;
  ASSERT_EQ(tree.Open(f.Node(0)), 0);
  // Two cycles leave node 2 with mark 2.
  tree.CycleMark(2);
  tree.CycleMark(2);
  // Node 1 has a child, so it is only marked deleted and drawn with (D).
  ASSERT_EQ(tree.RemoveNode(1), 2);
  std::vector<std::string> lines;
  std::vector<int> nodes;
  // Returns the line count; nodes[i] is the node drawn on lines[i], depth first, with node 1's
  // subtree before node 2.
  ASSERT_EQ(tree.FormatLines(lines, nodes, 2, 1), 4);
  EXPECT_EQ(lines, (std::vector<std::string>{" SONG__00", " \x82\x87SONG__01 (D)", " \x81 \x83\x87SONG__03",
                                             " \x83\x87SONG__02 \x84\x85\x84\x85"}));
  EXPECT_EQ(nodes, (std::vector<int>{0, 1, 3, 2}));
}

TEST(SoundTree, FormatLinesClipsTheLinesOfADeepTree) {
  TreeFolder f;
  CSoundTree tree;
  ASSERT_EQ(tree.Open(f.Node(0)), 0);
  // Builds the chain 0 ← 1 ← … ← 99, one level per node.
  for (int n = 1; n < 100; ++n) ASSERT_TRUE(tree.SetParent(n, n - 1));
  std::vector<std::string> lines;
  std::vector<int> nodes;
  ASSERT_EQ(tree.FormatLines(lines, nodes, 2, 1), 100);
  // Deep lines are clipped to fewer than kLineLength characters, even at depth 99.
  for (const std::string& line : lines) EXPECT_LE(line.size(), CSoundTree::kLineLength - 1);
  // Each level under a last child indents two columns, so depth 10 gives 1 + 2 × 9 = 19 spaces
  // before the connector pair.
  EXPECT_EQ(lines[10], std::string(19, ' ') + "\x83\x87SONG__10");
}

TEST(SoundTree, MarksCycleAndAreKept) {
  TreeFolder f;
  CSoundTree tree;
  ASSERT_EQ(tree.Open(f.Node(0)), 0);
  // Marks run 0 → 1 → 2 → 3 and back to 0.
  for (const int expected : {1, 2, 3, 0}) {
    tree.CycleMark(0);
    EXPECT_EQ(NodeOf(tree, 0).mark, expected);
  }
  tree.CycleMark(0);
  CSoundTree reopened;
  // Each CycleMark is written to the file, so the reopened tree sees mark 1.
  ASSERT_EQ(reopened.Open(f.Sfm()), 0);
  EXPECT_EQ(NodeOf(reopened, 0).mark, 1);
}

TEST(SoundTree, LinksThatWouldMakeACircleAreRefused) {
  TreeFolder f;
  CSoundTree tree;
  ASSERT_EQ(tree.Open(f.Node(0)), 0);
  ASSERT_TRUE(tree.SetParent(1, 0));
  ASSERT_TRUE(tree.SetParent(2, 1));
  // Node 2 descends from 1, so making it 1's parent would close a circle.
  EXPECT_FALSE(tree.SetParent(1, 2));
  EXPECT_FALSE(tree.SetParent(1, 1));
  // Node numbers run 0..99, so 100 is refused on either side.
  EXPECT_FALSE(tree.SetParent(100, 0));
  EXPECT_FALSE(tree.SetParent(1, 100));
  // The refused links leave node 1 where it was.
  EXPECT_EQ(NodeOf(tree, 1).parent, 0);
  EXPECT_TRUE(tree.SetParent(2, 0));  // moving a node updates both parents' counts
  EXPECT_EQ(NodeOf(tree, 1).children, 0);
  EXPECT_EQ(NodeOf(tree, 0).children, 2);
}

TEST(SoundTree, DamagedTreeFilesAreRefusedAndLeftAlone) {
  // A valid root with one child; each case changes one field of this pair.
  const NodeFields root{.children = 1, .used = 1};
  const NodeFields child{.parent = 0, .used = 1};
  struct Case {
    const char* what;
    Bytes bytes;
    std::string reason;
  };
  Bytes shortFile = SfmBytes("R", 1, {{0, root}, {1, child}});
  // One byte short of SOUNDTREERECORD::kSize.
  shortFile.pop_back();
  const Case cases[] = {
      {"short", shortFile,
       "it holds " + std::to_string(SOUNDTREERECORD::kSize - 1) + " bytes, where a soundtree file needs " +
           std::to_string(SOUNDTREERECORD::kSize)},
      {"highest node", SfmBytes("R", 100, {{0, root}, {1, child}}), "its highest node number 100 is outside -1..99"},
      {"parent out of range", SfmBytes("R", 1, {{0, root}, {1, {.parent = 100, .used = 1}}}),
       "node 1 has an impossible parent, child count or mark"},
      {"own parent", SfmBytes("R", 1, {{0, {.children = 1, .parent = 0, .used = 1}}}),
       "node 0 has an impossible parent, child count or mark"},
      {"mark", SfmBytes("R", 1, {{0, {.children = 1, .mark = 4, .used = 1}}, {1, child}}),
       "node 0 has an impossible parent, child count or mark"},
      {"count", SfmBytes("R", 1, {{0, {.children = 2, .used = 1}}, {1, child}}),
       "node 0 counts 2 children, but 1 nodes name it as their parent"},
      {"negative count", SfmBytes("R", 1, {{0, {.children = -1, .used = 1}}}),
       "node 0 has an impossible parent, child count or mark"},
      {"circle", SfmBytes("R", 2,
                          {{0, {.used = 1}},
                           {1, {.children = 1, .parent = 2, .used = 1}},
                           {2, {.children = 1, .parent = 1, .used = 1}}}),
       "node 1 is its own ancestor"},
  };
  TempDir dir;
  plat::RecordingUserServices user;
  const std::string sfm = dir.File("SONG__.SFM");
  for (const Case& c : cases) {
    user.Clear();
    WriteFileBytes(sfm, c.bytes);
    CSoundTree tree;
    // A refused tree file makes Open return 1, leaves the tree closed, reports one message and is
    // not rewritten.
    EXPECT_EQ(tree.Open(sfm), 1) << c.what;
    EXPECT_FALSE(tree.IsOpen());
    ASSERT_EQ(user.Messages().size(), 1u) << c.what;
    EXPECT_EQ(user.Messages()[0].text, "Error occured while reading the file " + sfm + ".\n" + c.reason) << c.what;
    EXPECT_EQ(ReadFileBytes(sfm), c.bytes);
  }
}
