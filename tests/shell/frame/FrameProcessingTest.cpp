// The files of processing commands: the checks of source and destination, of two inputs or
// two outputs and of overwriting, with their messages and questions; the choice of source
// and destination with fake windows and with real wave windows; and the wave window's
// visible range and companion detection file.

#include <unistd.h>

#include <QCoreApplication>
#include <string>
#include <utility>
#include <vector>

#include "platform/StringTable.h"
#include "shell/frame/SoundWindowFactory.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/PathUtil.h"
#include "storage/SoundInfo.h"
#include "storage/SoundTree.h"
#include "tests/shell/FakeSoundWindow.h"
#include "tests/ui/UiTestSupport.h"

namespace shell_test {
namespace {

using Frame = CMainMDIFrame;

// A node of a soundtree to make: its number and its parent's (-1 for the root).
struct TreeNode {
  int node;
  int parent;
};

// Appends the node number as two digits and ".WAV": stem "SESSIO" with node 7 gives
// "SESSIO07.WAV", and node 12 gives "SESSIO12.WAV". Only 0 to 99 fit in the two digits.
std::string NodeName(const std::string& stem, int node) {
  return stem + static_cast<char>('0' + node / 10) + static_cast<char>('0' + node % 10) + ".WAV";
}

// The soundtree of stem in folder: the SFM file, and for each node its soundfile (empty
// unless it exists) and an info file that names its parent's soundfile as its source.
void MakeTree(const testing_support::TempDir& dir, const std::string& stem,
              const std::vector<TreeNode>& nodes) {
  CSoundTree tree;
  // The tree is opened under node 00's soundfile name, and Open must return 0 before any node can
  // be added.
  ASSERT_EQ(tree.Open(dir.File(NodeName(stem, 0))), 0);
  for (const TreeNode& n : nodes) {
    const std::string path = dir.File(NodeName(stem, n.node));
    // An empty file is written only when none exists, so a WAV written before MakeTree keeps its
    // content; ProcessingWaveTest relies on this.
    if (testing_support::FileSize(path) < 0) testing_support::WriteFileBytes(path, {});
    CSoundInfo info;
    info.rootFlag = n.parent < 0 ? 1 : 0;
    // The source is the parent's full path, the path the moved-tree case below later replaces.
    if (n.parent >= 0) info.sourceFile = dir.File(NodeName(stem, n.parent));
    std::string infPath;
    ASSERT_TRUE(GetInfoFileName(path, infPath));
    ASSERT_TRUE(info.Save(infPath));
    // Node 0 is the root and has no parent to set in the tree.
    if (n.node > 0) {
      ASSERT_TRUE(tree.SetParent(n.node, n.parent));
    }
  }
}

class FrameProcessingTest : public FrameFixture {
 protected:
  // Every test in this fixture starts with both trees and the plain files a.wav, b.wav, c.raw and
  // A.WAV already on disk.
  FrameProcessingTest() {
    // Two trees: SESSIO 00 -> 01 -> 02 and 00 -> 03; OTHERT 00 -> 01 -> 02.
    MakeTree(dir, "SESSIO", {{0, -1}, {1, 0}, {2, 1}, {3, 0}});
    MakeTree(dir, "OTHERT", {{0, -1}, {1, 0}, {2, 1}});
    File("a.wav");
    File("b.wav");
    File("c.raw");
    File("A.WAV");  // another file than a.wav on this system
  }

  std::string Node(const std::string& stem, int node) { return dir.File(NodeName(stem, node)); }

  // The one message shown since the last call: its string id's text and its style.
  void ExpectOneMessage(unsigned id, unsigned style) {
    // The string's text is added to the failure output, so a missing message names the one that
    // was expected.
    ASSERT_EQ(user.Messages().size(), 1u) << "expected " << plat::LoadString(id);
    EXPECT_EQ(user.Messages()[0].text, plat::LoadString(id));
    EXPECT_EQ(user.Messages()[0].style & (plat::MB_ICONMASK | plat::MB_YESNO), style);
    user.Clear();
  }
};

constexpr unsigned kError = plat::MB_ICONSTOP;
constexpr unsigned kQuestion = plat::MB_ICONQUESTION | plat::MB_YESNO;

// Each case is checked twice: without showMessage no message may appear, and with it exactly the
// listed error must appear. Both calls must return the same bits after the ignored ones are taken
// out.
TEST_F(FrameProcessingTest, SourceDestinationProblems) {
  ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0755), 0);
  // The link gives a second name for a.wav, which has to be found to be the same file.
  ASSERT_EQ(symlink(dir.File("a.wav").c_str(), dir.File("link.wav").c_str()), 0);
  struct Case {
    const char* what;
    std::string source;
    std::string destination;
    int ignore;
    int problems;
    unsigned message;  // shown with showMessage; 0 for none
  };
  // The "another tree" case returns three bits but shows only string 5242. The last case ignores
  // kNotLastOfBranch, so no question is asked even with showMessage on.
  const Case cases[] = {
      {"a new result", dir.File("a.wav"), dir.File("RESULT.WAV"), 0, 0, 0},
      {"an existing plain file", dir.File("a.wav"), dir.File("b.wav"), 0, 0, 0},
      {"the source under another folder route", dir.File("a.wav"), dir.File("sub/../a.wav"), 0,
       Frame::kSameFile, 5184},
      {"the source through a link", dir.File("a.wav"), dir.File("link.wav"), 0, Frame::kSameFile, 5184},
      {"a name differing in letter case only is another file", dir.File("a.wav"), dir.File("A.WAV"), 0, 0, 0},
      {"not a WAV name", dir.File("a.wav"), dir.File("c.raw"), 0, Frame::kOutputNotWav, 5134},
      {"not a WAV name, ignored", dir.File("a.wav"), dir.File("c.raw"), Frame::kOutputNotWav, 0, 0},
      {"a new name that looks like a node", dir.File("a.wav"), Node("SESSIO", 7), 0,
       Frame::kOutputLooksLikeNode, 5218},
      {"a node-like name, ignored", dir.File("a.wav"), Node("SESSIO", 7), Frame::kOutputLooksLikeNode, 0, 0},
      {"the next node of a registered source", Node("SESSIO", 1), Node("SESSIO", 7), 0, 0, 0},
      {"registered source, plain destination", Node("SESSIO", 0), dir.File("b.wav"), 0,
       Frame::kSourceRegisteredOnly, 5216},
      {"plain source, registered destination", dir.File("a.wav"), Node("SESSIO", 3), 0,
       Frame::kDestinationRegisteredOnly, 5217},
      {"the destination's own parent", Node("SESSIO", 0), Node("SESSIO", 3), 0, 0, 0},
      {"a leaf made from another node", Node("SESSIO", 1), Node("SESSIO", 3), 0, Frame::kOtherParent, 5200},
      {"another parent, ignored", Node("SESSIO", 1), Node("SESSIO", 3), Frame::kOtherParent, 0, 0},
      {"another tree (whose node has children)", Node("SESSIO", 0), Node("OTHERT", 1), 0,
       Frame::kDifferentTrees | Frame::kOtherParent | Frame::kNotLastOfBranch, 5242},
      {"a node with children, without the question", Node("SESSIO", 0), Node("SESSIO", 1),
       Frame::kNotLastOfBranch, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(frame->CheckSourceDestination(c.source, c.destination, false, c.ignore), c.problems);
    EXPECT_TRUE(user.Messages().empty());
    EXPECT_EQ(frame->CheckSourceDestination(c.source, c.destination, true, c.ignore), c.problems);
    if (c.message) {
      ExpectOneMessage(c.message, kError);
    } else {
      EXPECT_TRUE(user.Messages().empty());
    }
  }
  // The checks wrote nothing: no tree was made for the node-like name.
  EXPECT_LT(testing_support::FileSize(Node("SESSIO", 7)), 0);
}

// For a destination that has child nodes: without showMessage the bit is returned and nothing is
// asked. With it, question 5334 is asked; Yes clears the bit and No keeps it.
TEST_F(FrameProcessingTest, DestinationWithChildrenIsAskedAbout) {
  const std::string source = Node("SESSIO", 0);
  const std::string destination = Node("SESSIO", 1);
  EXPECT_EQ(frame->CheckSourceDestination(source, destination, false, 0), Frame::kNotLastOfBranch);
  EXPECT_TRUE(user.Messages().empty());
  user.ScriptAnswers({plat::IDYES});
  EXPECT_EQ(frame->CheckSourceDestination(source, destination, true, 0), 0);
  ExpectOneMessage(5334, kQuestion);
  user.ScriptAnswers({plat::IDNO});
  EXPECT_EQ(frame->CheckSourceDestination(source, destination, true, 0), Frame::kNotLastOfBranch);
  ExpectOneMessage(5334, kQuestion);
  // A moved tree: the stored parent names a folder that is gone, but the same node file.
  CSoundInfo info;
  std::string infPath;
  ASSERT_TRUE(GetInfoFileName(Node("SESSIO", 3), infPath));
  ASSERT_TRUE(info.Load(infPath));
  // The folder no longer exists, but the file name is still that of node 00.
  info.sourceFile = "/gone/elsewhere/SESSIO00.WAV";
  ASSERT_TRUE(info.Save(infPath));
  // A result of 0 shows that node 00 is still taken as node 03's parent. Node 01 as the source
  // still differs from the stored name and gives kOtherParent.
  EXPECT_EQ(frame->CheckSourceDestination(source, Node("SESSIO", 3), false, 0), 0);
  EXPECT_EQ(frame->CheckSourceDestination(Node("SESSIO", 1), Node("SESSIO", 3), false, 0),
            Frame::kOtherParent);
}

// GetCheckMessageId maps a set of problem bits to one string id, for single-file checks and for
// two-file checks. Only kSameFile and kOutputNotWav have a different two-file text.
TEST_F(FrameProcessingTest, MessageOfTheLowestBit) {
  struct Case {
    int problems;
    unsigned single;
    unsigned twoFile;
  };
  // With several bits set, one id wins: kOutputNotWav's over kSameInputs', and kDifferentTrees'
  // over the other two.
  const Case cases[] = {
      {Frame::kSameFile, 5184, 5246},
      {Frame::kOutputNotWav, 5134, 5247},
      {Frame::kSourceRegisteredOnly, 5216, 5216},
      {Frame::kDestinationRegisteredOnly, 5217, 5217},
      {Frame::kOutputRegistered, 5219, 5219},
      {Frame::kOutputLooksLikeNode, 5218, 5218},
      {Frame::kDifferentTrees, 5242, 5242},
      {Frame::kOtherParent, 5200, 5200},
      {Frame::kSameInputs, 5248, 5248},
      {Frame::kSameOutputs, 5249, 5249},
      {Frame::kOutputNotWav | Frame::kSameInputs, 5134, 5247},
      {Frame::kDifferentTrees | Frame::kOtherParent | Frame::kNotLastOfBranch, 5242, 5242},
      // The two questions have no error message.
      {Frame::kNotLastOfBranch, 0, 0},
      {Frame::kOverwriteRefused, 0, 0},
      {0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Frame::GetCheckMessageId(c.problems, false), c.single) << c.problems;
    EXPECT_EQ(Frame::GetCheckMessageId(c.problems, true), c.twoFile) << c.problems;
    if (c.single) {
      // Each id that is returned must have text in the string table.
      EXPECT_FALSE(plat::LoadString(c.single).empty());
      EXPECT_FALSE(plat::LoadString(c.twoFile).empty());
    }
  }
}

// The output is kSameFile when it matches either input, even through a "./" route. A registered
// output returns two bits but shows only 5219.
TEST_F(FrameProcessingTest, TwoInputsAndAnOutput) {
  const std::string a = dir.File("a.wav");
  const std::string b = dir.File("b.wav");
  struct Case {
    const char* what;
    std::string input1, input2, output;
    int ignore;
    int problems;
    unsigned message;
  };
  const Case cases[] = {
      {"a new output", a, b, dir.File("mix.wav"), 0, 0, 0},
      {"the output is the first input", a, b, dir.File("./a.wav"), 0, Frame::kSameFile, 5246},
      {"the output is the second input", a, b, b, 0, Frame::kSameFile, 5246},
      {"both inputs are one file", a, dir.File("sub/../a.wav"), dir.File("mix.wav"), 0, Frame::kSameInputs,
       5248},
      {"both inputs are one file, ignored", a, a, dir.File("mix.wav"), Frame::kSameInputs, 0, 0},
      {"not a WAV output", a, b, dir.File("mix.raw"), 0, Frame::kOutputNotWav, 5247},
      {"not a WAV output, ignored", a, b, dir.File("mix.raw"), Frame::kOutputNotWav, 0, 0},
      {"a registered output", a, b, Node("SESSIO", 2), 0,
       Frame::kOutputRegistered | Frame::kOutputLooksLikeNode, 5219},
  };
  // The sub folder only has to exist when the checks run, since the table only builds the strings.
  ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0755), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(frame->CheckTwoInputsOutput(c.input1, c.input2, c.output, false, c.ignore), c.problems);
    EXPECT_TRUE(user.Messages().empty());
    EXPECT_EQ(frame->CheckTwoInputsOutput(c.input1, c.input2, c.output, true, c.ignore), c.problems);
    if (c.message) {
      ExpectOneMessage(c.message, kError);
    } else {
      EXPECT_TRUE(user.Messages().empty());
    }
  }
}

// Output names are checked against the input and against each other. Both outputs being one file
// is reported as kSameOutputs with string 5249.
TEST_F(FrameProcessingTest, AnInputAndTwoOutputs) {
  const std::string a = dir.File("a.wav");
  const std::string left = dir.File("left.wav");
  const std::string right = dir.File("right.wav");
  struct Case {
    const char* what;
    std::string input, output1, output2;
    int ignore;
    int problems;
    unsigned message;
  };
  const Case cases[] = {
      {"two new outputs", a, left, right, 0, 0, 0},
      {"the second output is the input", a, left, dir.File("./a.wav"), 0, Frame::kSameFile, 5246},
      {"both outputs are one file", a, left, left, 0, Frame::kSameOutputs, 5249},
      {"both outputs are one file, ignored", a, left, left, Frame::kSameOutputs, 0, 0},
      {"not a WAV output", a, left, dir.File("right.raw"), 0, Frame::kOutputNotWav, 5247},
      // The outputs' names are checked whatever the caller ignores.
      {"not a WAV output, ignored", a, dir.File("left.raw"), right, Frame::kOutputNotWav,
       Frame::kOutputNotWav, 5247},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(frame->CheckInputTwoOutputs(c.input, c.output1, c.output2, false, c.ignore), c.problems);
    EXPECT_TRUE(user.Messages().empty());
    EXPECT_EQ(frame->CheckInputTwoOutputs(c.input, c.output1, c.output2, true, c.ignore), c.problems);
    if (c.message) {
      ExpectOneMessage(c.message, kError);
    } else {
      EXPECT_TRUE(user.Messages().empty());
    }
  }
}

// CheckOverwrite returns 0 for a missing file and for the destination window's own file. For any
// other existing file it asks question 5027 only when ask is true: Yes gives 0, and No or no
// asking gives kOverwriteRefused.
TEST_F(FrameProcessingTest, OverwriteAnswers) {
  FakeSoundWindow* source = Open(dir.File("a.wav"));
  FakeSoundWindow* destination = Open(dir.File("b.wav"));
  ASSERT_TRUE(source && destination);
  frame->SetDestination(destination);
  ASSERT_EQ(frame->GetDestinationWindow(), destination);
  struct Case {
    const char* what;
    std::string path;
    bool ask;
    std::vector<int> answers;
    int result;
    bool asked;
  };
  const Case cases[] = {
      {"no such file", dir.File("new.wav"), true, {}, 0, false},
      {"the destination window's file", dir.File("./b.wav"), true, {}, 0, false},
      {"another file, not asked", dir.File("a.wav"), false, {}, Frame::kOverwriteRefused, false},
      {"another file, Yes", dir.File("c.raw"), true, {plat::IDYES}, 0, true},
      {"another file, No", dir.File("c.raw"), true, {plat::IDNO}, Frame::kOverwriteRefused, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The answers are queued before the call, because the question is shown during CheckOverwrite.
    for (int answer : c.answers) user.ScriptAnswers({answer});
    EXPECT_EQ(frame->CheckOverwrite(c.path, c.ask), c.result);
    if (c.asked) {
      ExpectOneMessage(5027, kQuestion);
    } else {
      EXPECT_TRUE(user.Messages().empty());
    }
  }
  // Without a destination window its file is a file like any other.
  destination->SetDestination(false);
  ASSERT_EQ(frame->GetDestinationWindow(), nullptr);
  EXPECT_EQ(frame->CheckOverwrite(dir.File("b.wav"), false), Frame::kOverwriteRefused);
}

// With no window holding the source role, picking fails with error 5259 and all three outputs keep
// the values they had.
TEST_F(FrameProcessingTest, PickWithoutSourceTouchesNothing) {
  FakeSoundWindow* a = Open(dir.File("a.wav"));
  ASSERT_NE(a, nullptr);
  a->SetSource(false);
  ISoundWindow* source = a;
  std::string name = "unchanged";
  ISoundWindow* window = a;
  EXPECT_FALSE(frame->PickSourceAndDestination(source, name, window));
  ExpectOneMessage(5259, kError);
  EXPECT_EQ(source, a);
  EXPECT_EQ(name, "unchanged");
  EXPECT_EQ(window, a);
}

// The destination window gives both the name and the window, and the source is activated even
// though b was active.
TEST_F(FrameProcessingTest, PickTakesTheDestinationWindowAndActivatesTheSource) {
  FakeSoundWindow* a = Open(dir.File("a.wav"));
  FakeSoundWindow* b = Open(dir.File("b.wav"));
  ASSERT_TRUE(a && b);
  frame->SetDestination(b);
  frame->ActivateWindow(b);
  ASSERT_EQ(frame->ActiveSoundWindow(), b);
  ISoundWindow* source = nullptr;
  std::string name;
  ISoundWindow* window = nullptr;
  ASSERT_TRUE(frame->PickSourceAndDestination(source, name, window));
  EXPECT_TRUE(user.Messages().empty());
  EXPECT_EQ(source, a);
  EXPECT_EQ(name, dir.File("b.wav"));
  EXPECT_EQ(window, b);
  EXPECT_EQ(frame->ActiveSoundWindow(), a);
}

// With no destination role set, the proposed name is RESULT.WAV in the source's folder and no
// window is returned. Once a window on that file is open, it is returned without changing the
// active window.
TEST_F(FrameProcessingTest, PickProposesAResultName) {
  FakeSoundWindow* a = Open(dir.File("a.wav"));
  ASSERT_NE(a, nullptr);
  ISoundWindow* source = nullptr;
  std::string name;
  ISoundWindow* window = a;
  ASSERT_TRUE(frame->PickSourceAndDestination(source, name, window));
  EXPECT_EQ(source, a);
  EXPECT_EQ(name, dir.File("RESULT.WAV"));
  EXPECT_EQ(window, nullptr);
  // A window on the proposed file (without the destination role) is the destination window.
  FakeSoundWindow* result = Open(File("RESULT.WAV"));
  ASSERT_NE(result, nullptr);
  ASSERT_FALSE(result->IsDestination());
  ASSERT_TRUE(frame->PickSourceAndDestination(source, name, window));
  EXPECT_EQ(name, dir.File("RESULT.WAV"));
  EXPECT_EQ(window, result);
  EXPECT_EQ(frame->ActiveSoundWindow(), a);
  EXPECT_TRUE(user.Messages().empty());
}

// Nodes 00 to 03 of SESSIO exist, so a registered root gets 04 as the proposed name.
TEST_F(FrameProcessingTest, PickProposesTheNextNodeOfARegisteredSource) {
  FakeSoundWindow* root = Open(Node("SESSIO", 0));
  ASSERT_NE(root, nullptr);
  root->MarkRegistered();
  ISoundWindow* source = nullptr;
  std::string name;
  ISoundWindow* window = nullptr;
  ASSERT_TRUE(frame->PickSourceAndDestination(source, name, window));
  EXPECT_EQ(name, Node("SESSIO", 4));
  EXPECT_EQ(window, nullptr);
  EXPECT_TRUE(user.Messages().empty());
}

// Each case opens its own pair of windows, sets both roles and expects the pick to fail with one
// error. The outputs must be left untouched. The windows are closed and pumped so the next case
// starts without them.
TEST_F(FrameProcessingTest, PickRefusesABadDestination) {
  struct Case {
    const char* what;
    std::string source;
    std::string destination;
    unsigned message;
  };
  const Case cases[] = {
      {"not a WAV file", dir.File("a.wav"), dir.File("c.raw"), 5134},
      {"registered destination of a plain source", dir.File("a.wav"), Node("OTHERT", 2), 5217},
      {"a node of another tree", Node("SESSIO", 0), Node("OTHERT", 2), 5242},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSoundWindow* s = Open(c.source);
    FakeSoundWindow* d = Open(c.destination);
    ASSERT_TRUE(s && d);
    frame->SetSource(s);
    frame->SetDestination(d);
    ASSERT_EQ(frame->GetDestinationWindow(), d);
    // Drops any messages left over from opening, so only the pick's message is counted.
    user.Clear();
    ISoundWindow* source = nullptr;
    std::string name = "unchanged";
    ISoundWindow* window = nullptr;
    EXPECT_FALSE(frame->PickSourceAndDestination(source, name, window));
    ExpectOneMessage(c.message, kError);
    EXPECT_EQ(source, nullptr);
    EXPECT_EQ(name, "unchanged");
    s->close();
    d->close();
    Pump();
  }
  // A destination with children is asked about; No ends the command, Yes goes on.
  FakeSoundWindow* s = Open(Node("SESSIO", 0));
  FakeSoundWindow* d = Open(Node("SESSIO", 1));
  ASSERT_TRUE(s && d);
  frame->SetSource(s);
  frame->SetDestination(d);
  user.Clear();
  ISoundWindow* source = nullptr;
  std::string name;
  ISoundWindow* window = nullptr;
  user.ScriptAnswers({plat::IDNO});
  EXPECT_FALSE(frame->PickSourceAndDestination(source, name, window));
  ExpectOneMessage(5334, kQuestion);
  user.ScriptAnswers({plat::IDYES});
  EXPECT_TRUE(frame->PickSourceAndDestination(source, name, window));
  ExpectOneMessage(5334, kQuestion);
  EXPECT_EQ(source, s);
  EXPECT_EQ(window, d);
}

// Real wave windows; detection files open in fake binary windows.
class WaveAndFakeBinaryFactory : public ISoundWindowFactory {
 public:
  bool Makes(char) const override { return true; }
  std::unique_ptr<ISoundWindow> NewWaveWindow(const std::string& path) override {
    return waves.NewWaveWindow(path);
  }
  std::unique_ptr<ISoundWindow> NewBinaryWindow(const std::string& path) override {
    return std::make_unique<FakeSoundWindow>('B', path, FakeScript{});
  }

 private:
  CSoundWindowFactory waves;
};

class ProcessingWaveTest : public ::testing::Test {
 protected:
  // A separate fixture with real wave windows, built on the same settings path. The frame is
  // widened so the visible-range test gets more than 100 columns.
  ProcessingWaveTest() {
    ui_test::EnsureApp();
    frame = std::make_unique<CMainMDIFrame>(factory, dir.File("settings"));
    frame->Initialize();
    frame->resize(1000, 600);
  }
  // The frame is removed first, and its pending deletions are pumped while the folder and the
  // recorded user services still exist.
  ~ProcessingWaveTest() override {
    frame.reset();
    FrameFixture::Pump();
  }

  // A mono 16-bit soundfile of frames silent frames.
  std::string WriteWav(const std::string& name, int frames) {
    const std::string path = dir.File(name);
    testing_support::WriteFileBytes(path,
                                    testing_support::WavBuilder()
                                        .Format(1, 16, 44100)
                                        .Data(testing_support::Bytes(static_cast<std::size_t>(frames) * 2, 0))
                                        .Build());
    return path;
  }

  CWaveWnd* Open(const std::string& path) { return shell_test::OpenWaveWindow(*frame, path); }

  testing_support::TempDir dir;
  plat::RecordingUserServices user;
  WaveAndFakeBinaryFactory factory;
  std::unique_ptr<CMainMDIFrame> frame;
};

TEST_F(ProcessingWaveTest, RegisteredFlagFollowsTheInfoFileAndNamesTheResult) {
  // The WAVs are written before MakeTree, which keeps existing files and adds only the info files
  // and the tree.
  WriteWav("SESSIO00.WAV", 1000);
  WriteWav("plain.wav", 1000);
  MakeTree(dir, "SESSIO", {{0, -1}, {1, 0}});
  CWaveWnd* root = Open(dir.File("SESSIO00.WAV"));
  CWaveWnd* plain = Open(dir.File("plain.wav"));
  ASSERT_TRUE(root && plain);
  EXPECT_TRUE(root->IsRegistered());
  EXPECT_FALSE(plain->IsRegistered());
  // The first wave window opened holds the source role here, so the first pick uses the registered
  // root and proposes node 02 after the existing 00 and 01.
  ASSERT_EQ(frame->GetSourceWindow(), root);
  ISoundWindow* source = nullptr;
  std::string name;
  ISoundWindow* window = nullptr;
  ASSERT_TRUE(frame->PickSourceAndDestination(source, name, window));
  EXPECT_EQ(source, root);
  EXPECT_EQ(name, dir.File("SESSIO02.WAV"));
  EXPECT_EQ(window, nullptr);
  frame->SetSource(plain);
  ASSERT_TRUE(frame->PickSourceAndDestination(source, name, window));
  EXPECT_EQ(source, plain);
  EXPECT_EQ(name, dir.File("RESULT.WAV"));
  EXPECT_TRUE(user.Messages().empty());
}

TEST_F(ProcessingWaveTest, CompanionDetectionFileAndItsWindow) {
  CWaveWnd* a = Open(WriteWav("take.wav", 100));
  CWaveWnd* b = Open(WriteWav("other.wav", 100));
  ASSERT_TRUE(a && b);
  // No detection file yet: the name to create, with the documented extension.
  EXPECT_EQ(a->GetDetFileName(), dir.File("take.DET"));
  EXPECT_EQ(a->FindDetWindow(), nullptr);
  // An existing one in another letter case is found.
  testing_support::WriteFileBytes(dir.File("take.det"), {});
  EXPECT_EQ(a->GetDetFileName(), dir.File("take.det"));
  EXPECT_EQ(a->FindDetWindow(), nullptr);
  ISoundWindow* det = frame->OpenSoundWindow(dir.File("take.det"), true);
  ASSERT_NE(det, nullptr);
  EXPECT_EQ(a->FindDetWindow(), det);
  EXPECT_EQ(b->FindDetWindow(), nullptr);
}

TEST_F(ProcessingWaveTest, VisibleRangeEndsAtTheLastFrame) {
  CWaveWnd* wave = Open(WriteWav("long.wav", 20000));
  ASSERT_NE(wave, nullptr);
  // Columns are the client width less the left margin and 2. At resolution 10, starting at frame
  // 1000, the range ends at 1000 + columns * 10.
  const std::int64_t columns = wave->ClientWidth() - CSoundWnd::kLeftMargin - 2;
  ASSERT_GT(columns, 100);
  wave->SetResolution(10);
  wave->SetDisplayStart(1000, 0);
  std::int64_t first = -1;
  std::int64_t last = -1;
  EXPECT_EQ(wave->GetVisibleRange(first, last), 1000 + columns * 10);
  EXPECT_EQ(first, 1000);
  EXPECT_EQ(last, 1000 + columns * 10);
  // Near the end the range stops at the last frame.
  wave->SetResolution(100);
  wave->SetDisplayStart(0, 2);
  // With 20000 frames the last index is 19999, and the range is cut there. first is wherever the
  // window settled its display start, which is why it is compared with GetDisplayStart.
  EXPECT_EQ(wave->GetVisibleRange(first, last), 19999);
  EXPECT_EQ(first, wave->GetDisplayStart());
  EXPECT_EQ(last, 19999);
  EXPECT_LT(first, last);
}

}  // namespace
}  // namespace shell_test
