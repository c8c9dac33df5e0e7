// Deleting soundfiles of a soundtree (the wave window's Delete) and the Soundtree dialog,
// through the frame's dispatch on generated files with real windows.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/EventPoster.h"
#include "platform/FakeAudioSystem.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "shell/dialogs/DeleteTreeFileDlg.h"
#include "shell/frame/FrameServices.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/dialogs/SoundInfoDlg.h"
#include "shell/dialogs/SoundTreeDlg.h"
#include "shell/dialogs/SoundTreeLineDelegate.h"
#include "shell/frame/SoundWindowFactory.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/DerivedFiles.h"
#include "storage/DetFile.h"
#include "storage/FileServices.h"
#include "storage/SoundInfo.h"
#include "storage/SoundTree.h"
#include "tests/shell/FakeSoundWindow.h"
#include "tests/storage/SoundTreeFixtures.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/DeleteFileDlg.h"
#include "ui/FileDialog.h"
#include "ui/SkinDialog.h"

namespace {

namespace fs = std::filesystem;
using shell_test::AnswerFileDialog;
using shell_test::WhenModalShows;
using shell_test::WhenNestedModalShows;

// Runs the device's notifications in the Qt loop, where playback waits for them.
class QueuedPoster : public plat::IEventPoster {
 public:
  void Post(std::function<void()> call) override {
    QMetaObject::invokeMethod(&context_, std::move(call), Qt::QueuedConnection);
  }

 private:
  QObject context_;
};

// Rejects a modal dialog that no part of the test answers within a few seconds, and records
// it, so that a dialog shown where none belongs fails the test instead of hanging it.
class StrayDialogGuard {
 public:
  StrayDialogGuard() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal != seen_) {
        seen_ = modal;
        ticks_ = 0;
        return;
      }
      if (modal && ++ticks_ > 100) {
        stray.push_back(modal->windowTitle().toStdString());
        QMetaObject::invokeMethod(modal, "reject");
      }
    });
    timer_.start(30);
  }
  std::vector<std::string> stray;

 private:
  QTimer timer_;
  QPointer<QWidget> seen_;
  int ticks_ = 0;
};

bool Exists(const std::string& path) {
  return fs::exists(path);
}

class SoundTreeCommandTest : public ::testing::Test {
 protected:
  SoundTreeCommandTest() {
    ui_test::EnsureApp();
    fake.SetAutoAdvance(true);
    plat::InstallAudioSystem(&fake);
    frame = std::make_unique<CMainMDIFrame>(factory, dir.File("settings"));
    frame->Initialize();
    frame->resize(1000, 700);
    services = std::make_unique<CFrameServices>(*frame);
    g_bDeleteSeveral = 0;
    g_bDeleteYesToAll = 0;
    guard = std::make_unique<StrayDialogGuard>();
  }
  ~SoundTreeCommandTest() override {
    guard.reset();
    services.reset();
    frame.reset();
    shell_test::FrameFixture::Pump();
    plat::InstallAudioSystem(nullptr);
  }

  std::string Node(int n) const { return dir.File("SONG__" + soundtree_test::TreeFolder::Digits(n) + ".WAV"); }
  std::string Inf(int n) const { return dir.File("SONG__" + soundtree_test::TreeFolder::Digits(n) + ".INF"); }
  std::string Det(int n) const { return dir.File("SONG__" + soundtree_test::TreeFolder::Digits(n) + ".DET"); }
  std::string Sfm() const { return dir.File("SONG__.SFM"); }

  // A soundtree SONG__: the root and, for each entry of parents, node i + 1 under that
  // parent; every derived node has a detection file.
  void MakeTree(const std::vector<int>& parents) {
    soundtree_test::MakeWave(Node(0));
    CSoundInfo info;
    info.rootFlag = 1;
    info.UpdateFromWave(Node(0));
    ASSERT_TRUE(info.Save(Inf(0)));
    CSoundTree tree;
    ASSERT_EQ(tree.Open(Node(0)), 0);
    for (std::size_t i = 0; i < parents.size(); ++i) {
      const int node = static_cast<int>(i) + 1;
      soundtree_test::MakeWave(Node(node));
      CDetFile det;
      ASSERT_TRUE(det.Open(Det(node), OF_CREATE | OF_READWRITE));
      const std::uint8_t zeros[4] = {};
      ASSERT_EQ(det.Write(zeros, 4), 4);
      det.Close();
      ASSERT_TRUE(RegisterDerivedFile(Node(parents[i]), Node(node), 5, nullptr, true, &tree));
    }
  }
  static bool NodeUsed(const std::string& anyNode, int node) {
    CSoundTree tree;
    return tree.Open(anyNode) == 0 && tree.IsUsed(node);
  }
  static int NodeMark(const std::string& anyNode, int node) {
    CSoundTree tree;
    return tree.Open(anyNode) == 0 ? tree.Record().nodes[static_cast<std::size_t>(node)].mark : -1;
  }

  CWaveWnd* Open(const std::string& path) {
    CWaveWnd* wave = shell_test::OpenWaveWindow(*frame, path);
    if (wave) frame->ActivateWindow(wave);
    return wave;
  }
  void AcceptDeleteQuestion() {
    WhenModalShows([](QWidget* modal) {
      auto* question = qobject_cast<CDeleteFileDlg*>(modal);
      if (!question) return false;
      question->OnCommand(IDOK);
      return true;
    });
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& m : user.Messages()) texts.push_back(m.text);
    return texts;
  }
  std::vector<std::string> SfmFiles() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".SFM" || ext == ".sfm") found.push_back(entry.path().filename().string());
    }
    return found;
  }
  // Runs F9 with the Open dialog answered by name (empty: no Open dialog is expected) and the
  // Soundtree dialog handed to act.
  void RunSoundTreeCommand(const std::string& name, const std::function<void(CSoundTreeDlg&)>& act) {
    if (!name.empty()) {
      // The Open dialog of soundtree files, without Delete, under its help context.
      WhenModalShows([this, name](QWidget* modal) {
        auto* dialog = qobject_cast<CFileDialog*>(modal);
        auto* field = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!field) return false;
        fileDialogTitle = dialog->windowTitle().toStdString();
        fileDialogFilter = dialog->selectedNameFilter().toStdString();
        fileDialogDelete = dialog->ExtraButton(kFileDeleteButtonId) && dialog->ExtraButton(kFileDeleteButtonId)->isVisible();
        fileDialogHelp = g_helpContextId;
        dialog->setDirectory(QString::fromStdString(dir.Path()));
        field->setText(QString::fromStdString(name));
        QMetaObject::invokeMethod(dialog, "accept");
        return true;
      });
    }
    bool shown = false;
    WhenModalShows([&shown, act](QWidget* modal) {
      auto* dialog = qobject_cast<CSoundTreeDlg*>(modal);
      if (!dialog) return false;
      shown = true;
      // Run outside the timer's call, so that the dialogs it opens get their own turns.
      QTimer::singleShot(0, dialog, [dialog, act] {
        act(*dialog);
        if (dialog->isVisible()) dialog->OnCommand(IDOK);
      });
      return true;
    });
    frame->OnCommand(40011);
    EXPECT_TRUE(shown);
  }
  static int LineOfNode(const CSoundTreeDlg& dialog, int node) {
    const auto& nodes = dialog.NodeOfLine();
    for (std::size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i] == node) return static_cast<int>(i);
    return -1;
  }
  static void Select(CSoundTreeDlg& dialog, int node) {
    dialog.List()->setCurrentRow(LineOfNode(dialog, node));
  }
  // Presses a button of the dialog whose first nested dialog is answered by answer.
  static void PressWithNested(CSoundTreeDlg& dialog, unsigned button, const std::function<bool(QWidget*)>& answer) {
    WhenNestedModalShows(answer);
    dialog.OnCommand(button);
  }

  std::string fileDialogTitle;
  std::string fileDialogFilter;
  bool fileDialogDelete = true;
  int fileDialogHelp = 0;

  testing_support::TempDir dir;
  plat::RecordingUserServices user;
  QueuedPoster poster;
  plat::FakeAudioSystem fake{poster};
  CSoundWindowFactory factory;
  std::unique_ptr<CMainMDIFrame> frame;
  std::unique_ptr<CFrameServices> services;
  std::unique_ptr<StrayDialogGuard> guard;
};

TEST_F(SoundTreeCommandTest, DeleteOfADerivedNodeTakesItsDetectionFileInfoFileAndNode) {
  MakeTree({0, 0});
  ASSERT_NE(frame->OpenSoundWindow(Det(2), true), nullptr);
  CWaveWnd* wave = Open(Node(2));
  ASSERT_NE(wave, nullptr);
  AcceptDeleteQuestion();
  frame->OnCommand(140);
  shell_test::FrameFixture::Pump();
  EXPECT_FALSE(Exists(Node(2)));
  EXPECT_FALSE(Exists(Det(2)));
  EXPECT_FALSE(Exists(Inf(2)));
  EXPECT_FALSE(NodeUsed(Node(0), 2));
  EXPECT_TRUE(frame->CollectSoundWindows().empty());  // the detection file's window closed too
  // The rest of the tree is untouched, and a derived file asks no root question.
  EXPECT_TRUE(Exists(Node(1)) && Exists(Det(1)) && Exists(Inf(1)) && NodeUsed(Node(0), 1));
  EXPECT_TRUE(Texts().empty());
  EXPECT_TRUE(guard->stray.empty());
}

TEST_F(SoundTreeCommandTest, TheRootIsAskedAboutFirstAndNoKeepsEverything) {
  MakeTree({0});
  ASSERT_NE(Open(Node(0)), nullptr);
  user.ScriptAnswers({plat::IDNO});
  frame->OnCommand(140);
  ASSERT_EQ(Texts(), std::vector<std::string>{plat::LoadString(5156)});
  EXPECT_EQ(user.Messages()[0].style & plat::MB_DEFBUTTON2, plat::MB_DEFBUTTON2);
  EXPECT_TRUE(Exists(Node(0)) && Exists(Inf(0)) && Exists(Sfm()) && NodeUsed(Node(0), 0));
  EXPECT_EQ(frame->CollectSoundWindows().size(), 1u);
  EXPECT_TRUE(guard->stray.empty());  // no delete question after No
}

TEST_F(SoundTreeCommandTest, AStrayInfoFileMakesNoSoundtree) {
  // An info file beside a file of no tree, and beside one named like a node of a tree whose
  // tree file is not there.
  for (const char* name : {"take.wav", "DRUMS_03.WAV"}) {
    const std::string path = dir.File(name);
    soundtree_test::MakeWave(path);
    CSoundInfo info;
    info.UpdateFromWave(path);
    std::string infoPath;
    ASSERT_TRUE(GetInfoFileName(path, infoPath));
    ASSERT_TRUE(info.Save(infoPath));
    ASSERT_NE(Open(path), nullptr) << name;
    AcceptDeleteQuestion();
    frame->OnCommand(140);
    shell_test::FrameFixture::Pump();
    EXPECT_FALSE(Exists(path)) << name;
    EXPECT_TRUE(SfmFiles().empty()) << name;
  }
}

TEST_F(SoundTreeCommandTest, AFailedDeleteIsReportedAndChangesNothingElse) {
  MakeTree({0});
  ASSERT_NE(Open(Node(1)), nullptr);
  // A folder with content takes the soundfile's place: it cannot be deleted, even by root.
  fs::remove(Node(1));
  fs::create_directory(Node(1));
  testing_support::WriteFileBytes(Node(1) + "/keep", {1});
  AcceptDeleteQuestion();
  frame->OnCommand(140);
  shell_test::FrameFixture::Pump();
  const std::string failed = plat::FormatText(plat::LoadString(5580).c_str(), Node(1).c_str());
  const std::vector<std::string> texts = Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), failed), texts.end());
  EXPECT_EQ(frame->CollectSoundWindows().size(), 1u);
  EXPECT_TRUE(Exists(Det(1)) && Exists(Inf(1)) && NodeUsed(Node(0), 1));
}

TEST_F(SoundTreeCommandTest, F9ShowsTheTreeAndEveryButtonWorksOnTheSelectedLine) {
  MakeTree({0, 1, 0});
  int infoShown = 0;
  RunSoundTreeCommand("SONG__.SFM", [&](CSoundTreeDlg& dialog) {
    ASSERT_EQ(dialog.NodeOfLine(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_NE(dialog.LineText(2).find("SONG__02"), std::string::npos);
    // Without a selected line the buttons do nothing.
    for (unsigned button : {CSoundTreeDlg::kMarkId, CSoundTreeDlg::kDeleteId, CSoundTreeDlg::kOpenId})
      dialog.OnCommand(button);
    EXPECT_EQ(NodeMark(Node(0), 0), 0);
    EXPECT_TRUE(frame->CollectSoundWindows().empty());
    // Mark cycles the node's mark and the line shows it.
    Select(dialog, 1);
    dialog.OnCommand(CSoundTreeDlg::kMarkId);
    EXPECT_EQ(NodeMark(Node(0), 1), 1);
    EXPECT_NE(dialog.LineText(LineOfNode(dialog, 1)).find("\x84\x85"), std::string::npos);
    // Open shows the file in a window; its line gets the open-file sign.
    dialog.OnCommand(CSoundTreeDlg::kOpenId);
    EXPECT_NE(frame->FindWindowByPath(Node(1)), nullptr);
    EXPECT_EQ(dialog.LineText(LineOfNode(dialog, 1))[0], CSoundTreeLineDelegate::kOpenFile);
    EXPECT_EQ(dialog.LineText(LineOfNode(dialog, 3))[0], ' ');
    // Play plays the whole file.
    Select(dialog, 3);
    dialog.OnCommand(CSoundTreeDlg::kPlayId);
    std::size_t played = 0;
    for (const auto& buffer : fake.Played()) played += buffer.data.size();
    EXPECT_EQ(played, 8u);  // four 16-bit frames
    // Info shows the node's record; the notes changed there are kept on OK only.
    for (const bool ok : {true, false}) {
      PressWithNested(dialog, CSoundTreeDlg::kInfoId, [&, ok](QWidget* modal) {
        auto* info = dynamic_cast<CSoundInfoDlg*>(modal);
        if (!info) return false;
        ++infoShown;
        info->SetItemText(107, ok ? "kept note" : "dropped note");
        info->OnCommand(ok ? CSoundInfoDlg::kOkId : IDCANCEL);
        return true;
      });
    }
    CSoundInfo saved;
    ASSERT_TRUE(saved.Load(Inf(3)));
    EXPECT_EQ(saved.comments, "kept note");
    // Delete: the file dialog's question, then the question of the file; the node goes.
    user.ScriptAnswers({plat::IDYES});
    PressWithNested(dialog, CSoundTreeDlg::kDeleteId, [](QWidget* modal) {
      auto* first = qobject_cast<CDeleteTreeFileDlg*>(modal);
      if (!first) return false;
      first->OnCommand(IDOK);
      return true;
    });
    EXPECT_FALSE(Exists(Node(3)) || Exists(Det(3)) || Exists(Inf(3)));
    EXPECT_EQ(dialog.NodeOfLine(), (std::vector<int>{0, 1, 2}));
    // A file deleted behind the dialog's back: Play and Open say so.
    fs::remove(Node(2));
    Select(dialog, 2);
    user.Clear();
    dialog.OnCommand(CSoundTreeDlg::kPlayId);
    dialog.OnCommand(CSoundTreeDlg::kOpenId);
    EXPECT_EQ(Texts(), (std::vector<std::string>{plat::LoadString(5094), plat::LoadString(5094)}));
    // Delete of a node whose soundfile is gone asks nothing more and keeps the node.
    PressWithNested(dialog, CSoundTreeDlg::kDeleteId, [](QWidget* modal) {
      auto* first = qobject_cast<CDeleteTreeFileDlg*>(modal);
      if (!first) return false;
      first->OnCommand(IDOK);
      return true;
    });
    EXPECT_EQ(Texts().size(), 2u);
    EXPECT_TRUE(NodeUsed(Node(0), 2));
    // The root line of a tree with more lines is refused.
    Select(dialog, 0);
    dialog.OnCommand(CSoundTreeDlg::kDeleteId);
    ASSERT_FALSE(Texts().empty());
    EXPECT_EQ(Texts().back(), plat::LoadString(5005));
  });
  EXPECT_EQ(fileDialogTitle, "Open soundtree");
  EXPECT_EQ(fileDialogFilter, kSoundTreeFilter.description);
  EXPECT_FALSE(fileDialogDelete);
  EXPECT_EQ(fileDialogHelp, 20115);
  EXPECT_EQ(infoShown, 2);
  EXPECT_FALSE(frame->ReopensSoundTree());  // Close does not ask to reopen
  EXPECT_TRUE(Exists(Node(0)) && Exists(Sfm()));
  EXPECT_TRUE(guard->stray.empty());
}

// The soundtree dialog and every form it opens (Info on a root and on a derived node, the
// first question of Delete) show all their controls and their whole title.
TEST_F(SoundTreeCommandTest, EveryFormOfTheSoundtreeShowsAllOfItself) {
  MakeTree({0});
  std::vector<std::string> checked;
  const auto check = [&checked](QWidget* form) {
    checked.push_back(form->windowTitle().toStdString());
    EXPECT_EQ(ui_test::ControlsCutByTheEdge(form), std::vector<std::string>()) << checked.back();
    EXPECT_TRUE(ui_test::TitleFits(form)) << checked.back();
  };
  RunSoundTreeCommand("SONG__.SFM", [&](CSoundTreeDlg& dialog) {
    check(&dialog);
    for (int node : {0, 1}) {
      Select(dialog, node);
      PressWithNested(dialog, CSoundTreeDlg::kInfoId, [&](QWidget* modal) {
        auto* info = dynamic_cast<CSoundInfoDlg*>(modal);
        if (!info) return false;
        check(info);
        info->OnCommand(IDCANCEL);
        return true;
      });
    }
    PressWithNested(dialog, CSoundTreeDlg::kDeleteId, [&](QWidget* modal) {
      auto* first = qobject_cast<CDeleteTreeFileDlg*>(modal);
      if (!first) return false;
      check(first);
      first->OnCommand(IDCANCEL);
      return true;
    });
  });
  EXPECT_EQ(checked.size(), 4u);
  EXPECT_TRUE(Exists(Node(1)));
}

TEST_F(SoundTreeCommandTest, TheTitleBarCloseShowsTheSameTreeAtTheNextF9WithoutAsking) {
  MakeTree({0});
  RunSoundTreeCommand("SONG__.SFM", [](CSoundTreeDlg& dialog) { dialog.close(); });
  EXPECT_TRUE(frame->ReopensSoundTree());
  int lines = 0;
  RunSoundTreeCommand("", [&lines](CSoundTreeDlg& dialog) { lines = static_cast<int>(dialog.NodeOfLine().size()); });
  EXPECT_EQ(lines, 2);
  EXPECT_FALSE(frame->ReopensSoundTree());
  EXPECT_TRUE(guard->stray.empty());  // no file dialog the second time
}

TEST_F(SoundTreeCommandTest, DeletingTheLastRootLineEndsTheDialogAndTheTree) {
  struct Case {
    int answer;
    bool waveKept;
  };
  // No keeps the soundfile, but the tree file still goes.
  for (const Case c : {Case{plat::IDYES, false}, Case{plat::IDNO, true}}) {
    MakeTree({});
    ASSERT_NE(Open(Node(0)), nullptr);
    bool ended = false;
    RunSoundTreeCommand("SONG__.SFM", [&](CSoundTreeDlg& dialog) {
      Select(dialog, 0);
      user.ScriptAnswers({c.answer});
      PressWithNested(dialog, CSoundTreeDlg::kDeleteId, [](QWidget* modal) {
        auto* first = qobject_cast<CDeleteTreeFileDlg*>(modal);
        if (!first) return false;
        first->OnCommand(IDOK);
        return true;
      });
      ended = !dialog.isVisible();
    });
    shell_test::FrameFixture::Pump();
    EXPECT_TRUE(ended) << c.answer;
    EXPECT_EQ(Exists(Node(0)), c.waveKept) << c.answer;
    EXPECT_FALSE(Exists(Sfm())) << c.answer;
    EXPECT_EQ(frame->CollectSoundWindows().size(), c.waveKept ? 1u : 0u) << c.answer;
    for (ISoundWindow* window : frame->CollectSoundWindows()) window->SubWindow()->close();
    shell_test::FrameFixture::Pump();
  }
  EXPECT_TRUE(guard->stray.empty());
}

TEST_F(SoundTreeCommandTest, AFailedDeleteInTheDialogKeepsTheNode) {
  MakeTree({0});
  RunSoundTreeCommand("SONG__.SFM", [&](CSoundTreeDlg& dialog) {
    fs::remove(Node(1));
    fs::create_directory(Node(1));
    testing_support::WriteFileBytes(Node(1) + "/keep", {1});
    Select(dialog, 1);
    user.ScriptAnswers({plat::IDYES});
    PressWithNested(dialog, CSoundTreeDlg::kDeleteId, [](QWidget* modal) {
      auto* first = qobject_cast<CDeleteTreeFileDlg*>(modal);
      if (!first) return false;
      first->OnCommand(IDOK);
      return true;
    });
    ASSERT_FALSE(Texts().empty());
    EXPECT_EQ(Texts().back(), plat::FormatText(plat::LoadString(5580).c_str(), Node(1).c_str()));
    EXPECT_TRUE(Exists(Det(1)) && Exists(Inf(1)) && NodeUsed(Node(0), 1));
  });
}

TEST_F(SoundTreeCommandTest, ATreeFileNotNamedByItsOwnStemIsRefused) {
  MakeTree({});
  const std::string stray = dir.File("SONGBOOK.SFM");
  fs::copy_file(Sfm(), stray);
  AnswerFileDialog(dir.Path(), "SONGBOOK.SFM");
  frame->OnCommand(40011);
  EXPECT_EQ(Texts(), std::vector<std::string>{plat::FormatText(plat::LoadString(5165).c_str(), stray.c_str())});
  std::vector<std::string> sfm = SfmFiles();
  std::sort(sfm.begin(), sfm.end());
  EXPECT_EQ(sfm, (std::vector<std::string>{"SONGBOOK.SFM", "SONG__.SFM"}));
  EXPECT_TRUE(guard->stray.empty());
}

}  // namespace
