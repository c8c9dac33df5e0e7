// The program's Open and Save dialogs: filters, the chosen paths, the extra buttons and the
// Delete flow.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>

#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/DeleteFileDlg.h"
#include "ui/FileDialog.h"

namespace {

using testing_support::FileSize;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// A host that records what the dialog asked of it.
class RecordingHost : public IFileDialogHost {
 public:
  // Read by the dialog through CanShowInfo and CanPlay to enable Info and Play.
  bool canInfo = false;
  bool canPlay = false;
  std::vector<std::string> infos, plays, deletes;
  // Counts lock requests only; locked holds the last state, so a test can check that redraw ends
  // unlocked.
  int locks = 0;
  bool locked = false;

  bool CanShowInfo() const override { return canInfo; }
  void ShowFileInfo(QWidget*, const std::string& path, const WAVEFILEHEADER&) override {
    infos.push_back(path);
  }
  bool CanPlay() const override { return canPlay; }
  void PlayFile(QWidget*, const std::string& path, std::int64_t) override { plays.push_back(path); }
  // The suffix records whether the dialog judged the file a valid soundfile.
  void DeleteSoundfile(const std::string& path, bool valid) override {
    deletes.push_back(path + (valid ? " valid" : " damaged"));
  }
  bool IsRedrawLocked() const override { return locked; }
  void LockRedraw(bool lock) override {
    locks += lock ? 1 : 0;
    locked = lock;
  }
};

class FileDialogTest : public ::testing::Test, public ui_test::AppFirst {
 protected:
  // The dialog reaches the host through a global, so it is set before each test body and cleared
  // afterwards so no later test sees this fixture's host.
  FileDialogTest() { SetFileDialogHost(&host); }
  ~FileDialogTest() override { SetFileDialogHost(nullptr); }

  // Each dialog opens in the temporary folder with default extension wav, the wave and all-files
  // filters, filter index 1 and the given extra buttons.
  std::unique_ptr<CFileDialog> Dialog(CFileDialog::Kind kind, unsigned buttons = kFileButtonsAll) {
    auto dialog =
        std::make_unique<CFileDialog>(kind, nullptr, QStringLiteral("Test"), "wav", dir.Path(),
                                      std::vector<FileFilter>{kWaveFilesFilter, kAllFilesFilter}, 1, buttons);
    return dialog;
  }
  // Writes straight into the file name field found by its object name, as a user typing would; the
  // ASSERT returns early if the field is absent.
  static void Type(CFileDialog& dialog, const QString& text) {
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(text);
  }
  // A three-byte file: present on disk, but too short to pass as a wave file.
  std::string MakeFile(const std::string& name) {
    WriteFileBytes(dir.File(name), {1, 2, 3});
    return dir.File(name);
  }

  TempDir dir;
  RecordingHost host;
  plat::RecordingUserServices user;
};

TEST(FileFilterTest, PatternsMatchInAnyCaseBehindTheShownText) {
  // The shown text keeps the upper-case pattern; the pattern in the last parentheses is the one
  // matched and accepts the extension in any case.
  EXPECT_EQ(QtNameFilter(kWaveFilesFilter).toStdString(), "Wave files (*.WAV) (*.[wW][aA][vV])");
  EXPECT_EQ(QtNameFilter(kAllFilesFilter).toStdString(), "All files (*.*) (*)");
}

TEST(SplitDialogSelectionTest, NamesOfTheFileField) {
  struct Case {
    const char* folder;
    const char* names;
    std::size_t max;
    const char* extension;
    std::vector<std::string> paths;
  };
  // The extension is added only to names without one and not at all when it is empty; quoted names
  // split, at most max are kept, an absolute name ignores the folder and an empty folder yields no
  // paths.
  const Case cases[] = {
      {"/f", "a", 16, "wav", {"/f/a.wav"}},
      {"/f/", "take.WAV", 16, "wav", {"/f/take.WAV"}},
      {"/f", "my take", 16, "", {"/f/my take"}},
      {"/f", "\"a.det\" \"b\"", 16, "wav", {"/f/a.det", "/f/b.wav"}},
      {"/f", "\"a\" \"b\" \"c\"", 2, "", {"/f/a", "/f/b"}},
      {"/f", "/elsewhere/x.wav", 16, "wav", {"/elsewhere/x.wav"}},
      {"", "a", 16, "wav", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitDialogSelection(c.folder, c.names, c.max, c.extension), c.paths) << c.names;
  }
}

TEST_F(FileDialogTest, TypedNamesBecomeFullPathsWithTheDefaultExtension) {
  auto dialog = Dialog(CFileDialog::Kind::OpenMany);
  Type(*dialog, QStringLiteral("a"));
  EXPECT_EQ(dialog->ChosenPaths(kMaxOpenSelection), std::vector<std::string>{dir.File("a.wav")});

  Type(*dialog, QStringLiteral("\"one.wav\" \"two.det\""));
  EXPECT_EQ(dialog->ChosenPaths(kMaxOpenSelection),
            (std::vector<std::string>{dir.File("one.wav"), dir.File("two.det")}));

  QString many;
  for (int i = 0; i < 20; ++i) many += QStringLiteral("\"f%1.wav\" ").arg(i);
  Type(*dialog, many);
  const std::vector<std::string> paths = dialog->ChosenPaths(kMaxOpenSelection);
  // Twenty quoted names are cut to the first 16, f0 to f15.
  ASSERT_EQ(paths.size(), 16u);
  EXPECT_EQ(paths.front(), dir.File("f0.wav"));
  EXPECT_EQ(paths.back(), dir.File("f15.wav"));
}

TEST_F(FileDialogTest, ButtonsFollowTheCallerAndTheHost) {
  // Only the Delete flag is asked for, so Info and Play stay hidden.
  auto group = Dialog(CFileDialog::Kind::Open, kFileButtonDelete);
  EXPECT_FALSE(group->ExtraButton(kFileInfoButtonId)->isVisibleTo(group.get()));
  EXPECT_FALSE(group->ExtraButton(kFilePlayButtonId)->isVisibleTo(group.get()));
  EXPECT_TRUE(group->ExtraButton(kFileDeleteButtonId)->isVisibleTo(group.get()));

  auto files = Dialog(CFileDialog::Kind::OpenMany);
  for (int id : {kFileInfoButtonId, kFilePlayButtonId, kFileDeleteButtonId}) {
    EXPECT_TRUE(files->ExtraButton(id)->isVisibleTo(files.get())) << id;
  }
  // Without the sound-window services Info and Play stay disabled.
  EXPECT_FALSE(files->ExtraButton(kFileInfoButtonId)->isEnabled());
  EXPECT_FALSE(files->ExtraButton(kFilePlayButtonId)->isEnabled());
  EXPECT_TRUE(files->ExtraButton(kFileDeleteButtonId)->isEnabled());
  host.canInfo = host.canPlay = true;
  auto withServices = Dialog(CFileDialog::Kind::OpenMany);
  EXPECT_TRUE(withServices->ExtraButton(kFileInfoButtonId)->isEnabled());
  EXPECT_TRUE(withServices->ExtraButton(kFilePlayButtonId)->isEnabled());

  // A Save dialog creates no Delete button at all, so ExtraButton returns null.
  auto save = Dialog(CFileDialog::Kind::Save);
  EXPECT_EQ(save->ExtraButton(kFileDeleteButtonId), nullptr);
}

TEST_F(FileDialogTest, InfoAndPlayActOnOneExistingSoundfileOnly) {
  host.canInfo = host.canPlay = true;
  WriteFileBytes(
      dir.File("take.WAV"),
      testing_support::WavBuilder().Format(1, 16, 8000).Data(testing_support::Samples16({1, 2})).Build());
  MakeFile("notes.txt");
  auto dialog = Dialog(CFileDialog::Kind::OpenMany);
  // A text file, a missing file and a two-name selection must each leave Info and Play doing
  // nothing.
  for (const char* text : {"notes.txt", "missing.wav", "\"take.WAV\" \"notes.txt\""}) {
    Type(*dialog, QString::fromLatin1(text));
    dialog->OnInfo();
    dialog->OnPlay();
  }
  EXPECT_TRUE(host.infos.empty());
  EXPECT_TRUE(host.plays.empty());
  Type(*dialog, QStringLiteral("take.WAV"));
  dialog->OnInfo();
  dialog->OnPlay();
  EXPECT_EQ(host.infos, std::vector<std::string>{dir.File("take.WAV")});
  EXPECT_EQ(host.plays, std::vector<std::string>{dir.File("take.WAV")});
}

TEST_F(FileDialogTest, DeletingASoundtreeAsksFirstAndNoKeepsEveryFile) {
  const std::string sfm = MakeFile("TAKE__.SFM");
  const std::string root = MakeFile("TAKE__00.WAV");
  auto dialog = Dialog(CFileDialog::Kind::OpenMany);
  // The SFM name selects a sound tree; answering No to message 5294 must keep both it and its root
  // wave file.
  Type(*dialog, QStringLiteral("TAKE__.SFM"));
  user.ScriptAnswers({plat::IDNO});
  dialog->OnDelete();
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, plat::LoadString(5294));
  EXPECT_EQ(FileSize(sfm), 3);
  EXPECT_EQ(FileSize(root), 3);
}

TEST_F(FileDialogTest, YesToAllDeletesTheRestWithoutAsking) {
  const std::vector<std::string> files = {MakeFile("a.txt"), MakeFile("b.raw"), MakeFile("c.dat")};
  auto dialog = Dialog(CFileDialog::Kind::OpenMany);
  Type(*dialog, QStringLiteral("\"a.txt\" \"b.raw\" \"c.dat\""));
  int questions = 0;
  // OnDelete blocks in a modal question, so a 5 ms timer answers it from inside that loop.
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (auto* question = qobject_cast<CDeleteFileDlg*>(QApplication::activeModalWidget())) {
      ++questions;
      EXPECT_EQ(question->GetItemText(CDeleteFileDlg::kQuestionId),
                plat::FormatText(plat::LoadString(5032).c_str(), files[0].c_str()));
      // Yes to all on the first question deletes the other two files with no further question.
      question->OnCommand(CDeleteFileDlg::kYesToAllId);
    }
  });
  timer.start(5);
  dialog->OnDelete();
  timer.stop();
  EXPECT_EQ(questions, 1);
  for (const std::string& file : files) EXPECT_EQ(FileSize(file), -1) << file;
  // The delete flow's global flags must end reset to 0, and the file name field emptied.
  EXPECT_EQ(g_bDeleteSeveral, 0);
  EXPECT_EQ(g_bDeleteYesToAll, 0);
  EXPECT_TRUE(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text().isEmpty());
}

TEST_F(FileDialogTest, NoKeepsAFileAndTheNextOneIsAskedAgain) {
  const std::string a = MakeFile("a.txt");
  const std::string b = MakeFile("b.txt");
  auto dialog = Dialog(CFileDialog::Kind::OpenMany);
  Type(*dialog, QStringLiteral("\"a.txt\" \"b.txt\""));
  // Cancel on the first question keeps a.txt only; the second question is still asked, and OK
  // deletes b.txt.
  std::vector<unsigned> answers = {IDCANCEL, IDOK};
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* question = qobject_cast<CDeleteFileDlg*>(QApplication::activeModalWidget());
    if (!question || answers.empty()) return;
    const unsigned answer = answers.front();
    answers.erase(answers.begin());
    question->OnCommand(answer);
  });
  timer.start(5);
  dialog->OnDelete();
  timer.stop();
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(FileSize(a), 3);
  EXPECT_EQ(FileSize(b), -1);
}

TEST_F(FileDialogTest, SoundfilesAreDeletedThroughTheirWindowsWithTheMainWindowLocked) {
  WriteFileBytes(dir.File("good.wav"), testing_support::WavBuilder().Format(2, 16, 44100).Data({}).Build());
  MakeFile("bad.wav");
  auto dialog = Dialog(CFileDialog::Kind::OpenMany);
  Type(*dialog, QStringLiteral("\"good.wav\" \"bad.wav\""));
  // No answers are scripted here: both wave files go to the host, the one with a real header as
  // valid and the three-byte one as damaged, with two lock requests and redraw unlocked at the
  // end.
  dialog->OnDelete();
  EXPECT_EQ(host.deletes,
            (std::vector<std::string>{dir.File("good.wav") + " valid", dir.File("bad.wav") + " damaged"}));
  EXPECT_EQ(host.locks, 2);
  EXPECT_FALSE(host.locked);
}

}  // namespace
