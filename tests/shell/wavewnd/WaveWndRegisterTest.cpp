// Soundtree registration from the wave window on real files through the frame's dispatch:
// the tree file names, the tree name dialog, Register (40031) with Rename and with Copy,
// an existing tree, a rename or copy that fails, and File info (130) with Register.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "shell/common/CommandIds.h"
#include "shell/wavewnd/FileInfoDlg.h"
#include "shell/frame/FrameServices.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/dialogs/SoundInfoDlg.h"
#include "shell/frame/SoundWindowFactory.h"
#include "shell/wavewnd/TreeNameDlg.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/FileServices.h"
#include "storage/SoundInfo.h"
#include "storage/SoundTree.h"
#include "tests/shell/FakeSoundWindow.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/FileDialog.h"

namespace {

constexpr unsigned kRegister = 40031, kFileInfo = 130;
constexpr int kRename = 1, kCopy = 2;

// Presses button id on the next modal skin dialog (of the given type when one is named).
template <typename Dialog = CSkinDialog>
void Press(unsigned id) {
  shell_test::WhenModalShows([id](QWidget* modal) {
    auto* dialog = dynamic_cast<Dialog*>(modal);
    if (!dialog) return false;
    dialog->OnCommand(id);
    return true;
  });
}

class RegisterTest : public ::testing::Test {
 protected:
  RegisterTest() {
    ui_test::EnsureApp();
    frame = std::make_unique<CMainMDIFrame>(factory, dir.File("settings"));
    frame->Initialize();
    frame->resize(1000, 600);
  }
  ~RegisterTest() override { frame.reset(); }

  std::string Write(const std::string& name, int frames = 100) {
    const std::string path = dir.File(name);
    testing_support::WriteFileBytes(
        path, testing_support::WavBuilder().Format(1, 16, 22050).Data(testing_support::Bytes(frames * 2, 1)).Build());
    return path;
  }
  CWaveWnd* Open(const std::string& path) {
    CWaveWnd* wave = shell_test::OpenWaveWindow(*frame, path);
    if (wave) frame->ActivateWindow(wave);
    return wave;
  }
  std::vector<unsigned> MessageIds() const {
    std::vector<unsigned> ids;
    for (const auto& m : user.Messages())
      for (unsigned id : {5027u, 5153u, 5155u, 5275u, 5335u, 5861u, 5866u}) {
        // Up to 20 characters of the text, and none from its first argument on.
        const std::string text = plat::LoadString(id);
        if (m.text.rfind(text.substr(0, std::min<std::size_t>(20, text.find('%'))), 0) == 0)
          ids.push_back(id);
      }
    return ids;
  }

  testing_support::TempDir dir;
  plat::RecordingUserServices user;
  CSoundWindowFactory factory;
  std::unique_ptr<CMainMDIFrame> frame;
};

TEST_F(RegisterTest, RootNamesKeepTheTreeStemAndNameTheTreesRoot) {
  const std::pair<const char*, const char*> cases[] = {
      {"KLAVIERSONATE.WAV", "KLAVIE00.WAV"},
      {"AB.WAV", "AB____00.WAV"},
      {"A.B.WAV", "A_____00.WAV"},
      {"take.wav", "take__00.WAV"},
  };
  for (const auto& [file, root] : cases) {
    SCOPED_TRACE(file);
    CWaveWnd* wave = Open(Write(file));
    ASSERT_NE(wave, nullptr);
    const std::string name = wave->MakeTreeFileName(true);
    EXPECT_EQ(name, dir.File(root));
    // Without a tree there is no next node to name.
    EXPECT_EQ(wave->MakeTreeFileName(false), "");
    // The root's name gives the same tree as the file it came from, whose node 0 it is;
    // the next-node name is that tree's first free node.
    EXPECT_EQ(GetSoundTreeFileName(name), GetSoundTreeFileName(dir.File(file)));
    CSoundTree tree;
    ASSERT_EQ(tree.Open(name), 0);
    EXPECT_EQ(tree.GetNodeFileName(0), name);
    const std::string next = wave->MakeTreeFileName(false);
    EXPECT_EQ(next, tree.GetNodeFileName(1));
    EXPECT_EQ(GetNodeNumber(next), 1);
    tree.Close();
    wave->SubWindow()->close();
  }
}

TEST_F(RegisterTest, TreeNameDialogRefusesNamesThatLeaveTheTree) {
  // Typed into the dialog's edit (UTF-8 here); 0: OK accepts the name as the file system
  // stores it.
  const std::pair<const char*, unsigned> cases[] = {
      {"RESULT", 5335},
      {"result", 0},
      {"SEVENCH", 5153},
      {"", 0},
      {"a/b", 5335},
      {"a\\b", 5335},
      {"a.b", 5335},
      {"a\tb", 5335},
      {"\x7F", 5335},
      {"\xC3\x84pfel", 0},      // six bytes
      {"\xC3\x84pfels", 5153},  // six characters, seven bytes
  };
  for (const auto& [typed, refusal] : cases) {
    SCOPED_TRACE(typed);
    user.Clear();
    CTreeNameDlg dialog("AB____", frame.get());
    auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(CTreeNameDlg::kEditId));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("AB____"));
    edit->setText(QString::fromUtf8(typed));
    dialog.OnCommand(plat::IDOK);
    if (refusal) {
      ASSERT_EQ(user.Messages().size(), 1u);
      EXPECT_EQ(user.Messages()[0].text, plat::LoadString(refusal));
      EXPECT_EQ(dialog.Name(), "AB____");
    } else {
      EXPECT_TRUE(user.Messages().empty());
      EXPECT_EQ(dialog.Name(), typed);
    }
  }
  // A proposal cut inside a character shows the whole characters before it.
  CTreeNameDlg cut("KLAV\xC3\x84\xC3", frame.get());
  EXPECT_EQ(qobject_cast<QLineEdit*>(cut.GetDlgItem(CTreeNameDlg::kEditId))->text(),
            QString::fromUtf8("KLAV\xC3\x84"));
}

TEST_F(RegisterTest, RegisterWithRenameMakesTheFileTheRootOfANewTree) {
  const std::string path = Write("KLAVIERSONATE.WAV");
  CWaveWnd* wave = Open(path);
  ASSERT_NE(wave, nullptr);
  EXPECT_TRUE(frame->IsCommandEnabled(kRegister));
  user.ScriptAnswers({plat::IDNO});  // keep the proposed name
  Press(kRename);
  Press(plat::IDCANCEL);  // the info record's dialog
  frame->OnCommand(kRegister);
  // Once registered, Register is greyed.
  EXPECT_FALSE(frame->IsCommandEnabled(kRegister));
  const std::string root = dir.File("KLAVIE00.WAV");
  EXPECT_FALSE(FileExists(path));
  EXPECT_TRUE(FileExists(root));
  EXPECT_TRUE(FileExists(dir.File("KLAVIE.SFM")));
  CSoundInfo info;
  ASSERT_TRUE(info.Load(dir.File("KLAVIE00.INF")));
  EXPECT_EQ(info.rootFlag, 1);
  EXPECT_EQ(wave->GetPathName(), root);
  EXPECT_TRUE(wave->IsRegistered());
  EXPECT_EQ(MessageIds(), std::vector<unsigned>({5155}));
  // The proposal names the whole new path and defaults to No.
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, plat::FormatText(plat::LoadString(5155).c_str(), root.c_str()));
  EXPECT_EQ(user.Messages()[0].style, plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION | plat::MB_DEFBUTTON2);
}

// A new tree's .SFM is written beside its name and renamed over it: a link to nothing
// standing under that name is replaced by the tree file, and nothing is made at its end.
TEST_F(RegisterTest, ANewTreeReplacesALinkToNothingUnderItsNameAndWritesNothingAtItsEnd) {
  const std::string path = Write("KLAVIERSONATE.WAV");
  const std::string target = dir.File("elsewhere.SFM");
  const std::string sfm = dir.File("KLAVIE.SFM");
  std::filesystem::create_symlink(target, sfm);
  CWaveWnd* wave = Open(path);
  ASSERT_NE(wave, nullptr);
  user.ScriptAnswers({plat::IDNO});  // keep the proposed name
  Press(kRename);
  Press(plat::IDCANCEL);  // the info record's dialog
  frame->OnCommand(kRegister);
  EXPECT_TRUE(wave->IsRegistered());
  EXPECT_EQ(MessageIds(), std::vector<unsigned>({5155}));
  EXPECT_FALSE(std::filesystem::is_symlink(std::filesystem::symlink_status(sfm)));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(target)));
  CSoundTree tree;
  ASSERT_EQ(tree.Open(dir.File("KLAVIE00.WAV")), 0);
  EXPECT_EQ(tree.GetNodeFileName(0), dir.File("KLAVIE00.WAV"));
  for (const std::string& name : testing_support::FolderListing(dir.Path()))
    EXPECT_NE(name.rfind("~sonrest", 0), 0u) << name << ": a file beside the tree's name was left";
}

TEST_F(RegisterTest, RegisterWithCopyAndAChosenNameKeepsTheOriginal) {
  const std::string path = Write("take.wav");
  CWaveWnd* wave = Open(path);
  ASSERT_NE(wave, nullptr);
  user.ScriptAnswers({plat::IDYES});  // change the name
  shell_test::WhenModalShows([](QWidget* modal) {
    auto* dialog = dynamic_cast<CTreeNameDlg*>(modal);
    if (!dialog) return false;
    dialog->SetItemText(CTreeNameDlg::kEditId, "RESULT");
    dialog->OnCommand(plat::IDOK);  // refused, stays open
    dialog->SetItemText(CTreeNameDlg::kEditId, "song");
    dialog->OnCommand(plat::IDOK);
    return true;
  });
  Press(kCopy);
  Press(plat::IDCANCEL);
  frame->OnCommand(kRegister);
  EXPECT_TRUE(FileExists(path));
  EXPECT_FALSE(HasInfoFile(path));
  EXPECT_TRUE(FileExists(dir.File("song__00.WAV")));
  EXPECT_TRUE(HasInfoFile(dir.File("song__00.WAV")));
  EXPECT_TRUE(FileExists(GetSoundTreePath(dir.File("song__00.WAV"))));
  EXPECT_EQ(wave->GetPathName(), dir.File("song__00.WAV"));
  EXPECT_TRUE(wave->IsRegistered());
  EXPECT_EQ(MessageIds(), std::vector<unsigned>({5155, 5335}));
}

// The copy registration makes, its info file and the soundtree file are made as other
// programs make files: 0666 less the umask; the original keeps its own permissions.
TEST_F(RegisterTest, RegisterWithCopyGivesTheNewFilesTheUsualMode) {
  const testing_support::UmaskScope mask(027);
  const std::string path = Write("take.wav");
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  CWaveWnd* wave = Open(path);
  ASSERT_NE(wave, nullptr);
  user.ScriptAnswers({plat::IDNO});  // keep the proposed name
  Press(kCopy);
  Press(plat::IDCANCEL);  // the info record's dialog
  frame->OnCommand(kRegister);
  const std::string root = dir.File("take__00.WAV");
  ASSERT_EQ(wave->GetPathName(), root);
  for (const std::string& made : {root, dir.File("take__00.INF"), GetSoundTreePath(root)})
    EXPECT_EQ(testing_support::FileMode(made), 0640u) << made;
  EXPECT_EQ(testing_support::FileMode(path), 0600u);
}

TEST_F(RegisterTest, RegistrationThatCannotCompleteLeavesEveryFileAsItWas) {
  enum Way { kNone, kRenameIt, kCopyIt };
  struct Case {
    const char* what;
    const char* file;
    const char* root;
    const char* inTheWay;  // "tree": the root's SFM exists; "file": a file of the root's name;
                           // "folder": a folder of the root's name
    Way way;
    int answers[2];  // 0: none
    std::vector<unsigned> messages;
  };
  const Case cases[] = {
      {"a tree of that name exists", "KLAVIERSONATE.WAV", "KLAVIE00.WAV", "tree", kNone, {plat::IDNO, 0},
       {5155, 5275}},
      {"Copy over an existing file, No", "CD.WAV", "CD____00.WAV", "file", kCopyIt, {plat::IDNO, plat::IDNO},
       {5155, 5027}},
      {"Rename over an existing file, No", "EF.WAV", "EF____00.WAV", "file", kRenameIt, {plat::IDNO, plat::IDNO},
       {5155, 5027}},
      // A folder is no file to ask about, and no file can take its place: the copy and the
      // rename say so.
      {"Copy onto a folder", "GH.WAV", "GH____00.WAV", "folder", kCopyIt, {plat::IDNO, 0}, {5155, 5861}},
      {"Rename onto a folder", "IJ.WAV", "IJ____00.WAV", "folder", kRenameIt, {plat::IDNO, 0}, {5155, 5866}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    user.Clear();
    const std::string path = Write(c.file);
    const auto bytes = testing_support::ReadFileBytes(path);
    const std::string root = dir.File(c.root);
    const std::string sfm = dir.File(GetSoundTreeFileName(root));
    const std::string inTheWay = c.inTheWay;
    if (inTheWay == "tree") testing_support::WriteFileBytes(sfm, testing_support::Bytes(10, 0));
    if (inTheWay == "file") Write(c.root, 7);
    if (inTheWay == "folder") std::filesystem::create_directory(root);
    const auto rootBytes = inTheWay == "file" ? testing_support::ReadFileBytes(root) : testing_support::Bytes{};
    CWaveWnd* wave = Open(path);
    ASSERT_NE(wave, nullptr);
    for (int answer : c.answers)
      if (answer) user.ScriptAnswers({answer});
    if (c.way != kNone) Press(c.way == kRenameIt ? kRename : kCopy);
    frame->OnCommand(kRegister);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(wave->GetPathName(), path);
    EXPECT_FALSE(wave->IsRegistered());
    EXPECT_EQ(testing_support::ReadFileBytes(path), bytes);
    EXPECT_FALSE(HasInfoFile(path));
    EXPECT_FALSE(HasInfoFile(root));
    EXPECT_EQ(FileExists(sfm), inTheWay == "tree");
    if (inTheWay == "file") {
      EXPECT_EQ(testing_support::ReadFileBytes(root), rootBytes);
    }
    EXPECT_EQ(MessageIds(), c.messages);
    if (inTheWay == "folder") {
      EXPECT_TRUE(std::filesystem::is_directory(root));
      const char* why =
          c.way == kCopyIt ? ": the finished copy could not take that name. " : ": a folder has that name. ";
      EXPECT_NE(user.Messages().back().text.find(why), std::string::npos) << user.Messages().back().text;
    }
    wave->SubWindow()->close();
    QCoreApplication::processEvents();
  }
}

// The copies registration and a registered RAW file's conversion make, in a folder where this
// user may create no file: the copy is not made, the message names it, says why and that the
// window stays on its file, and nothing changes: no file is added to the folder, the window
// shows its file, unregistered (Register) or still RAW and without the source role.
TEST_F(RegisterTest, ACopyThatCannotBeMadeInItsFolderSaysWhy) {
  struct Case {
    const char* what;
    bool raw;  // else Register with Copy
  };
  for (const Case& c :
       {Case{"Register with Copy", false}, Case{"a registered RAW file taking the source role", true}}) {
    SCOPED_TRACE(c.what);
    const std::string folder = dir.File(c.raw ? "raw" : "register");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const auto file = [&](const std::string& name) { return folder + "/" + name; };
    const auto wave = [&](const std::string& name) {
      testing_support::WriteFileBytes(
          file(name),
          testing_support::WavBuilder().Format(1, 16, 22050).Data(testing_support::Bytes(200, 3)).Build());
    };
    std::string path = file("take.wav");
    std::string copy = file("take__00.WAV");
    if (c.raw) {
      // Node 1 of SONG__ is the RAW file the user opens; its copy would be node 2.
      wave("SONG__00.WAV");
      CSoundTree tree;
      ASSERT_EQ(tree.Open(file("SONG__00.WAV")), 0);
      ASSERT_TRUE(tree.SetParent(1, 0));
      tree.Close();
      CSoundInfo info;
      info.sourceFile = file("SONG__00.WAV");
      ASSERT_TRUE(info.Save(file("SONG__01.INF")));
      path = file("SONG__01.RAW");
      copy = file("SONG__02.WAV");
    }
    wave(path.substr(path.rfind('/') + 1));
    const auto bytes = testing_support::ReadFileBytes(path);
    CWaveWnd* window = nullptr;
    if (!c.raw) window = Open(path);
    const std::vector<std::string> listing = testing_support::FolderListing(folder);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    user.Clear();
    std::vector<std::string> expected;
    {
      testing_support::OtherUserScope other(dir.Path());
      if (!other.Active()) GTEST_SKIP() << other.Why();
      if (c.raw) {
        // Yes to the conversion question as the first window takes the source role.
        user.ScriptAnswers({plat::IDYES});
        window = Open(path);
        expected.push_back(plat::LoadString(5158));
      } else {
        user.ScriptAnswers({plat::IDNO});  // keep the proposed name
        Press(kCopy);
        frame->OnCommand(kRegister);
        expected.push_back(plat::FormatText(plat::LoadString(5155).c_str(), copy.c_str()));
      }
    }
    ASSERT_NE(window, nullptr);
    expected.push_back(plat::FormatText(plat::LoadString(5861).c_str(), copy.c_str(),
                                        BesideStepText(BesideStep::kNoNewFile).c_str(), path.c_str()));
    std::vector<std::string> texts;
    for (const auto& m : user.Messages()) texts.push_back(m.text);
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(testing_support::FolderListing(folder), listing);
    EXPECT_EQ(testing_support::ReadFileBytes(path), bytes);
    EXPECT_EQ(window->GetPathName(), path);
    EXPECT_EQ(window->IsRegistered(), c.raw);
    EXPECT_EQ(window->IsRawFile(), c.raw);
    if (c.raw) {
      EXPECT_FALSE(window->IsSource());
    }
    window->SubWindow()->close();
    QCoreApplication::processEvents();
  }
}

TEST_F(RegisterTest, FileInfoOffersRegisterForAnUnregisteredFile) {
  const std::string path = Write("AB.WAV");
  CWaveWnd* wave = Open(path);
  ASSERT_NE(wave, nullptr);
  // Close: nothing changes.
  Press<CFileInfoDlg>(plat::IDOK);
  frame->OnCommand(kFileInfo);
  EXPECT_FALSE(wave->IsRegistered());
  EXPECT_TRUE(FileExists(path));
  // Register: the file becomes a root, then its record is shown.
  user.ScriptAnswers({plat::IDNO});
  Press<CFileInfoDlg>(CFileInfoDlg::kRegisterId);
  Press(kRename);
  Press(plat::IDCANCEL);
  frame->OnCommand(kFileInfo);
  EXPECT_TRUE(wave->IsRegistered());
  EXPECT_EQ(wave->GetPathName(), dir.File("AB____00.WAV"));
  EXPECT_TRUE(HasInfoFile(dir.File("AB____00.WAV")));
}

// A RAW file that takes a role is converted: an unregistered one through Save as, a
// registered one onto the next free node of its soundtree.
TEST_F(RegisterTest, RawFileBecomesAWaveFileWhenItTakesARole) {
  struct Case {
    const char* what;
    int lastUsed;           // nodes 1 .. lastUsed of SONG__ are used; -1: no tree, no info
    bool strayNextNode;     // a file of the next node's name lies beside the tree
    const char* converted;  // the window's file afterwards; "" when it stays RAW
    unsigned message;       // besides the conversion question; 0 for none
  };
  const Case cases[] = {
      {"registered, next node 2", 1, false, "SONG__02.WAV", 0},
      {"registered, next node 4", 3, false, "SONG__04.WAV", 0},
      {"registered, a stray file of the node's name is kept", 1, true, "", 5027},
      {"registered, full tree", 99, false, "", 5570},
      {"not registered, Save as", -1, false, "plain.wav", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TempDir folder;
    const auto file = [&](const std::string& name) { return folder.Path() + "/" + name; };
    const auto wave = [&](const std::string& name, int frames) {
      testing_support::WriteFileBytes(file(name), testing_support::WavBuilder()
                                                      .Format(1, 16, 22050)
                                                      .Data(testing_support::Bytes(frames * 2, 3))
                                                      .Build());
    };
    std::string raw = file("plain.raw");
    if (c.lastUsed >= 0) {
      wave("SONG__00.WAV", 50);
      CSoundTree tree;
      ASSERT_EQ(tree.Open(file("SONG__00.WAV")), 0);
      for (int n = 1; n <= c.lastUsed; ++n) {
        wave(plat::FormatText("SONG__%02d.WAV", n), 10);
        ASSERT_TRUE(tree.SetParent(n, n == 1 ? 0 : 1));
      }
      tree.Close();
      // The RAW file of node 1 (with its info record) is what the user opens.
      raw = file("SONG__01.RAW");
      CSoundInfo info;
      info.sourceFile = file("SONG__00.WAV");
      info.comments = "kept";
      ASSERT_TRUE(info.Save(file("SONG__01.INF")));
    }
    wave(raw.substr(raw.rfind('/') + 1), 100);
    const auto rawBytes = testing_support::ReadFileBytes(raw);
    const std::string stray = file(plat::FormatText("SONG__%02d.WAV", c.lastUsed + 1));
    if (c.strayNextNode) wave(stray.substr(stray.rfind('/') + 1), 5);
    const auto strayBytes = c.strayNextNode ? testing_support::ReadFileBytes(stray) : testing_support::Bytes{};

    user.Clear();
    // Yes to the conversion question as the first window takes the source role; No to
    // replacing a stray file.
    user.ScriptAnswers({plat::IDYES});
    if (c.strayNextNode) user.ScriptAnswers({plat::IDNO});
    if (c.lastUsed < 0) shell_test::AnswerFileDialog(folder.Path(), "plain.wav");
    CWaveWnd* window = Open(raw);
    ASSERT_NE(window, nullptr);
    std::vector<std::string> texts;
    for (const auto& m : user.Messages()) texts.push_back(m.text);
    std::vector<std::string> expected = {plat::LoadString(5158)};
    if (c.message == 5027) expected.push_back(plat::LoadString(5027));
    if (c.message == 5570)
      expected.push_back(plat::FormatText(plat::LoadString(5570).c_str(), raw.c_str()));
    EXPECT_EQ(texts, expected);
    // The RAW file itself is never changed.
    EXPECT_EQ(testing_support::ReadFileBytes(raw), rawBytes);
    if (c.strayNextNode) {
      EXPECT_EQ(testing_support::ReadFileBytes(stray), strayBytes);
    }
    const std::string converted = *c.converted ? file(c.converted) : std::string();
    if (converted.empty()) {
      EXPECT_EQ(window->GetPathName(), raw);
      EXPECT_TRUE(window->IsRawFile());
      EXPECT_FALSE(window->IsSource());
    } else {
      EXPECT_EQ(window->GetPathName(), converted);
      EXPECT_FALSE(window->IsRawFile());
      EXPECT_TRUE(window->IsSource());
      const auto bytes = testing_support::ReadFileBytes(converted);
      EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
      EXPECT_EQ(window->GetLength(), 100);
    }
    if (c.lastUsed >= 0) {
      CSoundTree tree;
      ASSERT_EQ(tree.Open(file("SONG__00.WAV")), 0);
      if (!converted.empty()) {
        // The new node carries the RAW file's record under its own name and hangs where
        // that record says it came from.
        const int node = GetNodeNumber(converted);
        EXPECT_TRUE(tree.IsUsed(node));
        EXPECT_EQ(tree.Record().nodes[node].parent, 0);
        CSoundInfo info;
        std::string inf;
        ASSERT_TRUE(HasInfoFile(converted, &inf));
        ASSERT_TRUE(info.Load(inf));
        EXPECT_EQ(info.path, converted);
        EXPECT_EQ(info.comments, "kept");
        EXPECT_TRUE(window->IsRegistered());
      } else if (c.lastUsed < 99) {
        EXPECT_FALSE(tree.IsUsed(c.lastUsed + 1));
      }
    }
    window->SubWindow()->close();
    QCoreApplication::processEvents();
  }
}

TEST_F(RegisterTest, OpenDialogsInfoShowsTheSelectedSoundfilesHeader) {
  CFrameServices services(*frame);
  const std::string path = Write("take.wav", 22050);
  std::string shown;
  bool registerOffered = true;
  shell_test::WhenModalShows([&](QWidget* modal) {
    auto* files = qobject_cast<CFileDialog*>(modal);
    auto* name = files ? files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
    if (!name) return false;
    files->setDirectory(QString::fromStdString(dir.Path()));
    name->setText(QStringLiteral("take.wav"));
    shell_test::WhenNestedModalShows([&](QWidget* nested) {
      auto* info = dynamic_cast<CFileInfoDlg*>(nested);
      if (!info) return false;
      shown = info->GetItemText(1038) + "|" + info->GetItemText(1001) + "|" + info->GetItemText(1005);
      registerOffered = info->GetDlgItem(CFileInfoDlg::kRegisterId)->isVisible();
      info->OnCommand(plat::IDOK);
      return true;
    });
    files->ExtraButton(kFileInfoButtonId)->click();
    // The file dialog is still up after Info: Cancel it.
    EXPECT_EQ(QApplication::activeModalWidget(), files);
    QMetaObject::invokeMethod(files, "reject");
    return true;
  });
  frame->OnCommand(cmd::kFileOpen);
  EXPECT_EQ(shown, path + "|22050 Hz| 1 sec");
  EXPECT_FALSE(registerOffered);
  EXPECT_TRUE(frame->CollectSoundWindows().empty());
  EXPECT_FALSE(HasInfoFile(path));
}

// Message boxes with the help topic that was current when each was shown.
class HelpRecordingServices : public plat::RecordingUserServices {
 public:
  int MessageBox(const std::string& text, unsigned style) override {
    helpIds.push_back(g_helpContextKind == 1 ? g_helpContextId : 0);
    return RecordingUserServices::MessageBox(text, style);
  }
  std::vector<int> helpIds;
};

TEST_F(RegisterTest, RegisterWithItsQuestionAsAfterARecording) {
  HelpRecordingServices help;  // replaces the fixture's services for this test
  // No: nothing changes and nothing more is asked.
  const std::string path = Write("AB.WAV");
  CWaveWnd* wave = Open(path);
  ASSERT_NE(wave, nullptr);
  help.ScriptAnswers({plat::IDNO});
  wave->RegisterCommand(true);
  ASSERT_EQ(help.Messages().size(), 1u);
  EXPECT_EQ(help.Messages()[0].text, plat::LoadString(5154));
  EXPECT_FALSE(wave->IsRegistered());
  EXPECT_FALSE(FileExists(dir.File("AB____.SFM")));
  // Yes: the naming questions follow under their own help topic.
  help.Clear();
  help.helpIds.clear();
  help.ScriptAnswers({plat::IDYES, plat::IDNO});
  int copyOrRenameHelp = -1;
  shell_test::WhenModalShows([&](QWidget* modal) {
    auto* question = dynamic_cast<CSkinDialog*>(modal);
    if (!question || question->windowTitle() != QStringLiteral("Register file")) return false;
    copyOrRenameHelp = g_helpContextId;
    question->OnCommand(kRename);
    return true;
  });
  Press<CSoundInfoDlg>(plat::IDCANCEL);
  wave->RegisterCommand(true);
  ASSERT_EQ(help.Messages().size(), 2u);
  EXPECT_EQ(help.Messages()[0].text, plat::LoadString(5154));
  EXPECT_EQ(help.helpIds, (std::vector<int>{20121, 20117}));
  EXPECT_EQ(copyOrRenameHelp, 20117);
  EXPECT_TRUE(wave->IsRegistered());
  EXPECT_EQ(wave->GetPathName(), dir.File("AB____00.WAV"));
}

// A file the program made and never saved ("wave..." in the working folder) is named first.
TEST_F(RegisterTest, FileInfoOnATemporaryFileOffersToNameItFirst) {
  struct WorkingFolder {
    QString before = QDir::currentPath();
    ~WorkingFolder() { QDir::setCurrent(before); }
  } restore;
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir.Path())));
  struct Case {
    const char* what;
    int answer;
    const char* named;  // the name typed into Save as; "" cancels it
    bool infoShown;
  };
  const Case cases[] = {
      {"No", plat::IDNO, "", false},
      {"Yes, Save as cancelled", plat::IDYES, "", false},
      {"Yes, named", plat::IDYES, "named.wav", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    user.Clear();
    CWaveWnd temporary("wavetmp.wav");
    user.ScriptAnswers({c.answer});
    if (c.answer == plat::IDYES) shell_test::AnswerFileDialog(dir.Path(), c.named, *c.named != 0);
    std::string shownFor;
    if (c.infoShown) {
      shell_test::WhenModalShows([&](QWidget* modal) {
        auto* info = dynamic_cast<CFileInfoDlg*>(modal);
        if (!info) return false;
        shownFor = info->GetItemText(1038);
        info->OnCommand(plat::IDOK);
        return true;
      });
    }
    temporary.OnCommand(kFileInfo);
    ASSERT_FALSE(user.Messages().empty());
    EXPECT_EQ(user.Messages()[0].text, plat::LoadString(5152));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    if (c.infoShown) {
      EXPECT_EQ(shownFor, dir.File(c.named));
      EXPECT_EQ(temporary.GetPathName(), dir.File(c.named));
    } else {
      EXPECT_EQ(temporary.GetPathName(), "wavetmp.wav");
    }
  }
}

}  // namespace
