// What processing commands read of a wave window: its registered flag, its visible range
// and its companion detection file with the window that shows it.

#include <unistd.h>

#include <QCoreApplication>
#include <string>
#include <utility>
#include <vector>

#include "platform/StringTable.h"
#include "shell/SoundWindowFactory.h"
#include "shell/WaveWnd.h"
#include "storage/PathUtil.h"
#include "storage/SoundInfo.h"
#include "storage/SoundTree.h"
#include "tests/shell/FakeSoundWindow.h"
#include "tests/ui/UiTestSupport.h"

namespace shell_test {
namespace {

// A node of a soundtree to make: its number and its parent's (-1 for the root).
struct TreeNode {
  int node;
  int parent;
};

std::string NodeName(const std::string& stem, int node) {
  return stem + static_cast<char>('0' + node / 10) + static_cast<char>('0' + node % 10) + ".WAV";
}

// The soundtree of stem in folder: the SFM file, and for each node its soundfile (empty
// unless it exists) and an info file that names its parent's soundfile as its source.
void MakeTree(const testing_support::TempDir& dir, const std::string& stem,
              const std::vector<TreeNode>& nodes) {
  CSoundTree tree;
  ASSERT_EQ(tree.Open(dir.File(NodeName(stem, 0))), 0);
  for (const TreeNode& n : nodes) {
    const std::string path = dir.File(NodeName(stem, n.node));
    if (testing_support::FileSize(path) < 0) testing_support::WriteFileBytes(path, {});
    CSoundInfo info;
    info.rootFlag = n.parent < 0 ? 1 : 0;
    if (n.parent >= 0) info.sourceFile = dir.File(NodeName(stem, n.parent));
    std::string infPath;
    ASSERT_TRUE(GetInfoFileName(path, infPath));
    ASSERT_TRUE(info.Save(infPath));
    if (n.node > 0) {
      ASSERT_TRUE(tree.SetParent(n.node, n.parent));
    }
  }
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
  ProcessingWaveTest() {
    ui_test::EnsureApp();
    frame = std::make_unique<CMainMDIFrame>(factory, dir.File("settings"));
    frame->Initialize();
    frame->resize(1000, 600);
  }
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

  CWaveWnd* Open(const std::string& path) {
    auto* wave = dynamic_cast<CWaveWnd*>(frame->OpenSoundWindow(path, false));
    if (wave) {
      wave->resize(800, 300);
      QCoreApplication::processEvents();
    }
    return wave;
  }

  testing_support::TempDir dir;
  plat::RecordingUserServices user;
  WaveAndFakeBinaryFactory factory;
  std::unique_ptr<CMainMDIFrame> frame;
};

TEST_F(ProcessingWaveTest, RegisteredFlagFollowsTheInfoFile) {
  WriteWav("SESSIO00.WAV", 1000);
  WriteWav("plain.wav", 1000);
  MakeTree(dir, "SESSIO", {{0, -1}, {1, 0}});
  CWaveWnd* root = Open(dir.File("SESSIO00.WAV"));
  CWaveWnd* plain = Open(dir.File("plain.wav"));
  ASSERT_TRUE(root && plain);
  EXPECT_TRUE(root->IsRegistered());
  EXPECT_FALSE(plain->IsRegistered());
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
  EXPECT_EQ(wave->GetVisibleRange(first, last), 19999);
  EXPECT_EQ(first, wave->GetDisplayStart());
  EXPECT_EQ(last, 19999);
  EXPECT_LT(first, last);
}

}  // namespace
}  // namespace shell_test
