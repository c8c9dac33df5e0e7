// The binary window on generated detection files: opening by every route, the rows and
// boxes it shows, its column cache against a plain re-read, the bit edits, cut, copy and the
// pastes with their undo, painting, Find bits, Save as, Rename, the undo files, the group
// record, and what it does with the wave windows (companion, forwarding, the multiplier).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "shell/binarywnd/BinaryWnd.h"
#include "shell/binarywnd/FindBitsDlg.h"
#include "shell/frame/FrameServices.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/app/SonrestApp.h"
#include "shell/frame/SoundWindowFactory.h"
#include "shell/common/SyncTable.h"
#include "shell/binarywnd/VisibleBitsDlg.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/DetFile.h"
#include "storage/FileServices.h"
#include "storage/GroupFile.h"
#include "storage/PathUtil.h"
#include "storage/SoundWndState.h"
#include "tests/shell/FakeSoundWindow.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/DialogTemplate.h"
#include "ui/MainToolBar.h"
#include "ui/MyCheckBox.h"
#include "ui/SpinControl.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void WriteDet(const std::string& path, const Bytes& bytes) {
  CDetFile file;
  ASSERT_TRUE(file.Open(path, OF_CREATE | OF_READWRITE));
  if (!bytes.empty()) {
    ASSERT_EQ(file.Write(bytes.data(), static_cast<std::int32_t>(bytes.size())),
              static_cast<std::int32_t>(bytes.size()));
  }
  file.Close();
}

Bytes ReadDet(const std::string& path) {
  CDetFile file;
  if (!file.Open(path, OF_READ)) return {};
  Bytes out(static_cast<std::size_t>(file.GetLength()));
  if (!out.empty()) file.Read(out.data(), static_cast<std::int32_t>(out.size()));
  file.Close();
  return out;
}

// Positions with a few bits here and there.
Bytes Pattern(int length) {
  Bytes out(static_cast<std::size_t>(length));
  for (int i = 0; i < length; ++i)
    out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i % 5 == 0 ? 2 : 0) | (i % 3 == 0 ? 4 : 0));
  return out;
}

class BinaryWndTest : public ::testing::Test {
 protected:
  BinaryWndTest() {
    ui_test::EnsureApp();
    frame = std::make_unique<CMainMDIFrame>(factory, dir.File("settings"));
    frame->Initialize();
    frame->resize(1000, 600);
  }
  ~BinaryWndTest() override {
    CFindBitsDlg::CloseInstance();
    frame.reset();
    shell_test::FrameFixture::Pump();
    if (ownTmp_) {
      if (hadTmp_) {
        setenv("TMPDIR", oldTmp_.c_str(), 1);
      } else {
        unsetenv("TMPDIR");
      }
    }
  }

  // The temporary folder of this test alone (the undo copies go there from now on), so that
  // what is left there is seen; answers it.
  std::string UseOwnTempFolder() {
    const std::string tmp = dir.File("tmp");
    std::filesystem::create_directory(tmp);
    const char* old = std::getenv("TMPDIR");
    hadTmp_ = old != nullptr;
    if (old) oldTmp_ = old;
    ownTmp_ = true;
    setenv("TMPDIR", tmp.c_str(), 1);
    return tmp;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& m : user.Messages()) texts.push_back(m.text);
    return texts;
  }

  std::string Det(const std::string& name, const Bytes& bytes) {
    const std::string path = dir.File(name);
    WriteDet(path, bytes);
    return path;
  }
  std::string Wav(const std::string& name, int channels, int frames = 1000, std::uint32_t rate = 22050) {
    const std::string path = dir.File(name);
    testing_support::WriteFileBytes(path, testing_support::WavBuilder()
                                              .Format(channels, 16, rate)
                                              .Data(Bytes(static_cast<std::size_t>(frames * channels * 2), 0))
                                              .Build());
    return path;
  }
  CBinaryWnd* Open(const std::string& path) {
    auto* window = dynamic_cast<CBinaryWnd*>(frame->OpenSoundWindow(path, true));
    if (window) {
      window->resize(800, 300);
      QCoreApplication::processEvents();
    }
    return window;
  }
  bool Shown(unsigned id) const {
    const std::string text = plat::LoadString(id);
    for (const auto& m : user.Messages())
      if (m.text == text) return true;
    return false;
  }

  testing_support::TempDir dir;
  plat::RecordingUserServices user;
  CSoundWindowFactory factory;
  std::unique_ptr<CMainMDIFrame> frame;

 private:
  bool ownTmp_ = false;
  bool hadTmp_ = false;
  std::string oldTmp_;
};

TEST_F(BinaryWndTest, RowsFollowTheCompanionSoundfile) {
  frame->Settings().fullPathNames = 0;
  Wav("st.WAV", 2, 1000, 32000);
  Wav("mono.wav", 1);
  struct Case {
    const char* det;
    int rows;
    std::uint16_t mask;
    int rate;
  };
  const Case cases[] = {{"st.det", 4, 30, 32000}, {"mono.det", 2, 6, 22050}, {"alone.det", 2, 6, 11025}};
  for (const Case& c : cases) {
    CBinaryWnd* window = Open(Det(c.det, Bytes(100, 0)));
    ASSERT_NE(window, nullptr) << c.det;
    EXPECT_EQ(window->GetKind(), 'B');
    EXPECT_EQ(window->GetVisibleCount(), c.rows) << c.det;
    EXPECT_EQ(window->GetVisibleMask(), c.mask) << c.det;
    EXPECT_EQ(window->GetSampleRate(), c.rate) << c.det;
    // Boxes of the visible bits only.
    for (int bit = 0; bit < 8; ++bit) {
      const bool visible = (c.mask >> bit) & 1;
      EXPECT_EQ(window->ActiveBox(bit)->isVisible(), visible) << c.det << " bit " << bit;
      EXPECT_EQ(window->IndicatorBox(bit)->isVisible(), visible) << c.det << " bit " << bit;
    }
    EXPECT_EQ(window->windowTitle().toStdString(), std::string(c.det) + " (Binary)");
  }
}

TEST_F(BinaryWndTest, RightChannelOnlyShowsBitsThreeAndFourAndTheCompanionFollows) {
  frame->Settings().fullPathNames = 0;
  CWaveWnd* wave = shell_test::OpenWaveWindow(*frame, Wav("pair.wav", 2));
  ASSERT_NE(wave, nullptr);
  CBinaryWnd* window = Open(Det("pair.det", Bytes(100, 0)));
  ASSERT_NE(window, nullptr);
  frame->OnCommand(CBinaryWnd::kCmdLeftChannel);  // the left channel off
  EXPECT_EQ(window->GetVisibleMask(), CBinaryWnd::kRightMask);
  EXPECT_EQ(window->GetVisibleList(), (std::vector<int>{3, 4}));
  EXPECT_EQ(wave->GetShownChannel(), 1);
  frame->OnCommand(CBinaryWnd::kCmdLeftChannel);  // and on again
  EXPECT_EQ(window->GetVisibleMask(), CBinaryWnd::kStereoMask);
  EXPECT_EQ(wave->GetShownChannel(), 0);

  // The wave window's channel commands give its detection window the channel too, even with
  // synchronisation off; a window that is not its companion keeps its own.
  frame->Settings().syncSet = kSyncNoneBit;
  Wav("stranger.wav", 2);  // a stereo detection file whose soundfile is not open
  CBinaryWnd* stranger = Open(Det("stranger.det", Bytes(100, 0)));
  ASSERT_NE(stranger, nullptr);
  frame->ActivateWindow(wave);
  frame->OnCommand(821);  // the right channel off
  EXPECT_EQ(wave->GetShownChannel(), 2);
  EXPECT_EQ(window->GetShownChannel(), 2);
  EXPECT_EQ(window->GetVisibleMask(), CBinaryWnd::kMonoMask);
  EXPECT_EQ(stranger->GetShownChannel(), 0);
  frame->OnCommand(821);
  EXPECT_EQ(window->GetShownChannel(), 0);
}

TEST_F(BinaryWndTest, RowsBoxesAndBarsRender) {
  Bytes bytes(2000, 0);
  for (int i = 10; i <= 12; ++i) bytes[static_cast<std::size_t>(i)] = 2;  // bit 1
  bytes[40] = 4;                                                           // bit 2
  CBinaryWnd* window = Open(Det("draw.det", bytes));
  ASSERT_NE(window, nullptr);
  window->SetCursorPos(11, true, false, true);
  EXPECT_TRUE(window->IndicatorChecked(1));
  EXPECT_FALSE(window->IndicatorChecked(2));
  const auto render = [&] {
    QImage image(window->ClientWidth(), window->ClientHeight(), QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter painter(&image);
    window->Render(painter);
    return image;
  };
  QImage image = render();
  const int l = CSoundWnd::kLeftMargin;
  const int top = window->RowBaseLine(0);  // bit 1: the top row
  const int low = window->RowBaseLine(1);  // bit 2
  const int h = window->RowHeight();
  ASSERT_GT(h, 10);
  EXPECT_EQ(image.pixel(l + 10, top - 2), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(l + 12, top - h / 2), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(l + 30, top - 2), qRgb(0, 0, 0));    // no bit there
  EXPECT_EQ(image.pixel(l + 40, top - 2), qRgb(0, 0, 0));    // the other bit
  EXPECT_EQ(image.pixel(l + 40, low - 2), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(l + 30, top), qRgb(255, 255, 255));  // the row's base line
  window->SetHighlight(true);
  image = render();
  EXPECT_EQ(image.pixel(l + 10, top - 2), qRgb(255, 255, 0));
  // The boxes stand beside their rows and follow the window's height.
  const auto boxCentre = [&](int bit) { return window->ActiveBox(bit)->geometry().center().y(); };
  EXPECT_LE(std::abs(boxCentre(1) - (top - h / 2)), 2);
  EXPECT_EQ(window->IndicatorBox(1)->geometry().center().y(), boxCentre(1));
  window->resize(800, 500);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_LE(std::abs(boxCentre(2) - (window->RowBaseLine(1) - window->RowHeight() / 2)), 2);
  EXPECT_GT(window->RowHeight(), h);
}

TEST_F(BinaryWndTest, ColumnCacheEqualsAFullReReadAfterScrollsAndZooms) {
  const int length = 300000;
  Bytes bytes(static_cast<std::size_t>(length), 0);
  std::mt19937 random(7);
  for (int i = 0; i < 3000; ++i)
    bytes[random() % static_cast<unsigned>(length)] = static_cast<std::uint8_t>(1u << (random() % 8));
  CBinaryWnd* window = Open(Det("cache.det", bytes));
  ASSERT_NE(window, nullptr);
  const int resolutions[] = {1, 3, 7, 100, 1000, 32768};
  for (int step = 0; step < 40; ++step) {
    if (step % 4 == 0) window->SetResolution(resolutions[random() % 6]);
    const std::int64_t r = window->GetResolution();
    // Scrolls by whole and by broken columns, forward and back, and jumps.
    switch (step % 3) {
      case 0:
        window->SetDisplayStart(static_cast<std::int64_t>(random() % 40) * r, 1);
        break;
      case 1:
        window->SetDisplayStart(-static_cast<std::int64_t>(random() % 40) * r - static_cast<std::int64_t>(random() % 3), 1);
        break;
      default:
        window->SetDisplayStart(random() % static_cast<unsigned>(length), 0);
        break;
    }
    const std::int64_t start = window->GetDisplayStart();
    ASSERT_EQ(window->CachedColumns(), window->GetColumnCount());
    for (int c = 0; c < window->CachedColumns(); ++c) {
      std::uint8_t expected = 0;
      for (std::int64_t p = start + c * r; p < start + (c + 1) * r && p < length; ++p)
        expected = static_cast<std::uint8_t>(expected | bytes[static_cast<std::size_t>(p)]);
      ASSERT_EQ(window->CachedColumn(c), expected) << "step " << step << " column " << c << " res " << r;
    }
  }
  // A window wider than before gets a cache as wide as its plot.
  window->resize(1400, 300);
  QCoreApplication::processEvents();
  window->SetDisplayStart(0, 1);
  EXPECT_EQ(window->CachedColumns(), window->GetColumnCount());
}

TEST_F(BinaryWndTest, SetClearAndToggleBitsThroughTheFrame) {
  const Bytes original = Pattern(500);
  const std::string path = Det("bits.det", original);
  CBinaryWnd* window = Open(path);
  ASSERT_NE(window, nullptr);
  window->SelectRange(100, 120);
  frame->OnCommand(CBinaryWnd::kCmdSetBits);
  EXPECT_TRUE(Shown(5028));  // no active bit yet
  EXPECT_EQ(ReadDet(path), original);
  window->SetActiveBit(0, true);
  window->SetActiveBit(1, true);
  frame->OnCommand(CBinaryWnd::kCmdSetBits);
  Bytes expected = original;
  for (int i = 100; i <= 120; ++i) expected[static_cast<std::size_t>(i)] |= 2;  // bit 0 is not visible
  EXPECT_EQ(ReadDet(path), expected);
  frame->OnCommand(CBinaryWnd::kCmdToggleBits);
  {
    const Bytes got = ReadDet(path);
    for (std::size_t i = 95; i < 125; ++i) EXPECT_EQ(got[i], expected[i] ^ (i >= 100 && i <= 120 ? 2 : 0)) << i;
  }
  frame->OnCommand(CBinaryWnd::kCmdToggleBits);
  EXPECT_EQ(ReadDet(path), expected);
  frame->OnCommand(CBinaryWnd::kCmdClearBits);
  for (int i = 100; i <= 120; ++i) expected[static_cast<std::size_t>(i)] &= static_cast<std::uint8_t>(~2);
  EXPECT_EQ(ReadDet(path), expected);
  // The undo copy of the first edit serves the further edits of the same range: undo goes
  // back to before them all.
  frame->OnCommand(CSoundWnd::kCmdUndo);
  EXPECT_EQ(ReadDet(path), original);
  // Select the modified area: the block widened by ten columns each side.
  window->ClearSelection();
  frame->OnCommand(CBinaryWnd::kCmdSelectModified);
  std::int64_t lo = 0;
  std::int64_t hi = 0;
  window->GetSelection(lo, hi);
  EXPECT_EQ(lo, 90);
  EXPECT_EQ(hi, 130);
}

TEST_F(BinaryWndTest, CutAndInsertAreUndone) {
  const Bytes original = Pattern(1000);
  const std::string path = Det("cut.det", original);
  // A file of the user's under the name a rebuild might take is never touched.
  testing_support::WriteFileBytes(dir.File("~sonrest.tmp"), {1, 2, 3});
  CBinaryWnd* window = Open(path);
  ASSERT_NE(window, nullptr);
  window->SelectRange(100, 199);
  frame->OnCommand(CSoundWnd::kCmdCut);
  Bytes expected = original;
  expected.erase(expected.begin() + 100, expected.begin() + 200);
  EXPECT_EQ(ReadDet(path), expected);
  EXPECT_EQ(window->GetLength(), 900);
  frame->OnCommand(CSoundWnd::kCmdUndo);
  EXPECT_EQ(ReadDet(path), original);
  EXPECT_EQ(testing_support::ReadFileBytes(dir.File("~sonrest.tmp")), (Bytes{1, 2, 3}));

  // Copy 10..19 and insert it at 500.
  window->SelectRange(10, 19);
  frame->OnCommand(CSoundWnd::kCmdCopy);
  window->ClearSelection();
  window->SetCursorPos(500, true, true, false);
  frame->OnCommand(CBinaryWnd::kCmdPasteInsert);
  expected = original;
  expected.insert(expected.begin() + 500, original.begin() + 10, original.begin() + 20);
  EXPECT_EQ(ReadDet(path), expected);
  frame->OnCommand(CSoundWnd::kCmdUndo);
  EXPECT_EQ(ReadDet(path), original);

  // Paste over at 700, then undo.
  window->SetCursorPos(700, true, true, false);
  frame->OnCommand(CBinaryWnd::kCmdPasteOver);
  expected = original;
  std::copy(original.begin() + 10, original.begin() + 20, expected.begin() + 700);
  EXPECT_EQ(ReadDet(path), expected);
  frame->OnCommand(CSoundWnd::kCmdUndo);
  EXPECT_EQ(ReadDet(path), original);
}


// Edits that cannot finish under a file-size limit leave nothing of themselves behind: a Copy
// leaves the paste buffer empty (no paste offers a part of the selection), and a Cut or an
// insert whose new file cannot be written leaves the file as it was, with nothing to undo.
TEST_F(BinaryWndTest, EditsThatCannotFinishLeaveNoPartBehind) {
  std::mt19937 random(7);
  Bytes original(100000);
  for (std::uint8_t& flags : original) flags = static_cast<std::uint8_t>(random() & 0xDE);
  const std::string path = Det("big.det", original);
  const auto limit = static_cast<std::uint64_t>(testing_support::FileSize(path) / 2);
  CBinaryWnd* window = Open(path);
  ASSERT_NE(window, nullptr);
  window->SelectRange(0, 9);
  frame->OnCommand(CSoundWnd::kCmdCopy);
  ASSERT_TRUE(frame->IsCommandEnabled(CBinaryWnd::kCmdPasteOver));

  window->SelectRange(0, 99999);
  {
    testing_support::FileSizeLimit full(limit);
    frame->OnCommand(CSoundWnd::kCmdCopy);
  }
  EXPECT_EQ(frame->BinaryPasteBuffer().GetLength(), 0);
  EXPECT_FALSE(frame->IsCommandEnabled(CBinaryWnd::kCmdPasteOver));
  window->SetCursorPos(10, true, true, false);
  frame->OnCommand(CBinaryWnd::kCmdPasteOver);
  EXPECT_EQ(ReadDet(path), original);

  struct Case {
    const char* what;
    unsigned command;
    std::int64_t selectLo, selectHi;  // -1: no selection
  };
  const Case cases[] = {
      {"cut 0..999", CSoundWnd::kCmdCut, 0, 999},
      {"insert 1,000 positions at 500", CBinaryWnd::kCmdPasteInsert, -1, -1},
  };
  window->SelectRange(0, 999);
  frame->OnCommand(CSoundWnd::kCmdCopy);
  ASSERT_EQ(frame->BinaryPasteBuffer().GetLength(), 1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.selectLo >= 0) {
      window->SelectRange(c.selectLo, c.selectHi);
    } else {
      window->ClearSelection();
      window->SetCursorPos(500, true, true, false);
    }
    {
      testing_support::FileSizeLimit full(limit);
      frame->OnCommand(c.command);
    }
    EXPECT_EQ(ReadDet(path), original);
    EXPECT_EQ(window->GetLength(), 100000);
    frame->OnCommand(CSoundWnd::kCmdUndo);
    EXPECT_EQ(ReadDet(path), original);
  }
}

// Set bits over positions on two pages of the detection file, whose write stops part way: the
// disk takes the first page but nothing from the start of the second on (a file-size limit
// there); first over positions on the second page alone, which changes nothing and is said so.
// One message names the file and the cause (the file lies past the limit already),
// the window shows the positions as they are on disk, nothing else in the folder changes, and
// Undo last edit then puts the file back as it was, once the disk has room for the pages.
TEST_F(BinaryWndTest, SetBitsThatStopPartWayShowTheFileAsItIsAndSayItOnce) {
  const std::string tmp = UseOwnTempFolder();
  std::mt19937 random(11);
  Bytes original(100000);
  for (std::uint8_t& flags : original) flags = static_cast<std::uint8_t>(random() & 0xDC);
  const std::string path = Det("bits.det", original);
  // The first position of the page after the one that holds position 50,000, from the first
  // group's directory, and where that page starts in the file.
  const Bytes stored = testing_support::ReadFileBytes(path);
  const auto firstOf = [&stored](int page) {
    const std::size_t at = DETHEADER::kSize + 2 + 4 * static_cast<std::size_t>(page);
    return static_cast<std::int32_t>(stored[at] | stored[at + 1] << 8 | stored[at + 2] << 16 | stored[at + 3] << 24);
  };
  int page = 1;
  while (firstOf(page) <= 50000) ++page;
  const std::int64_t boundary = firstOf(page);
  const std::uint64_t limit =
      DETHEADER::kSize + DETDIRECTORY::kSize + static_cast<std::uint64_t>(page) * DETPAGE::kSize;
  CBinaryWnd* window = Open(path);
  ASSERT_NE(window, nullptr);
  window->SetActiveBit(1, true);
  // Wholly on that page, the edit changes nothing: the file stays byte for byte, and there is
  // nothing to undo.
  window->SelectRange(boundary + 100, boundary + 199);
  {
    testing_support::FileSizeLimit full(limit);
    frame->OnCommand(CBinaryWnd::kCmdSetBits);
  }
  EXPECT_EQ(Texts(), std::vector<std::string>{plat::FormatText(plat::LoadString(5867).c_str(),
                                                               PathForText(path).c_str(),
                                                               plat::LoadString(5931).c_str())});
  EXPECT_EQ(testing_support::ReadFileBytes(path), stored);
  EXPECT_FALSE(window->HasUndo());
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
  user.Clear();
  frame->OnCommand(CSoundWnd::kCmdUndo);
  EXPECT_EQ(user.Beeps().size(), 1u);

  window->SelectRange(boundary - 50, boundary + 49);
  const auto folder = testing_support::FolderFiles(dir.Path());
  user.Clear();
  {
    testing_support::FileSizeLimit full(limit);
    frame->OnCommand(CBinaryWnd::kCmdSetBits);
  }
  ASSERT_EQ(user.Messages().size(), 1u);
  const std::string said = user.Messages()[0].text;
  EXPECT_NE(said.find(PathForText(path)), std::string::npos) << said;
  EXPECT_NE(said.find(plat::LoadString(5931)), std::string::npos) << said;
  const Bytes onDisk = ReadDet(path);
  CDetFile* shown = window->GetFile();
  ASSERT_EQ(shown->GetLength(), static_cast<std::int64_t>(onDisk.size()));
  Bytes inWindow(onDisk.size());
  ASSERT_EQ(shown->Seek(0, 0), 0);
  ASSERT_EQ(shown->Read(inWindow.data(), static_cast<std::int32_t>(inWindow.size())),
            static_cast<std::int32_t>(inWindow.size()));
  EXPECT_EQ(inWindow, onDisk);
  auto after = testing_support::FolderFiles(dir.Path());
  auto expected = folder;
  after.erase("bits.det");
  expected.erase("bits.det");
  EXPECT_EQ(after, expected);
  // Undo last edit under the same limit: putting the edit's pages back meets the limit again,
  // which is said once, and the undo copy stays.
  ASSERT_TRUE(window->HasUndo());
  user.Clear();
  {
    testing_support::FileSizeLimit full(limit);
    frame->OnCommand(CSoundWnd::kCmdUndo);
  }
  EXPECT_EQ(Texts(), std::vector<std::string>{plat::FormatText(plat::LoadString(5930).c_str(),
                                                               PathForText(path).c_str(),
                                                               plat::LoadString(5931).c_str())});
  EXPECT_TRUE(window->HasUndo());
  // With room on the disk, Undo last edit puts the file back; its copy goes, and a further
  // Undo has nothing to put back.
  user.Clear();
  frame->OnCommand(CSoundWnd::kCmdUndo);
  EXPECT_TRUE(user.Messages().empty());
  EXPECT_EQ(ReadDet(path), original);
  EXPECT_FALSE(window->HasUndo());
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
  frame->OnCommand(CSoundWnd::kCmdUndo);
  EXPECT_EQ(user.Beeps().size(), 1u);
  EXPECT_EQ(ReadDet(path), original);
}

// The undo copy of a bit edit or a paste that the temporary folder cannot take (a file-size
// limit below the copy's size stands in for a full folder): the edit is not done, and one
// message says so, naming the detection file, the temporary folder and the cause, instead of
// the file classes' words about the scratch copy. The file stays byte for byte, nothing is
// left in the temporary folder, and Undo last edit has nothing to put back.
TEST_F(BinaryWndTest, AnEditWhoseUndoCopyCannotBeWrittenIsNotDoneAndSaidOnce) {
  const std::string tmp = UseOwnTempFolder();
  std::mt19937 random(5);
  Bytes original(100000);
  for (std::uint8_t& flags : original) flags = static_cast<std::uint8_t>(random() & 0xDE);
  const std::string path = Det("edit.det", original);
  const Bytes stored = testing_support::ReadFileBytes(path);
  CBinaryWnd* window = Open(path);
  ASSERT_NE(window, nullptr);
  window->SetActiveBit(1, true);
  window->SelectRange(0, 2999);
  frame->OnCommand(CSoundWnd::kCmdCopy);
  ASSERT_EQ(frame->BinaryPasteBuffer().GetLength(), 3000);
  struct Case {
    const char* what;
    unsigned command;
    std::int64_t selectLo, selectHi;  // -1: the cursor at selectHi, no selection
  };
  const Case cases[] = {
      {"set bits", CBinaryWnd::kCmdSetBits, 40000, 49999},
      {"clear bits", CBinaryWnd::kCmdClearBits, 40000, 49999},
      {"toggle bits", CBinaryWnd::kCmdToggleBits, 40000, 49999},
      {"paste over", CBinaryWnd::kCmdPasteOver, -1, 40000},
      {"paste fill", CSoundWnd::kCmdPasteFill, 40000, 49999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.selectLo >= 0) {
      window->SelectRange(c.selectLo, c.selectHi);
    } else {
      window->ClearSelection();
      window->SetCursorPos(c.selectHi, true, true, false);
    }
    user.Clear();
    {
      // The copy's pages alone take more.
      testing_support::FileSizeLimit limit(10000);
      frame->OnCommand(c.command);
    }
    ASSERT_EQ(user.Messages().size(), 1u);
    const std::string cause =
        plat::FormatText(plat::LoadString(5932).c_str(), PathForText(tmp).c_str(), plat::LoadString(5872).c_str());
    EXPECT_EQ(user.Messages()[0].text,
              plat::FormatText(plat::LoadString(5867).c_str(), PathForText(path).c_str(), cause.c_str()));
    EXPECT_EQ(testing_support::ReadFileBytes(path), stored);
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
    EXPECT_FALSE(window->HasUndo());
    user.Clear();
    frame->OnCommand(CSoundWnd::kCmdUndo);
    EXPECT_EQ(user.Beeps().size(), 1u);
    EXPECT_TRUE(user.Messages().empty());
    EXPECT_EQ(testing_support::ReadFileBytes(path), stored);
  }

  // A bit edit keeps the shown soundfile's copy of the range too: when only that copy (40,044
  // bytes) does not fit, the edit is not done either, and the message is about the detection
  // file the user edits.
  CWaveWnd* wave = shell_test::OpenWaveWindow(*frame, Wav("take.wav", 2, 20000));
  const std::string det = Det("take.det", Bytes(20000, 0));
  const Bytes detStored = testing_support::ReadFileBytes(det);
  CBinaryWnd* bits = Open(det);
  ASSERT_TRUE(wave && bits);
  frame->ActivateWindow(bits);
  bits->SetActiveBit(1, true);
  bits->SelectRange(0, 9999);
  user.Clear();
  {
    testing_support::FileSizeLimit limit(30000);
    frame->OnCommand(CBinaryWnd::kCmdSetBits);
  }
  const std::string cause =
      plat::FormatText(plat::LoadString(5932).c_str(), PathForText(tmp).c_str(), plat::LoadString(5872).c_str());
  EXPECT_EQ(Texts(), std::vector<std::string>{plat::FormatText(plat::LoadString(5867).c_str(),
                                                               PathForText(det).c_str(), cause.c_str())});
  EXPECT_EQ(testing_support::ReadFileBytes(det), detStored);
  EXPECT_FALSE(bits->HasUndo());
  EXPECT_FALSE(wave->HasUndo());
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

TEST_F(BinaryWndTest, FillRepeatsTheBufferAndLeavesTheUpperEnd) {
  Bytes original(200, 0);
  original[0] = 2;
  original[1] = 4;
  original[2] = 6;
  original[109] = 8;
  const std::string path = Det("fill.det", original);
  CBinaryWnd* window = Open(path);
  ASSERT_NE(window, nullptr);
  window->SelectRange(0, 2);
  frame->OnCommand(CSoundWnd::kCmdCopy);
  window->ClearSelection();
  frame->OnCommand(CSoundWnd::kCmdPasteFill);
  EXPECT_TRUE(Shown(5325));
  EXPECT_EQ(ReadDet(path), original);
  window->SelectRange(100, 109);
  frame->OnCommand(CSoundWnd::kCmdPasteFill);
  Bytes expected = original;
  for (int i = 0; i < 9; ++i) expected[static_cast<std::size_t>(100 + i)] = original[static_cast<std::size_t>(i % 3)];
  EXPECT_EQ(ReadDet(path), expected);
  EXPECT_EQ(ReadDet(path)[109], 8);
}

TEST_F(BinaryWndTest, PaintDragSetsEveryPositionItPassed) {
  const std::string path = Det("paint.det", Bytes(400, 0));
  frame->Settings().fullPathNames = 0;
  CBinaryWnd* window = Open(path);
  ASSERT_NE(window, nullptr);
  frame->OnCommand(CBinaryWnd::kCmdSetBitsMode);
  EXPECT_TRUE(Shown(5028));
  EXPECT_EQ(window->GetPaintMode(), 0);
  window->SetActiveBit(2, true);
  frame->OnCommand(CBinaryWnd::kCmdSetBitsMode);
  EXPECT_EQ(window->GetPaintMode(), 1);
  EXPECT_EQ(window->windowTitle().toStdString(), "paint.det (Binary) - Set bits mode");
  const int l = CSoundWnd::kLeftMargin;
  window->OnLButtonDown(l + 50, 40, Qt::NoModifier);
  window->OnMouseMove(l + 80, 40);
  window->OnMouseMove(l + 60, 40);
  window->OnLButtonUp(l + 60, 40);
  Bytes bytes = ReadDet(path);
  for (int i = 0; i < 400; ++i) EXPECT_EQ(bytes[static_cast<std::size_t>(i)], i >= 50 && i <= 80 ? 4 : 0) << i;
  // In clear-bits mode the arrow keys clear what the cursor passes.
  frame->OnCommand(CBinaryWnd::kCmdClearBitsMode);
  window->SetCursorPos(70, true, true, false);
  window->OnKeyDownWnd(Qt::Key_Right, Qt::NoModifier);
  window->OnKeyDownWnd(Qt::Key_Right, Qt::NoModifier);
  bytes = ReadDet(path);
  EXPECT_EQ(bytes[69], 4);
  for (int i = 70; i <= 72; ++i) EXPECT_EQ(bytes[static_cast<std::size_t>(i)], 0) << i;
  EXPECT_EQ(bytes[73], 4);
  frame->OnCommand(CBinaryWnd::kCmdNormalMode);
  EXPECT_EQ(window->windowTitle().toStdString(), "paint.det (Binary)");
}

TEST_F(BinaryWndTest, FindBitsBothWays) {
  Bytes bytes(2000, 0);
  for (int i = 100; i < 110; ++i) bytes[static_cast<std::size_t>(i)] = 2;  // a run of 10
  bytes[200] = bytes[201] = 2;                                             // too short
  for (int i = 300; i < 305; ++i) bytes[static_cast<std::size_t>(i)] = 4;  // the other bit only
  for (int i = 400; i < 404; ++i) bytes[static_cast<std::size_t>(i)] = 6;
  CBinaryWnd* window = Open(Det("find.det", bytes));
  ASSERT_NE(window, nullptr);
  window->SetActiveBit(1, true);
  struct Case {
    std::int64_t cursor;
    int n;
    bool forward;
    bool ignore;
    int answer;  // 0 found, else the message
    std::int64_t position;
  };
  const Case cases[] = {
      {103, 3, true, true, 0, 300},    // the rest of the run is skipped; any visible bit counts
      {103, 3, true, false, 0, 400},   // only the active bit counts
      {450, 3, false, false, 0, 401},  // backward: the third position counted downward
      {102, 3, false, true, 5031, -1},
      {0, 11, true, true, 5031, -1},
      {1999, 1, true, true, 5029, -1},
      {0, 1, false, true, 5030, -1},
  };
  for (const Case& c : cases) {
    user.Clear();
    frame->Settings().ignoreFindBitsSettings = c.ignore ? 1 : 0;
    window->SetCursorPos(c.cursor, true, true, false);
    EXPECT_EQ(window->FindBits(c.n, c.forward), c.answer) << c.cursor << " n " << c.n;
    if (c.answer == 0) {
      EXPECT_EQ(window->GetCursor(), c.position) << c.cursor << " n " << c.n;
      EXPECT_TRUE(window->IsPosVisible(c.position));
    } else {
      EXPECT_TRUE(Shown(static_cast<unsigned>(c.answer))) << c.cursor;
      EXPECT_EQ(window->GetCursor(), c.cursor);
    }
  }
}

TEST_F(BinaryWndTest, FindBitsSearchAbortsFromItsBusyWindow) {
  Bytes bytes(100000, 0);
  CDetFile file;
  const std::string path = Det("long.det", bytes);
  ASSERT_TRUE(file.Open(path, OF_READ));
  int polls = 0;
  const auto result = CBinaryWnd::SearchRun(file, 0, 1, 3, true, 2, true, [&](int chunk) {
    EXPECT_GE(chunk, 20);
    return ++polls == 2;
  });
  EXPECT_TRUE(result.aborted);
  EXPECT_EQ(polls, 2);
  file.Close();
}

TEST_F(BinaryWndTest, FindBitsWindowTakesItsTargetAndKeepsNInRange) {
  CBinaryWnd* first = Open(Det("one.det", Bytes(100, 0)));
  CBinaryWnd* second = Open(Det("two.det", Bytes(100, 0)));
  ASSERT_NE(second, nullptr);
  frame->OnCommand(CBinaryWnd::kCmdFindBits);
  CFindBitsDlg* find = CFindBitsDlg::Instance();
  ASSERT_NE(find, nullptr);
  EXPECT_EQ(find->Target(), second);
  // The whole window shows, its title too.
  EXPECT_EQ(ui_test::ControlsCutByTheEdge(find), std::vector<std::string>());
  EXPECT_TRUE(ui_test::TitleFits(find));
  frame->OnCommand(CBinaryWnd::kCmdFindBits);
  EXPECT_TRUE(Shown(5003));
  frame->ActivateWindow(first);
  EXPECT_EQ(find->Target(), first);
  struct Case {
    const char* text;
    int n;
  };
  const Case cases[] = {{"99999", 32767}, {"25", 25}, {"0", 25}, {"-4", 25}, {"abc", 25}, {"3", 3}};
  for (const Case& c : cases) {
    find->SetItemText(CFindBitsDlg::kCountId, c.text);
    EXPECT_EQ(find->TakeCount(), c.n) << c.text;
  }
  find->OnSpin(SB_LINEDOWN);
  find->OnSpin(SB_LINEDOWN);
  find->OnSpin(SB_LINEDOWN);
  EXPECT_EQ(find->GetItemInt(CFindBitsDlg::kCountId), 1);
  // Another window closing leaves the target; its own closing clears it.
  second->close();
  shell_test::FrameFixture::Pump();
  EXPECT_EQ(find->Target(), first);
  first->close();
  shell_test::FrameFixture::Pump();
  EXPECT_EQ(find->Target(), nullptr);
  EXPECT_FALSE(find->GetDlgItem(CFindBitsDlg::kForwardId)->isEnabled());
}

TEST_F(BinaryWndTest, SaveAsAndRenameKeepTheUsersNameAndTheFile) {
  frame->Settings().fullPathNames = 0;
  const Bytes original = Pattern(300);
  const std::string path = Det("keep.det", original);
  CBinaryWnd* window = Open(path);
  ASSERT_NE(window, nullptr);
  shell_test::AnswerFileDialog(dir.Path(), "Copy.txt");
  frame->OnCommand(CBinaryWnd::kCmdSaveAs);
  EXPECT_TRUE(Shown(5244));
  EXPECT_EQ(window->GetPathName(), path);
  shell_test::AnswerFileDialog(dir.Path(), "Copy.Det");
  frame->OnCommand(CBinaryWnd::kCmdSaveAs);
  EXPECT_EQ(window->GetPathName(), dir.File("Copy.Det"));
  EXPECT_EQ(window->windowTitle().toStdString(), "Copy.Det (Binary)");
  EXPECT_EQ(ReadDet(dir.File("Copy.Det")), original);
  EXPECT_EQ(ReadDet(path), original);
  // Rename over an existing file asks first.
  WriteDet(dir.File("Other.det"), Bytes(5, 2));
  user.ScriptAnswers({plat::IDNO});
  shell_test::AnswerFileDialog(dir.Path(), "Other.det");
  frame->OnCommand(CBinaryWnd::kCmdRename);
  EXPECT_EQ(window->GetPathName(), dir.File("Copy.Det"));
  EXPECT_TRUE(window->Rename(dir.File("Other.det")));
  EXPECT_EQ(window->GetPathName(), dir.File("Other.det"));
  EXPECT_EQ(ReadDet(dir.File("Other.det")), original);
  EXPECT_FALSE(FileExists(dir.File("Copy.Det")));
  // Edits go to the file under its new name.
  window->SetActiveBit(1, true);
  EXPECT_TRUE(window->ModifyBits(1, 0, 0));
  EXPECT_EQ(ReadDet(dir.File("Other.det"))[0], original[0] | 2);
}

// Save paste buffer over a detection file shown in a window that holds an undo copy (another
// window, or the window the buffer was copied from): that window shows the saved file, and its
// Undo no longer writes the replaced file's flags into it.
TEST_F(BinaryWndTest, SavePasteBufferOverAShownFileDropsThatWindowsUndo) {
  const Bytes source = Pattern(300);
  const Bytes saved(source.begin() + 50, source.begin() + 100);
  for (const bool own : {false, true}) {
    SCOPED_TRACE(own ? "the window's own file" : "a file shown in another window");
    const std::string a = Det(own ? "own-a.det" : "a.det", source);
    const std::string b = own ? a : Det("b.det", Bytes(100, 0));
    CBinaryWnd* target = own ? nullptr : Open(b);
    CBinaryWnd* window = Open(a);
    ASSERT_NE(window, nullptr);
    if (own) target = window;
    ASSERT_NE(target, nullptr);
    target->SetActiveBit(1, true);
    ASSERT_TRUE(target->ModifyBits(1, 10, 19));
    ASSERT_TRUE(target->HasUndo());
    frame->ActivateWindow(window);
    window->SelectRange(50, 99);
    frame->OnCommand(CSoundWnd::kCmdCopy);
    user.ScriptAnswers({plat::IDYES});  // replace the file
    shell_test::AnswerFileDialog(dir.Path(), own ? "own-a.det" : "b.det");
    frame->OnCommand(CBinaryWnd::kCmdSavePasteBuffer);
    ASSERT_EQ(ReadDet(b), saved);
    EXPECT_EQ(target->GetLength(), 50);
    EXPECT_FALSE(target->HasUndo());
    frame->ActivateWindow(target);
    frame->OnCommand(CSoundWnd::kCmdUndo);
    EXPECT_EQ(ReadDet(b), saved);
  }
}

// Save paste buffer, Save as, Open undo file and Rename in a folder where this user may make
// no file and change no name: each says so, naming the file and why, and nothing changes: the
// window stays on its file, the folder holds what it held, and the paste buffer still saves
// where it can.
TEST_F(BinaryWndTest, CommandsThatCannotWriteInTheirFolderSayWhy) {
  struct Case {
    const char* what;
    unsigned command;
    const char* name;  // answered in the save dialog; null: no dialog
  };
  const Case cases[] = {
      {"Save paste buffer", CBinaryWnd::kCmdSavePasteBuffer, "saved.det"},
      {"Save as", CBinaryWnd::kCmdSaveAs, "copy.det"},
      {"Open undo file", CBinaryWnd::kCmdOpenUndoFile, nullptr},
      {"Rename", CBinaryWnd::kCmdRename, "renamed.det"},
  };
  const std::string locked = dir.File("locked");
  ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
  const Bytes original = Pattern(300);
  const std::string path = locked + "/mine.det";
  const std::string undo = locked + "/mine.und";
  WriteDet(path, original);
  WriteDet(undo, Bytes(70, 2));
  CBinaryWnd* window = Open(path);
  ASSERT_NE(window, nullptr);
  window->SelectRange(10, 19);
  frame->OnCommand(CSoundWnd::kCmdCopy);
  const std::vector<std::string> listing = testing_support::FolderListing(locked);
  ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
  {
    testing_support::OtherUserScope other(dir.Path());
    if (!other.Active()) GTEST_SKIP() << other.Why();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      user.Clear();
      if (c.name) shell_test::AnswerFileDialog(locked, c.name);
      frame->OnCommand(c.command);
      const std::string target = c.name ? locked + "/" + c.name : std::string();
      const std::string noFileText = BesideStepText(BesideStep::kNoNewFile);
      const char* noFile = noFileText.c_str();
      const std::string said =
          c.command == CBinaryWnd::kCmdSavePasteBuffer
              ? plat::FormatText(plat::LoadString(5863).c_str(), target.c_str(), noFile)
          : c.command == CBinaryWnd::kCmdSaveAs
              ? plat::FormatText(plat::LoadString(5861).c_str(), target.c_str(), noFile, path.c_str())
          : c.command == CBinaryWnd::kCmdOpenUndoFile
              ? plat::FormatText(plat::LoadString(5864).c_str(), undo.c_str(), path.c_str(), noFile)
              : plat::FormatText(plat::LoadString(5866).c_str(), path.c_str(), target.c_str(),
                                 "this user may not change the names in that folder");
      ASSERT_EQ(user.Messages().size(), 1u);
      EXPECT_EQ(user.Messages()[0].text, said);
      EXPECT_EQ(window->GetPathName(), path);
      EXPECT_EQ(ReadDet(path), original);
      EXPECT_EQ(testing_support::FolderListing(locked), listing);
    }
  }
  EXPECT_EQ(ReadDet(undo), Bytes(70, 2));
  user.Clear();
  shell_test::AnswerFileDialog(dir.Path(), "kept.det");
  frame->OnCommand(CBinaryWnd::kCmdSavePasteBuffer);
  EXPECT_TRUE(user.Messages().empty());
  EXPECT_EQ(ReadDet(dir.File("kept.det")), Bytes(original.begin() + 10, original.begin() + 20));
}

// Save as and Create undo file of a detection file while the disk takes only a part of the
// copy (a file-size limit stands in for a full disk), with no file under the copy's name, an
// earlier one, and an earlier one shown in a window: one message names the copy and the
// cause, the earlier file is kept byte for byte (or no file is made), its window still shows
// it, nothing is left beside it, and the window stays on its file.
TEST_F(BinaryWndTest, ACopyTheDiskCannotTakeIsSaidOnceAndKeepsTheEarlierFile) {
  struct Case {
    const char* what;
    unsigned command;
    const char* copy;
  };
  const Case cases[] = {{"Save as", CBinaryWnd::kCmdSaveAs, "copy.det"},
                        {"Create undo file", CBinaryWnd::kCmdCreateUndoFile, "mine.und"}};
  enum class Earlier { None, Kept, Shown };
  const Bytes original = Pattern(100000);
  const std::string path = Det("mine.det", original);
  CBinaryWnd* window = Open(path);
  ASSERT_NE(window, nullptr);
  for (const Case& c : cases) {
    for (const Earlier earlier : {Earlier::None, Earlier::Kept, Earlier::Shown}) {
      SCOPED_TRACE(testing::Message() << c.what << ", earlier file " << static_cast<int>(earlier));
      const std::string copy = dir.File(c.copy);
      std::remove(copy.c_str());
      CBinaryWnd* shown = nullptr;
      if (earlier != Earlier::None) WriteDet(copy, Bytes(300, 6));
      if (earlier == Earlier::Shown) {
        shown = Open(copy);
        ASSERT_NE(shown, nullptr);
      }
      const Bytes earlierBytes = testing_support::ReadFileBytes(copy);
      const std::vector<std::string> listing = testing_support::FolderListing(dir.Path());
      frame->ActivateWindow(window);
      user.Clear();
      {
        testing_support::FileSizeLimit limit(60000);
        if (c.command == CBinaryWnd::kCmdSaveAs) {
          // The copy Save as makes once the name is chosen (and its replacement agreed to).
          EXPECT_FALSE(window->SaveAs(copy));
        } else {
          if (earlier != Earlier::None) user.ScriptAnswers({plat::IDYES});  // replace it
          frame->OnCommand(c.command);
        }
      }
      QCoreApplication::processEvents();
      std::vector<std::string> said;
      for (const auto& m : user.Messages())
        if ((m.style & plat::MB_ICONQUESTION) != plat::MB_ICONQUESTION) said.push_back(m.text);
      ASSERT_EQ(said.size(), 1u) << (said.empty() ? std::string("nothing said") : said[0] + "\n" + said[1]);
      EXPECT_NE(said[0].find(PathForText(copy)), std::string::npos) << said[0];
      EXPECT_NE(said[0].find(plat::LoadString(5872)), std::string::npos) << said[0];
      EXPECT_EQ(testing_support::FolderListing(dir.Path()), listing);
      if (earlier == Earlier::None) {
        EXPECT_FALSE(plat::PathExists(copy));
      } else {
        EXPECT_EQ(testing_support::ReadFileBytes(copy), earlierBytes);
      }
      EXPECT_EQ(window->GetPathName(), path);
      EXPECT_EQ(ReadDet(path), original);
      if (shown) {
        ASSERT_EQ(frame->FindWindowByPath(copy), shown);
        EXPECT_EQ(shown->GetLength(), 300);
        shown->SubWindow()->close();
        shell_test::FrameFixture::Pump();
      }
    }
  }
}

// A user who may not write a detection file (mode 0444, in a folder the user owns): Save as
// over it replaces it with the copy, which keeps that mode, and the window goes on with the
// copy read-only; Cut, the pastes and Open undo file then refuse it before anything
// changes.
TEST_F(BinaryWndTest, AReadOnlyFileTakesASaveAsAndRefusesTheEditsThatRebuildIt) {
  const Bytes original = Pattern(300);
  const std::string path = Det("mine.det", original);
  const std::string locked = Det("locked.det", Bytes(50, 1));
  Det("locked.und", Bytes(70, 2));
  ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
  CBinaryWnd* window = Open(path);
  ASSERT_NE(window, nullptr);
  window->SelectRange(10, 19);
  frame->OnCommand(CSoundWnd::kCmdCopy);
  const std::string refusal = plat::FormatText(plat::LoadString(5860).c_str(), locked.c_str());
  {
    testing_support::OtherUserScope other(dir.Path());
    if (!other.Active()) GTEST_SKIP() << other.Why();
    // The copy Save as makes once the name is chosen.
    EXPECT_TRUE(window->SaveAs(locked));
    EXPECT_TRUE(user.Messages().empty()) << user.Messages()[0].text;
    EXPECT_EQ(ReadDet(locked), original);
    EXPECT_EQ(testing_support::FileMode(locked), 0444u);
    EXPECT_EQ(window->GetPathName(), locked);
    EXPECT_TRUE(window->IsOpened());
    for (const unsigned command : {CSoundWnd::kCmdCut, CBinaryWnd::kCmdPasteInsert, CBinaryWnd::kCmdPasteOver,
                                   CSoundWnd::kCmdPasteFill, CBinaryWnd::kCmdOpenUndoFile}) {
      SCOPED_TRACE(command);
      user.Clear();
      window->SelectRange(100, 199);
      frame->OnCommand(command);
      ASSERT_EQ(user.Messages().size(), 1u);
      EXPECT_EQ(user.Messages()[0].text, refusal);
      EXPECT_EQ(ReadDet(locked), original);
      EXPECT_EQ(window->GetLength(), 300);
    }
  }
}

TEST_F(BinaryWndTest, UndoFileComesBackOnlyFromADetectionFile) {
  const Bytes original = Pattern(300);
  const std::string path = Det("und.det", original);
  CBinaryWnd* window = Open(path);
  ASSERT_NE(window, nullptr);
  // The soundfile's undo copy has the same name: it must not land on the detection file.
  Wav("und.und", 1);
  frame->OnCommand(CBinaryWnd::kCmdOpenUndoFile);
  EXPECT_TRUE(Shown(5086));
  EXPECT_EQ(ReadDet(path), original);
  user.ScriptAnswers({plat::IDYES});  // replace the existing undo file
  frame->OnCommand(CBinaryWnd::kCmdCreateUndoFile);
  window->SetActiveBit(1, true);
  ASSERT_TRUE(window->ModifyBits(3, 0, 299));
  EXPECT_NE(ReadDet(path), original);
  frame->OnCommand(CBinaryWnd::kCmdOpenUndoFile);
  EXPECT_EQ(ReadDet(path), original);
  EXPECT_EQ(window->CachedColumn(0), original[0]);
}

TEST_F(BinaryWndTest, GroupRecordKeepsBitsAndMasks) {
  CBinaryWnd* window = Open(Det("grp.det", Pattern(5000)));
  ASSERT_NE(window, nullptr);
  window->SetVisibleBits(0x83);  // bits 0, 1 and 7
  window->SetActiveBit(7, true);
  window->SetResolution(10);
  window->SetCursorPos(1234, true, true, false);
  GroupWindowRecord record;
  ASSERT_TRUE(window->SaveState(record));
  CSoundWndState state;
  ASSERT_TRUE(state.Decode(record.state));
  EXPECT_EQ(record.state.size(), CSoundWndState::kBinarySize);
  EXPECT_EQ(state.visibleBits, 3);
  EXPECT_EQ(state.visibleMask, 0x83);
  EXPECT_EQ(state.activeMask, 0x80);

  const std::string group = dir.File("bits.sqb");
  ASSERT_TRUE(frame->WriteGroupFile(group));
  window->close();
  shell_test::FrameFixture::Pump();
  ASSERT_TRUE(frame->ReadGroupFile(group));
  auto* restored = dynamic_cast<CBinaryWnd*>(frame->FindFirstBinaryWindow());
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->GetVisibleMask(), 0x83);
  EXPECT_EQ(restored->GetActiveMask(), 0x80);
  EXPECT_EQ(restored->GetResolution(), 10);
  EXPECT_EQ(restored->GetCursor(), 1234);

  // A count that disagrees with the mask, or no mask at all.
  struct Case {
    std::int16_t count, mask;
    std::uint16_t shown;
  };
  const Case cases[] = {{0, 6, 6}, {7, 6, 6}, {2, 0, 6}};
  for (const Case& c : cases) {
    restored->close();
    shell_test::FrameFixture::Pump();
    state.visibleBits = c.count;
    state.visibleMask = c.mask;
    state.activeMask = 0;
    GroupWindowRecord odd;
    odd.wave = false;
    odd.state = state.Encode();
    restored = dynamic_cast<CBinaryWnd*>(frame->OpenSoundWindow(state.path, true, &odd));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetVisibleMask(), c.shown) << c.count << "/" << c.mask;
    EXPECT_GE(restored->RowHeight(), 1);
  }
}

TEST_F(BinaryWndTest, OpensFromTheCommandLineFileOpenAndADrop) {
  const std::string path = Det("routes.det", Bytes(50, 0));
  shell_test::AnswerFileDialog(dir.Path(), "routes.det");
  frame->OnCommand(102);
  ASSERT_NE(frame->FindWindowByPath(path), nullptr);
  EXPECT_EQ(frame->FindWindowByPath(path)->GetKind(), 'B');
  frame->FindWindowByPath(path)->SubWindow()->close();
  shell_test::FrameFixture::Pump();
  frame->OnDropFiles({path});
  ASSERT_NE(frame->FindWindowByPath(path), nullptr);
  EXPECT_EQ(frame->BinaryWindowCount(), 1);

  CSoundWindowFactory programFactory;
  CSonrestApp app(programFactory, dir.File("appsettings"));
  ASSERT_TRUE(app.InitInstance({"sonrest", QString::fromStdString(path)}, false));
  ASSERT_NE(app.MainFrame(), nullptr);
  ISoundWindow* opened = app.MainFrame()->FindWindowByPath(path);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->GetKind(), 'B');
  app.ExitInstance();
  shell_test::FrameFixture::Pump();
}

TEST_F(BinaryWndTest, PlayCommandsGoToTheCompanionAndTheMultiplierFollows) {
  frame->Settings().syncSet = kSyncNoneBit;
  CWaveWnd* other = shell_test::OpenWaveWindow(*frame, Wav("other.wav", 1, 50000));
  CWaveWnd* companion = shell_test::OpenWaveWindow(*frame, Wav("take.wav", 1, 50000));
  ASSERT_NE(companion, nullptr);
  companion->SetCursorPos(20000, true, true, false);
  CBinaryWnd* window = Open(Det("take.det", Bytes(50000, 0)));
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(frame->ActiveSoundWindow(), window);
  EXPECT_TRUE(companion->IsDestination());
  frame->OnCommand(225);  // Select local block
  std::int64_t lo = 0;
  std::int64_t hi = 0;
  companion->GetSelection(lo, hi);
  EXPECT_GE(lo, 0);
  other->GetSelection(lo, hi);
  EXPECT_EQ(lo, -1);

  // Without multiplier synchronisation the field is empty and Up is the binary window's.
  CMainToolBar* bar = frame->ToolBar();
  ASSERT_NE(bar, nullptr);
  frame->ActivateWindow(companion);
  frame->ActivateWindow(window);
  EXPECT_TRUE(bar->FieldText(CMainToolBar::kMultiplierField).isEmpty());
  EXPECT_FALSE(window->OnKeyDownWnd(Qt::Key_Up, Qt::NoModifier));
  EXPECT_EQ(companion->GetMultiplier(), 1);

  frame->Settings().syncSet = static_cast<std::uint16_t>(g_syncTable[kSyncMultiplier].bit);
  frame->ActivateWindow(companion);
  frame->ActivateWindow(window);
  EXPECT_EQ(bar->FieldText(CMainToolBar::kMultiplierField).toStdString(), "1");
  bar->OnSpin(CMainToolBar::kMultiplierSpin, SB_LINEUP);
  EXPECT_EQ(companion->GetMultiplier(), 2);  // the last wave window opened
  EXPECT_EQ(bar->FieldText(CMainToolBar::kMultiplierField).toStdString(), "2");
  EXPECT_TRUE(window->OnKeyDownWnd(Qt::Key_Up, Qt::NoModifier));
  EXPECT_EQ(companion->GetMultiplier(), 4);
  // A value typed into the field and entered goes to the same window.
  auto* field = qobject_cast<QLineEdit*>(FindControl(bar, CMainToolBar::kMultiplierField));
  ASSERT_NE(field, nullptr);
  field->setText("16");
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(companion->GetMultiplier(), 16);
  EXPECT_EQ(bar->FieldText(CMainToolBar::kMultiplierField).toStdString(), "16");
}

TEST_F(BinaryWndTest, DeleteFromTheOpenDialogOfAnUnreadableWavAsksAndDeletes) {
  CFrameServices services(*frame);
  // Data of no known kind under a WAV name: asked about and deleted as any other file.
  const std::string junk = dir.File("junk.wav");
  testing_support::WriteFileBytes(junk, {1, 2, 3, 4});
  shell_test::WhenModalShows([](QWidget* dialog) { return QMetaObject::invokeMethod(dialog, "accept"); });
  services.DeleteSoundfile(junk, false);
  EXPECT_FALSE(FileExists(junk));
  EXPECT_FALSE(Shown(5086));
  EXPECT_TRUE(frame->CollectSoundWindows().empty());
  // A detection file under a WAV name goes through its binary window's Delete.
  const std::string det = Det("det.wav", Bytes(10, 2));
  shell_test::WhenModalShows([](QWidget* dialog) { return QMetaObject::invokeMethod(dialog, "accept"); });
  services.DeleteSoundfile(det, false);
  EXPECT_FALSE(FileExists(det));
  shell_test::FrameFixture::Pump();
  EXPECT_TRUE(frame->CollectSoundWindows().empty());
}

TEST_F(BinaryWndTest, AFailedDeleteIsReportedAndTheWindowStays) {
  const std::string det = Det("held.det", Bytes(100, 2));
  CBinaryWnd* window = Open(det);
  ASSERT_NE(window, nullptr);
  // A folder with content takes the file's place: it cannot be deleted, even by root.
  std::filesystem::remove(det);
  std::filesystem::create_directory(det);
  testing_support::WriteFileBytes(det + "/keep", {1});
  shell_test::WhenModalShows([](QWidget* dialog) { return QMetaObject::invokeMethod(dialog, "accept"); });
  frame->OnCommand(140);
  shell_test::FrameFixture::Pump();
  bool reported = false;
  for (const auto& m : user.Messages())
    reported = reported || m.text == plat::FormatText(plat::LoadString(5580).c_str(), det.c_str());
  EXPECT_TRUE(reported);
  EXPECT_EQ(frame->CollectSoundWindows().size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(det + "/keep"));
}

TEST_F(BinaryWndTest, VisibleBitsDialogRefusesNoBitsAndGroupCommandsCloseFindBits) {
  std::uint16_t mask = 6;
  CVisibleBitsDlg dialog(mask, frame.get());
  dialog.OnInitDialog();
  for (unsigned id : {101u, 102u, 103u}) qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id))->setChecked(false);
  dialog.OnOK();
  EXPECT_EQ(mask, 6);  // refused: the dialog stays
  qobject_cast<QAbstractButton*>(dialog.GetDlgItem(108))->setChecked(true);
  dialog.OnOK();
  EXPECT_EQ(mask, 0x80);

  CBinaryWnd* window = Open(Det("grpnew.det", Bytes(100, 0)));
  ASSERT_NE(window, nullptr);
  frame->OnCommand(CBinaryWnd::kCmdFindBits);
  ASSERT_NE(CFindBitsDlg::Instance(), nullptr);
  user.ScriptAnswers({plat::IDNO});  // do not save the current group
  frame->OnGroupNew();
  EXPECT_EQ(CFindBitsDlg::Instance(), nullptr);
}

}  // namespace
