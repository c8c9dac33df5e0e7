// The Filter Builder's dialogs and commands offscreen on generated soundfiles: the return
// stack between MyFilter and the builder, New's free name, Remove acting on the chosen entry
// when names repeat, the browser's insert, Esc as Break during a run, an item's property
// sheet, MyFilter from the frame's command on a registered source (result opened and
// registered with the user-defined filter's record, then one record per step), and an
// earlier result with its detection file and their windows kept whole by a Break or a failed
// step, replaced and reloaded by a done run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QProgressBar>
#include <QTimer>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "analysis/FBPropPageDeClick.h"
#include "analysis/FBPropertyDlg.h"
#include "analysis/FilterBuilderDlg.h"
#include "analysis/FilterBuilderDoc.h"
#include "analysis/FilterBuilderView.h"
#include "analysis/FilterDeClick.h"
#include "analysis/FilterIirItem.h"
#include "analysis/FilterItemProperties.h"
#include "analysis/FilterRegistry.h"
#include "analysis/FilterResample.h"
#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "shell/app/FilterBuilderHooks.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/frame/SoundWindowFactory.h"
#include "shell/soundwnd/SoundWnd.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/FileServices.h"
#include "storage/PathUtil.h"
#include "storage/SoundInfo.h"
#include "storage/SoundTree.h"
#include "tests/shell/FakeSoundWindow.h"
#include "tests/support/TestFiles.h"
#include "tests/toolbox/Signals.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/BitmapBox.h"
#include "ui/OverViewLite.h"
#include "ui/PresetNameDlg.h"

namespace {

using shell_test::WhenModalShows;
constexpr int kRate = 22050;

// Acts on the next Filter Builder dialog; records its template.
void OnFilterDialog(std::vector<unsigned>* seen, std::function<void(CFilterBuilderDlg&)> act) {
  WhenModalShows([seen, act](QWidget* modal) {
    auto* dialog = qobject_cast<CFilterBuilderDlg*>(modal);
    if (!dialog) return false;
    if (seen) seen->push_back(dialog->TemplateId());
    act(*dialog);
    return true;
  });
}

class FilterBuilderTest : public ::testing::Test {
 protected:
  FilterBuilderTest() {
    ui_test::EnsureApp();
    RegisterOverViewLiteClass();
    RegisterBitmapBoxClass();
    std::filesystem::create_directories(dir.File("settings"));
    frame = std::make_unique<CMainMDIFrame>(factory, dir.File("settings"));
    frame->Initialize();
    InstallFilterBuilderHooks(*frame);
    FilterDialogReturnStack().clear();
  }
  ~FilterBuilderTest() override {
    frame.reset();
    QCoreApplication::processEvents();
  }

  std::string Folder() const { return dir.File("settings"); }
  std::string DocPath() const { return CFilterBuilderDoc::GetFilePath(Folder()); }
  // Stores a document whose filters have these names (and infos), the first current.
  void StoreDocument(const std::vector<std::pair<std::string, std::string>>& filters,
                     const std::function<void(CFilterBuilderDoc&)>& edit = {}) {
    CFilterBuilderDoc doc;
    doc.DeleteContents();
    for (const auto& [name, info] : filters) doc.GetFilter(doc.AddFilter(name))->info = info;
    doc.SetCurrent(0);
    if (edit) edit(doc);
    ASSERT_TRUE(doc.SaveFile(DocPath()));
  }
  // Stores one filter, "Clicks": DeClick, then LowPass.
  void StoreDeClickThenLowPass() {
    StoreDocument({{"Clicks", ""}}, [](CFilterBuilderDoc& doc) {
      CFilter* f = doc.GetFilter(0);
      const int click = f->InsertItemPair(1, FindFilterClass("CFilterDeClick"));
      f->InsertItemPair(click + 1, FindFilterClass("CFilterLowPass"));
    });
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& m : user.Messages()) t.push_back(m.text);
    return t;
  }
  // Texts(), with every scratch file of the temporary folder ("<folder>/rubo<hex>") named
  // "<scratch>".
  std::vector<std::string> TextsWithScratchNames() const {
    const std::string prefix = PathForText(plat::TempDirectory()) + "/rubo";
    std::vector<std::string> texts = Texts();
    for (std::string& text : texts) {
      for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
        std::size_t end = at + prefix.size();
        while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
        text.replace(at, end - at, "<scratch>");
      }
    }
    return texts;
  }
  static std::vector<std::string> Chain(const CFilter& f) {
    std::vector<std::string> names;
    for (int i = f.GetStart(); i >= 0; i = f.GetNext(i)) names.push_back(f.GetItem(i)->Name());
    return names;
  }
  // A source of the given length with a click every 3,000 frames, shown and made the
  // frame's source.
  CWaveWnd* OpenClickedSource(int frames) {
    std::vector<std::int16_t> v = toolbox_test::Sine(frames, 500.0, kRate, 4000);
    for (std::size_t i = 1000; i < v.size(); i += 3000) v[i] = 30000;
    CWaveWnd* wave =
        shell_test::OpenWaveWindow(*frame, toolbox_test::WriteWav(dir, "clicks.wav", kRate, 1, v));
    if (wave) frame->SetSource(wave);
    return wave;
  }
  // An earlier result of frames frames at path and its detection file, each shown in a window
  // that holds an undo copy (which a reload of the window drops).
  struct ShownPair {
    CSoundWnd* result = nullptr;
    CSoundWnd* flags = nullptr;
  };
  ShownPair ShowEarlierPair(const std::string& path, int frames) {
    toolbox_test::WriteWav(dir, path.substr(path.rfind('/') + 1), kRate, 1,
                           toolbox_test::Sine(frames, 900.0, kRate, 3000));
    const std::string det = MakeDetFilePath(path);
    if (WriteDetFileZeros(det, frames, -1) != frames) return {};
    ShownPair shown;
    shown.result = dynamic_cast<CSoundWnd*>(frame->OpenSoundWindow(path, false));
    shown.flags = dynamic_cast<CSoundWnd*>(frame->OpenSoundWindow(det, true));
    if (!shown.result || !shown.flags || !shown.result->SaveUndoRange(0, 10) ||
        !shown.flags->SaveUndoRange(0, 10))
      return {};
    return shown;
  }
  CWaveWnd* OpenSource(const std::string& name, int frames) {
    const std::string path =
        toolbox_test::WriteWav(dir, name, kRate, 1, toolbox_test::Sine(frames, 440.0, kRate, 8000));
    CWaveWnd* wave = shell_test::OpenWaveWindow(*frame, path);
    if (wave) frame->SetSource(wave);
    return wave;
  }

  // command (MyFilter or the full dialog) over a file of the user's at the proposed result:
  // No keeps the file and the dialog open; Yes runs and replaces it; the result window's own
  // file, now the destination, is replaced again without a question.
  void ExpectProcessAsksBeforeReplacing(unsigned command) {
    StoreDocument({{"Low", ""}}, [](CFilterBuilderDoc& doc) {
      doc.GetFilter(0)->InsertItemPair(1, FindFilterClass("CFilterLowPass"));
    });
    ASSERT_NE(OpenSource("tone.wav", kRate), nullptr);
    std::string proposed;
    OnFilterDialog(nullptr, [&](CFilterBuilderDlg& d) {
      proposed = d.GetDestination();
      d.OnCommand(IDCANCEL);
    });
    frame->OnCommand(command);
    ASSERT_FALSE(proposed.empty());
    const testing_support::Bytes mine = testing_support::Pattern(5000);
    testing_support::WriteFileBytes(proposed, mine);
    const std::string question = plat::LoadString(5027);

    user.ScriptAnswers({plat::IDNO});
    bool stayedOpen = false;
    OnFilterDialog(nullptr, [&](CFilterBuilderDlg& d) {
      d.OnCommand(CFilterBuilderDlg::kProcessId);
      stayedOpen = d.isVisible();
      d.OnCommand(IDCANCEL);
    });
    frame->OnCommand(command);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(Texts(), std::vector<std::string>{question});
    EXPECT_EQ(testing_support::ReadFileBytes(proposed), mine);
    EXPECT_EQ(frame->FindWindowByPath(proposed), nullptr);

    user.Clear();
    user.ScriptAnswers({plat::IDYES});
    OnFilterDialog(nullptr, [](CFilterBuilderDlg& d) { d.OnCommand(CFilterBuilderDlg::kProcessId); });
    frame->OnCommand(command);
    EXPECT_EQ(Texts(), std::vector<std::string>{question});
    EXPECT_EQ(toolbox_test::ReadWav(proposed).size(), static_cast<std::size_t>(kRate));
    ISoundWindow* shown = frame->FindWindowByPath(proposed);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(frame->GetDestinationWindow(), shown);

    user.Clear();
    OnFilterDialog(nullptr, [](CFilterBuilderDlg& d) { d.OnCommand(CFilterBuilderDlg::kProcessId); });
    frame->OnCommand(command);
    EXPECT_TRUE(Texts().empty()) << Texts()[0];
    EXPECT_EQ(toolbox_test::ReadWav(proposed).size(), static_cast<std::size_t>(kRate));
  }

  testing_support::TempDir dir;
  plat::RecordingUserServices user;
  CSoundWindowFactory factory;
  std::unique_ptr<CMainMDIFrame> frame;
};

TEST_F(FilterBuilderTest, MyFilterToBuilderAndCloseReturnsToMyFilter) {
  ASSERT_NE(OpenSource("song.wav", 4000), nullptr);
  for (unsigned id : {40081u, 40084u, 40088u, 40089u}) EXPECT_TRUE(frame->IsCommandEnabled(id)) << id;
  std::vector<unsigned> seen;
  OnFilterDialog(&seen, [](CFilterBuilderDlg& d) { d.OnCommand(CFilterBuilderDlg::kFilterBuilderId); });
  OnFilterDialog(&seen, [](CFilterBuilderDlg& d) { d.OnCommand(IDOK); });
  OnFilterDialog(&seen, [](CFilterBuilderDlg& d) { d.OnCommand(CFilterBuilderDlg::kTestId); });
  OnFilterDialog(&seen, [](CFilterBuilderDlg& d) { d.OnCommand(IDOK); });
  OnFilterDialog(&seen, [](CFilterBuilderDlg& d) { d.OnCommand(IDCANCEL); });
  frame->OnCommand(40084);
  ui_test::RunUntil([&] { return seen.size() == 5 && !QApplication::activeModalWidget(); });
  EXPECT_EQ(seen, (std::vector<unsigned>{11072, 11070, 11072, 11071, 11072}));
  EXPECT_TRUE(FilterDialogReturnStack().empty());
  EXPECT_TRUE(Texts().empty()) << Texts()[0];
}

TEST_F(FilterBuilderTest, BuilderWithoutSourceRefuses) {
  frame->OnCommand(40081);
  frame->OnCommand(40088);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Select the source file.", "Select the source file."}));
}

TEST_F(FilterBuilderTest, NewTakesTheFirstFreeNameAndIsSaved) {
  StoreDocument({{"MyFilter 1", ""}, {"MyFilter 3", ""}});
  {
    CFilterBuilderDlg dialog(CFilterBuilderDlg::kBuilderTemplateId, nullptr, Folder());
    dialog.OnInitDialog();
    dialog.OnCommand(CFilterBuilderDlg::kNewId);
    EXPECT_EQ(dialog.Document()->GetNames(),
              (std::vector<std::string>{"MyFilter 1", "MyFilter 3", "MyFilter 2"}));
    EXPECT_EQ(dialog.Document()->GetCurrent(), 2);
    EXPECT_EQ(qobject_cast<QComboBox*>(dialog.GetDlgItem(1107))->currentText().toStdString(), "MyFilter 2");
    dialog.SetItemText(CFilterBuilderDlg::kInfoId, "hiss only");
    dialog.OnCommand(IDOK);
  }
  CFilterBuilderDoc reread;
  ASSERT_EQ(reread.LoadFile(DocPath()), FilterDocLoad::Loaded);
  EXPECT_EQ(reread.GetNames().size(), 3u);
  EXPECT_EQ(reread.GetFilter(2)->info, "hiss only");
}

TEST_F(FilterBuilderTest, RemoveAsksAndActsOnTheChosenEntryWhenNamesRepeat) {
  StoreDocument({{"Same", "first"}, {"Other", "second"}, {"Same", "third"}});
  CFilterBuilderDlg dialog(CFilterBuilderDlg::kBuilderTemplateId, nullptr, Folder());
  dialog.OnInitDialog();
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(1107));
  combo->setCurrentIndex(2);
  dialog.OnFilterSelChange(2);
  combo->setCurrentIndex(0);
  dialog.OnFilterSelChange(0);
  EXPECT_EQ(dialog.GetItemText(CFilterBuilderDlg::kInfoId), "first");
  user.ScriptAnswers({IDNO});
  dialog.OnCommand(CFilterBuilderDlg::kRemoveId);
  EXPECT_EQ(dialog.Document()->GetFilterCount(), 3);
  user.ScriptAnswers({IDYES});
  dialog.OnCommand(CFilterBuilderDlg::kRemoveId);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Are you sure?", "Are you sure?"}));
  ASSERT_EQ(dialog.Document()->GetFilterCount(), 2);
  EXPECT_EQ(dialog.Document()->GetFilter(0)->info, "second");
  EXPECT_EQ(dialog.Document()->GetFilter(1)->info, "third");
  EXPECT_EQ(dialog.Document()->GetCurrent(), 0);
  EXPECT_EQ(dialog.GetItemText(CFilterBuilderDlg::kInfoId), "second");
}

TEST_F(FilterBuilderTest, RenameAllowsEqualNamesAndSelectingKeepsTheChosenEntry) {
  StoreDocument({{"Same", "first"}, {"Other", "second"}});
  CFilterBuilderDlg dialog(CFilterBuilderDlg::kBuilderTemplateId, nullptr, Folder());
  dialog.OnInitDialog();
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(1107));
  combo->setCurrentIndex(1);
  dialog.OnFilterSelChange(1);
  std::string offered;
  WhenModalShows([&offered](QWidget* modal) {
    auto* d = qobject_cast<CPresetNameDlg*>(modal);
    if (!d) return false;
    offered = d->GetItemText(CPresetNameDlg::kNameId);
    d->SetItemText(CPresetNameDlg::kNameId, "Same");
    d->OnOK();
    return true;
  });
  dialog.OnCommand(CFilterBuilderDlg::kRenameId);
  EXPECT_EQ(offered, "Other");
  EXPECT_EQ(dialog.Document()->GetNames(), (std::vector<std::string>{"Same", "Same"}));
  EXPECT_EQ(dialog.Document()->GetFilter(1)->name, "Same");
  // Either entry can be chosen, each shows its own filter.
  combo->setCurrentIndex(0);
  dialog.OnFilterSelChange(0);
  EXPECT_EQ(dialog.GetItemText(CFilterBuilderDlg::kInfoId), "first");
  combo->setCurrentIndex(1);
  dialog.OnFilterSelChange(1);
  EXPECT_EQ(dialog.GetItemText(CFilterBuilderDlg::kInfoId), "second");
}

TEST_F(FilterBuilderTest, NewNoiseItemsTakeTheFramesCurrentSettings) {
  frame->GetDeHissSettings().value = 7.5f;
  auto item = CreateFilterItem("CFilterDeHiss");
  ASSERT_TRUE(item);
  EXPECT_FLOAT_EQ(item->ParamFloat(0), 7.5f);
}

TEST_F(FilterBuilderTest, BrowserChoiceIsInsertedAtTheNextClickInItsOrder) {
  StoreDocument({{"MyFilter 1", ""}, {"Chain", ""}}, [](CFilterBuilderDoc& doc) {
    CFilter* chain = doc.GetFilter(1);
    const int low = chain->InsertItemPair(1, FindFilterClass("CFilterLowPass"));
    const int click = chain->InsertItemPair(low + 1, FindFilterClass("CFilterDeClick"));
    chain->InsertItemPair(click + 1, FindFilterClass("CFilterReverse"));
  });
  CFilterBuilderDlg dialog(CFilterBuilderDlg::kBuilderTemplateId, nullptr, Folder());
  dialog.OnInitDialog();
  dialog.View()->resize(300, 300);
  bool browserShowedChain = false;
  OnFilterDialog(nullptr, [&](CFilterBuilderDlg& browser) {
    EXPECT_EQ(browser.TemplateId(), CFilterBuilderDlg::kBrowserTemplateId);
    EXPECT_FALSE(browser.View()->editable);
    browser.OnFilterSelChange(1);
    browserShowedChain = browser.View()->CurrentFilter() == browser.Document()->GetFilter(1);
    browser.OnCommand(IDOK);
  });
  dialog.OnCommand(CFilterBuilderDlg::kInsertMyFilterId);
  EXPECT_TRUE(browserShowedChain);
  CFilterBuilderDoc& doc = *dialog.Document();
  EXPECT_EQ(doc.GetCurrent(), 0);  // the view shows the filter it showed before
  EXPECT_TRUE(dialog.View()->IsInsertMode());
  const CFilter& target = *doc.GetFilter(0);
  ui_test::PostClick(dialog.View()->viewport(), dialog.View()->ItemPoint(target.GetNext(target.GetStart())));
  QCoreApplication::processEvents();
  EXPECT_FALSE(dialog.View()->IsInsertMode());
  EXPECT_EQ(dialog.Mode(), 0);
  EXPECT_EQ(Chain(target),
            (std::vector<std::string>{"", "", "LowPass", "", "DeClick", "", "Reverse", "", ""}));
  // The browser wrote nothing: the stored chain filter is untouched and no second copy.
  CFilterBuilderDoc stored;
  ASSERT_EQ(stored.LoadFile(DocPath()), FilterDocLoad::Loaded);
  EXPECT_EQ(stored.GetFilter(0)->GetItemCount(), 3);
}

TEST_F(FilterBuilderTest, DamagedFileIsReportedOnceAndLeftAlone) {
  testing_support::WriteFileBytes(DocPath(), testing_support::Bytes{0x01, 0x00, 0x0A, 'M', 'y'});
  const testing_support::Bytes damaged = testing_support::ReadFileBytes(DocPath());
  CFilterBuilderDlg dialog(CFilterBuilderDlg::kBuilderTemplateId, nullptr, Folder());
  dialog.OnInitDialog();
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_NE(Texts()[0].find(DocPath() + " is damaged ("), std::string::npos) << Texts()[0];
  EXPECT_EQ(dialog.Document()->GetNames(), std::vector<std::string>{"MyFilter 1"});
  OnFilterDialog(nullptr, [](CFilterBuilderDlg& browser) { browser.OnCommand(IDCANCEL); });
  dialog.OnCommand(CFilterBuilderDlg::kInsertMyFilterId);
  EXPECT_EQ(user.Messages().size(), 1u);  // the browser reads no file
  EXPECT_FALSE(dialog.View()->IsInsertMode());
  dialog.OnCommand(IDOK);
  EXPECT_EQ(testing_support::ReadFileBytes(DocPath()), damaged);  // nothing changed: not written over
}

// A "sonrest.fbd" that is there but cannot be read (too large to be a filter document, a folder
// or a named pipe in its place, no read permission) is reported when a dialog opens and is
// never written over. Unchanged, OK writes nothing and says nothing more. Changed, every way
// out that saves (Close, Esc, Test, Filter builder, MyFilter) refuses the save with one
// message and still ends the dialog. The file keeps its inode, size, mode and time; a named
// pipe is never waited on.
TEST_F(FilterBuilderTest, AnUnreadableFileIsNeverWrittenOverAndEveryWayOutStillEnds) {
  for (const testing_support::UnreadableCase& c : testing_support::UnreadableWholeFileCases()) {
    SCOPED_TRACE(testing_support::UnreadableName(c.kind));
    user.Clear();
    std::optional<testing_support::OtherUserScope> unprivileged;
    if (!testing_support::MakeUnreadable(c.kind, DocPath(), testing_support::Bytes{0x01, 0x00}, dir.Path(),
                                         unprivileged))
      GTEST_SKIP() << unprivileged->Why();
    testing_support::PipeWaitGuard guard(DocPath());
    const testing_support::FileIdentity before = testing_support::IdentityOf(DocPath());
    const std::string opened = DocPath() + " cannot be read " + c.reason;
    {
      CFilterBuilderDlg dialog(CFilterBuilderDlg::kBuilderTemplateId, nullptr, Folder());
      dialog.OnInitDialog();
      ASSERT_EQ(user.Messages().size(), 1u);
      EXPECT_NE(Texts()[0].find(opened), std::string::npos) << Texts()[0];
      EXPECT_EQ(dialog.Document()->GetNames(), std::vector<std::string>{"MyFilter 1"});
      dialog.show();
      dialog.OnCommand(IDOK);
      EXPECT_FALSE(dialog.isVisible());
      EXPECT_EQ(user.Messages().size(), 1u);  // nothing to save, nothing refused
    }
    for (unsigned id : {1u, 2u, CFilterBuilderDlg::kTestId, CFilterBuilderDlg::kFilterBuilderId,
                        CFilterBuilderDlg::kMyFilterId}) {
      user.Clear();
      FilterDialogReturnStack().clear();
      CFilterBuilderDlg dialog(CFilterBuilderDlg::kBuilderTemplateId, nullptr, Folder());
      dialog.OnInitDialog();
      dialog.OnCommand(CFilterBuilderDlg::kNewId);
      dialog.show();
      dialog.OnCommand(id);
      EXPECT_FALSE(dialog.isVisible()) << id;
      ASSERT_EQ(user.Messages().size(), 2u) << id;
      EXPECT_NE(Texts()[0].find(opened), std::string::npos) << Texts()[0];
      EXPECT_EQ(Texts()[1].rfind("Nothing was saved: " + opened, 0), 0u) << Texts()[1];
    }
    unprivileged.reset();
    EXPECT_FALSE(guard.Waited());
    EXPECT_EQ(testing_support::IdentityOf(DocPath()), before);
  }
  FilterDialogReturnStack().clear();
  std::filesystem::remove_all(DocPath());
}

TEST_F(FilterBuilderTest, AFailedSaveKeepsTheDialogOpen) {
  CFilterBuilderDlg dialog(CFilterBuilderDlg::kBuilderTemplateId, nullptr, Folder());
  dialog.OnInitDialog();
  dialog.OnCommand(CFilterBuilderDlg::kNewId);
  // The file's place is taken by a folder: the save cannot succeed.
  std::filesystem::create_directories(DocPath());
  dialog.show();
  for (unsigned id : {1u, 2u, CFilterBuilderDlg::kTestId, CFilterBuilderDlg::kMyFilterId}) {
    user.Clear();
    dialog.OnCommand(id);
    EXPECT_TRUE(dialog.isVisible()) << id;
    EXPECT_EQ(user.Messages().size(), 1u) << id;
  }
  EXPECT_TRUE(FilterDialogReturnStack().empty());
  std::filesystem::remove(DocPath());
  dialog.OnCommand(IDOK);
  EXPECT_FALSE(dialog.isVisible());
  CFilterBuilderDoc stored;
  ASSERT_EQ(stored.LoadFile(DocPath()), FilterDocLoad::Loaded);
  EXPECT_EQ(stored.GetFilterCount(), 2);
}

TEST_F(FilterBuilderTest, EscDuringARunIsBreakAndOpensNothing) {
  StoreDocument({{"Low", ""}}, [](CFilterBuilderDoc& doc) {
    doc.GetFilter(0)->InsertItemPair(1, FindFilterClass("CFilterLowPass"));
  });
  CWaveWnd* wave = OpenSource("long.wav", kRate * 4);
  ASSERT_NE(wave, nullptr);
  const std::string out = dir.File("out.wav");
  CFilterBuilderDlg dialog(CFilterBuilderDlg::kMyFilterTemplateId, wave, Folder());
  dialog.SetDestination(out);
  dialog.OnInitDialog();
  dialog.show();
  ui_test::PostKey(&dialog, Qt::Key_Escape);
  dialog.OnCommand(CFilterBuilderDlg::kProcessId);
  EXPECT_TRUE(dialog.BreakRequested());
  EXPECT_FALSE(dialog.IsRunning());
  EXPECT_TRUE(dialog.isVisible());  // the dialog stays open
  EXPECT_NE(dialog.result(), static_cast<int>(CFilterBuilderDlg::kProcessId));
  EXPECT_EQ(dialog.GetItemText(CFilterBuilderDlg::kProcessId), "#@&Process");
  EXPECT_TRUE(dialog.GetDlgItem(1)->isEnabled());
  // Now Esc closes it.
  dialog.OnCommand(IDCANCEL);
  EXPECT_EQ(dialog.result(), IDCANCEL);
}

TEST_F(FilterBuilderTest, DeClickSheetWritesTheBlockOnlyOnOk) {
  auto item = CreateFilterItem("CFilterDeClick");
  auto& deClick = static_cast<CFilterDeClick&>(*item);
  deClick.Set({-1.0f, 3.2f, 0.2f, 0, 20});
  const auto answer = [](bool ok) {
    WhenModalShows([ok](QWidget* modal) {
      auto* sheet = qobject_cast<CFBPropertyDlg*>(modal);
      if (!sheet) return false;
      auto* page = static_cast<CFBPropPageDeClick*>(sheet->Page(0));
      page->SetChecked(CFBPropPageDeClick::kCheckIds[0], true);
      page->OnCommand(CFBPropPageDeClick::kCheckIds[0]);
      page->OnCommand(CFBPropPageDeClick::kDefaultId);
      if (ok) {
        sheet->Page(1)->SetChecked(1266, true);
        sheet->OnOK();
      } else {
        sheet->OnCancel();
      }
      return true;
    });
  };
  answer(false);
  EXPECT_EQ(EditFilterItemProperties(deClick, nullptr), 2);
  EXPECT_EQ(deClick.Get(), (CFilterDeClick::Params{-1.0f, 3.2f, 0.2f, 0, 20}));
  answer(true);
  EXPECT_EQ(EditFilterItemProperties(deClick, nullptr), 1);
  const CFilterDeClick::Params p = deClick.Get();
  EXPECT_FLOAT_EQ(p.smoothing, 0.05f);
  EXPECT_FLOAT_EQ(p.threshold, 3.2f);
  EXPECT_FLOAT_EQ(p.postfiltering, 0.2f);
  EXPECT_EQ(p.mode, 1);
  EXPECT_EQ(p.maxAlarm, 60);
  // A file item has no sheet.
  auto file = CreateFilterItem("CFilterFile");
  ASSERT_TRUE(file);
  EXPECT_EQ(EditFilterItemProperties(*file, nullptr), 2);
}

TEST_F(FilterBuilderTest, MyFilterCommandRunsOpensAndRegistersTheResult) {
  StoreDocument({{"Low and back", ""}}, [](CFilterBuilderDoc& doc) {
    CFilter* f = doc.GetFilter(0);
    const int low = f->InsertItemPair(1, FindFilterClass("CFilterLowPass"));
    f->InsertItemPair(low + 1, FindFilterClass("CFilterReverse"));
  });
  const std::string root = shell_test::MakeTreeRoot(dir.File("SONG__00.WAV"), kRate,
                                                    toolbox_test::Sine(kRate, 300.0, kRate, 9000));
  CWaveWnd* wave = shell_test::OpenWaveWindow(*frame, root);
  ASSERT_NE(wave, nullptr);
  ASSERT_TRUE(wave->IsRegistered());
  frame->SetSource(wave);
  bool changeHidden = false;
  OnFilterDialog(nullptr, [&](CFilterBuilderDlg& d) {
    changeHidden = !d.GetDlgItem(CAuditionDlg::kChangeId)->isVisible();
    d.OnCommand(CFilterBuilderDlg::kProcessId);
  });
  frame->OnCommand(40084);
  EXPECT_TRUE(changeHidden);
  const std::string node = dir.File("SONG__01.WAV");
  ASSERT_TRUE(plat::PathExists(node));
  ISoundWindow* shown = frame->FindWindowByPath(node);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(frame->GetDestinationWindow(), shown);
  EXPECT_EQ(toolbox_test::ReadWav(node).size(), static_cast<std::size_t>(kRate));
  CSoundInfo info;
  ASSERT_TRUE(info.Load(dir.File("SONG__01.INF")));
  EXPECT_EQ(info.producingCode, 17);
  std::vector<int> codes;
  for (const auto& entry : info.history) codes.push_back(entry.code);
  EXPECT_EQ(codes, (std::vector<int>{5, 16}));  // one record per step, in run order
  // The user-defined filter's record carries the filter's name.
  EXPECT_STREQ(reinterpret_cast<const char*>(info.producingBlock.data()), "Low and back");
  EXPECT_TRUE(Texts().empty()) << Texts()[0];
}

// Break once a MyFilter run on a registered source is under way: the run says it was
// interrupted, and leaves neither result nor detection file, no registration and no window.
TEST_F(FilterBuilderTest, BreakDuringAMyFilterRunSaysSoAndKeepsNothingOfIt) {
  StoreDocument({{"Clicks", ""}}, [](CFilterBuilderDoc& doc) {
    doc.GetFilter(0)->InsertItemPair(1, FindFilterClass("CFilterDeClick"));
  });
  std::vector<std::int16_t> v = toolbox_test::Sine(kRate * 20, 500.0, kRate, 4000);
  for (std::size_t i = 1000; i < v.size(); i += 3000) v[i] = 30000;  // clicks
  const std::string root = shell_test::MakeTreeRoot(dir.File("SONG__00.WAV"), kRate, v);
  CWaveWnd* wave = shell_test::OpenWaveWindow(*frame, root);
  ASSERT_NE(wave, nullptr);
  ASSERT_TRUE(wave->IsRegistered());
  frame->SetSource(wave);
  const std::string node = dir.File("SONG__01.WAV");
  bool brokeWhileWriting = false;
  OnFilterDialog(nullptr, [&](CFilterBuilderDlg& d) {
    // Break as soon as the DeClick step has reported progress, from the events the run pumps.
    auto* bar = qobject_cast<QProgressBar*>(d.GetDlgItem(CFilterBuilderDlg::kProgressId));
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (!brokeWhileWriting && d.IsRunning() && bar->value() >= 1) {
        brokeWhileWriting = true;
        d.OnCancel();
      }
    });
    poll.start(0);
    d.OnCommand(CFilterBuilderDlg::kProcessId);
    poll.stop();
    EXPECT_FALSE(d.IsRunning());
    d.OnCommand(IDCANCEL);
  });
  frame->OnCommand(40084);
  ASSERT_TRUE(brokeWhileWriting);
  EXPECT_EQ(Texts(), std::vector<std::string>({plat::LoadString(5596)}));
  for (const char* name : {"SONG__01.WAV", "SONG__01.DET", "SONG__01.det", "SONG__01.INF"})
    EXPECT_FALSE(plat::PathExists(dir.File(name))) << name;
  EXPECT_EQ(frame->FindWindowByPath(node), nullptr);
  CSoundTree tree;
  ASSERT_EQ(tree.Open(root), 0);
  EXPECT_FALSE(tree.IsUsed(1));
}

}  // namespace

namespace {

TEST_F(FilterBuilderTest, FullDialogOpensTheResultAndItsDetectionFile) {
  StoreDocument({{"Clicks", ""}}, [](CFilterBuilderDoc& doc) {
    doc.GetFilter(0)->InsertItemPair(1, FindFilterClass("CFilterDeClick"));
  });
  std::vector<std::int16_t> v = toolbox_test::Sine(kRate, 500.0, kRate, 4000);
  for (std::size_t i = 1000; i < v.size(); i += 3000) v[i] = 30000;  // clicks
  const std::string src = toolbox_test::WriteWav(dir, "clicks.wav", kRate, 1, v);
  CWaveWnd* wave = shell_test::OpenWaveWindow(*frame, src);
  ASSERT_NE(wave, nullptr);
  frame->SetSource(wave);
  ASSERT_TRUE(frame->IsCommandEnabled(40089));
  std::vector<unsigned> seen;
  OnFilterDialog(&seen, [](CFilterBuilderDlg& d) { d.OnCommand(CFilterBuilderDlg::kProcessId); });
  frame->OnCommand(40089);
  ASSERT_EQ(seen, std::vector<unsigned>{302});
  const std::string out = frame->m_strProcDestName;
  ISoundWindow* result = frame->FindWindowByPath(out);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->GetKind(), kWaveWindowKind);
  EXPECT_EQ(frame->GetDestinationWindow(), result);
  ISoundWindow* flags = frame->FindWindowByPath(MakeDetFilePath(out));
  ASSERT_NE(flags, nullptr);
  EXPECT_EQ(flags->GetKind(), kBinaryWindowKind);
  EXPECT_TRUE(Texts().empty()) << Texts()[0];
}

TEST_F(FilterBuilderTest, MyFilterAsksBeforeReplacingAnExistingResult) {
  ExpectProcessAsksBeforeReplacing(40084);
}

TEST_F(FilterBuilderTest, FullDialogAsksBeforeReplacingAnExistingResult) {
  ExpectProcessAsksBeforeReplacing(40089);
}

}  // namespace

namespace {

// MyFilter, DeClick then LowPass, over the whole source or a block of it: a Break in the
// first or in the last step, or either step failing (its writes refused past 4,096 bytes, as
// on a full disk), says so once, and keeps the dialog open, and leaves the folder as it was: an
// earlier result and its detection file byte for byte (of another length than the source,
// so a block run needs a full copy of the source), and no file made for the run; their
// windows are neither reloaded nor left on a deleted file, and no window opens.
TEST_F(FilterBuilderTest, BreakOrAFailedStepKeepsTheEarlierResultItsFlagsAndTheirWindows) {
  StoreDeClickThenLowPass();
  CWaveWnd* wave = OpenClickedSource(kRate * 5);
  ASSERT_NE(wave, nullptr);
  const struct {
    const char* what;
    bool block;
    const char* step;  // where the run ends
    bool fails;        // a failed step, not a Break
    bool earlier;      // an earlier result and detection file, shown
  } cases[] = {
      {"All, Break in DeClick", false, "DeClick", false, false},
      {"All, Break in DeClick over an earlier result", false, "DeClick", false, true},
      {"All, Break in LowPass", false, "LowPass", false, false},
      {"All, Break in LowPass over an earlier result", false, "LowPass", false, true},
      {"Block, Break in DeClick", true, "DeClick", false, false},
      {"Block, Break in DeClick over an earlier result", true, "DeClick", false, true},
      {"Block, Break in LowPass", true, "LowPass", false, false},
      {"Block, Break in LowPass over an earlier result", true, "LowPass", false, true},
      {"All, DeClick fails over an earlier result", false, "DeClick", true, true},
      {"Block, DeClick fails over an earlier result", true, "DeClick", true, true},
      {"All, LowPass fails over an earlier result", false, "LowPass", true, true},
      {"Block, LowPass fails over an earlier result", true, "LowPass", true, true},
      {"All, DeClick fails", false, "DeClick", true, false},
      {"Block, LowPass fails", true, "LowPass", true, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    user.Clear();
    const std::string out = dir.File("out" + std::to_string(n++) + ".wav");
    ShownPair shown;
    if (c.earlier) {
      shown = ShowEarlierPair(out, kRate);
      ASSERT_NE(shown.result, nullptr);
    }
    frame->SetSource(wave);
    wave->SelectRange(kRate, kRate * 2);
    const auto before = testing_support::FolderFiles(dir.Path());
    bool ended = false;
    bool stayedOpen = false;
    OnFilterDialog(nullptr, [&](CFilterBuilderDlg& d) {
      d.SetDestination(out);
      if (c.block) {
        auto* block = qobject_cast<QAbstractButton*>(d.GetDlgItem(CFilterBuilderDlg::kRangeBlockId));
        EXPECT_TRUE(block->isEnabled());
        block->setChecked(true);
      }
      auto* bar = qobject_cast<QProgressBar*>(d.GetDlgItem(CFilterBuilderDlg::kProgressId));
      std::optional<testing_support::FileSizeLimit> limit;
      // From the events the run pumps: the failing step is limited as it starts; the Break
      // comes once the step has reported progress, so that it has written part of its output.
      QTimer poll;
      QObject::connect(&poll, &QTimer::timeout, [&] {
        if (ended || !d.IsRunning() || d.GetItemText(CFilterBuilderDlg::kCurrentToolId) != c.step) return;
        if (c.fails) {
          limit.emplace(4096);
          ended = true;
        } else if (bar->value() >= 1) {
          ended = true;
          d.OnCancel();
        }
      });
      poll.start(0);
      d.OnCommand(CFilterBuilderDlg::kProcessId);
      poll.stop();
      limit.reset();
      stayedOpen =
          d.isVisible() && !d.IsRunning() && d.result() != static_cast<int>(CFilterBuilderDlg::kProcessId);
      d.OnCommand(IDCANCEL);
    });
    frame->OnCommand(40084);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(stayedOpen);
    // Every message: a Break says only that; a failed step says once where the run failed,
    // why, and that the result the user chose was not written, the earlier one kept (never
    // the scratch file the step wrote, nor a second message after the step's own).
    const std::vector<std::string> said =
        !c.fails ? std::vector<std::string>{plat::LoadString(5596)}
                 : std::vector<std::string>{
                       plat::FormatText(plat::LoadString(c.earlier ? 5925 : 5926).c_str(), c.step,
                                        plat::LoadString(5872).c_str(), PathForText(out).c_str())};
    EXPECT_EQ(TextsWithScratchNames(), said);
    EXPECT_EQ(testing_support::FolderFiles(dir.Path()), before);
    if (c.earlier) {
      EXPECT_EQ(frame->FindWindowByPath(out), shown.result);
      EXPECT_EQ(frame->FindWindowByPath(MakeDetFilePath(out)), shown.flags);
      EXPECT_TRUE(shown.result->HasUndo());
      EXPECT_TRUE(shown.flags->HasUndo());
    } else {
      EXPECT_EQ(frame->FindWindowByPath(out), nullptr);
      EXPECT_EQ(frame->FindWindowByPath(MakeDetFilePath(out)), nullptr);
    }
  }
}

// A block run of MyFilter (DeClick, then LowPass) into a kept destination, one of the
// source's format and length, writes the block into it in place, and the run's flags into its
// detection file. A detection file that cannot be written (a named pipe under its name, a file
// this user may only read) refuses the run before anything is written: one message names it,
// and both files are as they were. A write that stops part way through the block (a file-size
// limit inside it) is said once, naming the destination and the cause; the window showing the
// destination shows it as it is on disk, and nothing else in the folder changed.
TEST_F(FilterBuilderTest, ABlockRunIntoAKeptDestinationWritesNothingUntilItsDetectionFileOpens) {
  StoreDeClickThenLowPass();
  constexpr int kFrames = kRate * 2;
  CWaveWnd* wave = OpenClickedSource(kFrames);
  ASSERT_NE(wave, nullptr);
  enum class Det { NamedPipe, ReadOnly, SizeLimit };
  // The read-only case last: it is skipped where no other user can be taken.
  for (const Det kind : {Det::NamedPipe, Det::SizeLimit, Det::ReadOnly}) {
    SCOPED_TRACE(kind == Det::NamedPipe ? "named pipe" : kind == Det::ReadOnly ? "read-only" : "size limit");
    const std::string out = dir.File(kind == Det::NamedPipe ? "piped.wav" : kind == Det::ReadOnly ? "locked.wav" : "full.wav");
    const std::string det = MakeDetFilePath(out);
    toolbox_test::WriteWav(dir, out.substr(out.rfind('/') + 1), kRate, 1, toolbox_test::Sine(kFrames, 900.0, kRate, 3000));
    if (kind == Det::NamedPipe) {
      ASSERT_EQ(mkfifo(det.c_str(), 0600), 0);
    } else if (kind == Det::ReadOnly) {
      ASSERT_EQ(WriteDetFileZeros(det, kFrames, -1), kFrames);
    }
    CWaveWnd* shown = shell_test::OpenWaveWindow(*frame, out);
    ASSERT_NE(shown, nullptr);
    frame->SetSource(wave);
    wave->SelectRange(30000, 39999);  // bytes 60,044 to 80,044 of the destination
    const auto before = testing_support::FolderFiles(dir.Path());
    std::optional<testing_support::OtherUserScope> other;
    if (kind == Det::ReadOnly) {
      other.emplace(dir.Path());
      if (!other->Active()) GTEST_SKIP() << other->Why();
      ASSERT_EQ(chmod(det.c_str(), 0444), 0);
    }
    user.Clear();
    OnFilterDialog(nullptr, [&](CFilterBuilderDlg& d) {
      d.SetDestination(out);
      qobject_cast<QAbstractButton*>(d.GetDlgItem(CFilterBuilderDlg::kRangeBlockId))->setChecked(true);
      std::optional<testing_support::FileSizeLimit> limit;
      if (kind == Det::SizeLimit) limit.emplace(70000);
      d.OnCommand(CFilterBuilderDlg::kProcessId);
      limit.reset();
      d.OnCommand(IDCANCEL);
    });
    user.ScriptAnswers({plat::IDYES});  // write into the destination
    frame->OnCommand(40084);
    other.reset();
    // Every message but the question before the run.
    std::vector<std::string> said;
    for (const auto& m : user.Messages())
      if ((m.style & plat::MB_ICONQUESTION) != plat::MB_ICONQUESTION) said.push_back(m.text);
    if (kind == Det::SizeLimit) {
      ASSERT_EQ(said.size(), 1u) << (said.empty() ? std::string("nothing said") : said[0] + "\n" + said.back());
      EXPECT_NE(said[0].find(PathForText(out)), std::string::npos) << said[0];
      EXPECT_NE(said[0].find(plat::LoadString(5872)), std::string::npos) << said[0];
      const std::vector<std::int16_t> disk = toolbox_test::ReadWav(out);
      std::vector<std::int16_t> inWindow(disk.size());
      CWaveFile* file = shown->GetFile();
      ASSERT_EQ(file->GetLengthFrames(), static_cast<std::int64_t>(disk.size()));
      ASSERT_GE(file->SeekFrame(0, 0), 0);
      file->ReadFrames(inWindow.data(), static_cast<std::int32_t>(inWindow.size()));
      EXPECT_EQ(inWindow, disk);
      auto after = testing_support::FolderFiles(dir.Path());
      after.erase("full.wav");
      auto expected = before;
      expected.erase("full.wav");
      EXPECT_EQ(after, expected);
    } else {
      EXPECT_EQ(said, std::vector<std::string>{
                          plat::FormatText(plat::LoadString(5165).c_str(), PathForText(det).c_str())});
      EXPECT_EQ(testing_support::FolderFiles(dir.Path()), before);
      if (kind == Det::NamedPipe) {
        struct stat st {};
        ASSERT_EQ(lstat(det.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
      }
    }
  }
}

// MyFilter over a block into a destination that must first become a full copy of the source,
// on a disk that cannot take that copy (a file-size limit stands in for a full disk): one
// message names the destination and the cause; the earlier destination and its detection file
// stay byte for byte with their windows (or no file is made), nothing is left beside them, and
// the dialog stays open.
TEST_F(FilterBuilderTest, ABlockRunWhoseCopyOfTheSourceCannotBeWrittenSaysSoOnce) {
  StoreDocument({{"Low", ""}}, [](CFilterBuilderDoc& doc) {
    doc.GetFilter(0)->InsertItemPair(1, FindFilterClass("CFilterLowPass"));
  });
  CWaveWnd* wave = OpenClickedSource(kRate * 2);
  ASSERT_NE(wave, nullptr);
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "over an earlier result" : "a new result");
    user.Clear();
    const std::string out = dir.File(earlier ? "kept.wav" : "new.wav");
    ShownPair shown;
    if (earlier) {
      shown = ShowEarlierPair(out, kRate);
      ASSERT_NE(shown.result, nullptr);
    }
    frame->SetSource(wave);
    wave->SelectRange(kRate / 2, kRate);
    const auto before = testing_support::FolderFiles(dir.Path());
    bool stayedOpen = false;
    OnFilterDialog(nullptr, [&](CFilterBuilderDlg& d) {
      d.SetDestination(out);
      qobject_cast<QAbstractButton*>(d.GetDlgItem(CFilterBuilderDlg::kRangeBlockId))->setChecked(true);
      {
        testing_support::FileSizeLimit limit(60000);
        d.OnCommand(CFilterBuilderDlg::kProcessId);
      }
      stayedOpen =
          d.isVisible() && !d.IsRunning() && d.result() != static_cast<int>(CFilterBuilderDlg::kProcessId);
      d.OnCommand(IDCANCEL);
    });
    frame->OnCommand(40084);
    EXPECT_TRUE(stayedOpen);
    std::vector<std::string> said;
    for (const auto& m : user.Messages())
      if ((m.style & plat::MB_ICONQUESTION) != plat::MB_ICONQUESTION) said.push_back(m.text);
    EXPECT_EQ(said, std::vector<std::string>{plat::FormatText(plat::LoadString(earlier ? 5868 : 5869).c_str(),
                                                              PathForText(out).c_str(),
                                                              plat::LoadString(5872).c_str())});
    EXPECT_EQ(testing_support::FolderFiles(dir.Path()), before);
    if (earlier) {
      EXPECT_EQ(frame->FindWindowByPath(out), shown.result);
      EXPECT_EQ(frame->FindWindowByPath(MakeDetFilePath(out)), shown.flags);
      EXPECT_TRUE(shown.result->HasUndo());
    } else {
      EXPECT_EQ(frame->FindWindowByPath(out), nullptr);
    }
  }
}

// A step that fails without a failed write (a LowPass above the band of a Resample before
// it, which the LowPass refuses) says why in its own words, then where the run failed; the
// earlier result stays byte for byte and the dialog stays open.
TEST_F(FilterBuilderTest, AStepThatFailsWithoutAFailedWriteSaysItsOwnMessageThenWhereTheRunFailed) {
  StoreDocument({{"Narrow", ""}}, [](CFilterBuilderDoc& doc) {
    CFilter* f = doc.GetFilter(0);
    const int resample = f->InsertItemPair(1, FindFilterClass("CFilterResample"));
    dynamic_cast<CFilterResample*>(f->GetItem(resample))->SetRate(8000);
    const int low = f->InsertItemPair(resample + 1, FindFilterClass("CFilterLowPass"));
    dynamic_cast<CFilterIirItem*>(f->GetItem(low))->Set({6000, 0, 0, 0});
  });
  CWaveWnd* wave = OpenClickedSource(kRate);
  ASSERT_NE(wave, nullptr);
  const std::string out = dir.File("narrow.wav");
  toolbox_test::WriteWav(dir, "narrow.wav", kRate, 1, toolbox_test::Sine(kRate / 2, 900.0, kRate, 3000));
  frame->SetSource(wave);
  const auto before = testing_support::FolderFiles(dir.Path());
  user.Clear();
  bool stayedOpen = false;
  OnFilterDialog(nullptr, [&](CFilterBuilderDlg& d) {
    d.SetDestination(out);
    d.OnCommand(CFilterBuilderDlg::kProcessId);
    stayedOpen =
        d.isVisible() && !d.IsRunning() && d.result() != static_cast<int>(CFilterBuilderDlg::kProcessId);
    d.OnCommand(IDCANCEL);
  });
  user.ScriptAnswers({plat::IDYES});  // replace narrow.wav
  frame->OnCommand(40084);
  EXPECT_TRUE(stayedOpen);
  std::vector<std::string> said;
  for (const auto& m : user.Messages())
    if ((m.style & plat::MB_ICONQUESTION) != plat::MB_ICONQUESTION) said.push_back(m.text);
  ASSERT_EQ(said.size(), 2u) << testing::PrintToString(said);
  EXPECT_EQ(said[0].find(PathForText(out)), std::string::npos) << said[0];
  EXPECT_EQ(said[1], plat::FormatText(plat::LoadString(5598).c_str(), "LowPass", PathForText(out).c_str()));
  EXPECT_EQ(testing_support::FolderFiles(dir.Path()), before);
  EXPECT_EQ(frame->FindWindowByPath(out), nullptr);
}

using testing_support::TempFolderScope;

// MyFilter (DeClick, then LowPass) over a block into a kept destination, one of the source's
// format and length shown with its detection file, while the temporary folder cannot take the
// run's copy of the padded block (a file-size limit below that copy stands in for a full
// disk): one message names the destination and the cause and says that it is kept; the
// destination and its detection file stay byte for byte with their windows, nothing is left
// beside them or in the temporary folder, no window opens and the dialog stays open.
TEST_F(FilterBuilderTest, ABlockRunWhoseScratchCopyStopsShortSaysSoOnceAndKeepsTheDestination) {
  StoreDeClickThenLowPass();
  constexpr int kFrames = kRate * 2;
  CWaveWnd* wave = OpenClickedSource(kFrames);
  ASSERT_NE(wave, nullptr);
  const std::string out = dir.File("kept.wav");
  const ShownPair shown = ShowEarlierPair(out, kFrames);
  ASSERT_NE(shown.result, nullptr);
  frame->SetSource(wave);
  // Frames 11,025 to 22,050, padded by 10,000 frames on each side: a copy of 62,096 bytes.
  wave->SelectRange(kRate / 2, kRate);
  const testing_support::TempDir scratch;
  const auto before = testing_support::FolderFiles(dir.Path());
  user.Clear();
  bool stayedOpen = false;
  OnFilterDialog(nullptr, [&](CFilterBuilderDlg& d) {
    d.SetDestination(out);
    qobject_cast<QAbstractButton*>(d.GetDlgItem(CFilterBuilderDlg::kRangeBlockId))->setChecked(true);
    {
      const TempFolderScope temporary(scratch.Path());
      const testing_support::FileSizeLimit limit(30000);
      d.OnCommand(CFilterBuilderDlg::kProcessId);
    }
    stayedOpen =
        d.isVisible() && !d.IsRunning() && d.result() != static_cast<int>(CFilterBuilderDlg::kProcessId);
    d.OnCommand(IDCANCEL);
  });
  user.ScriptAnswers({plat::IDYES});  // write into the destination
  frame->OnCommand(40084);
  EXPECT_TRUE(stayedOpen);
  std::vector<std::string> said;
  for (const auto& m : user.Messages())
    if ((m.style & plat::MB_ICONQUESTION) != plat::MB_ICONQUESTION) said.push_back(m.text);
  EXPECT_EQ(said,
            std::vector<std::string>{plat::FormatText(
                plat::LoadString(5868).c_str(), PathForText(out).c_str(), plat::LoadString(5872).c_str())});
  EXPECT_EQ(testing_support::FolderFiles(dir.Path()), before);
  EXPECT_TRUE(testing_support::FolderListing(scratch.Path()).empty())
      << testing::PrintToString(testing_support::FolderListing(scratch.Path()));
  EXPECT_EQ(frame->FindWindowByPath(out), shown.result);
  EXPECT_EQ(frame->FindWindowByPath(MakeDetFilePath(out)), shown.flags);
  EXPECT_TRUE(shown.result->HasUndo());
  EXPECT_TRUE(shown.flags->HasUndo());
}

// Every report of the run is answered "go on", while the dialog's Break is pressed at the
// end of each step: each step answers done before a Break could reach it.
class LateBreakDlg : public CFilterBuilderDlg {
 public:
  using CFilterBuilderDlg::CFilterBuilderDlg;
  int Progress(double fraction) override {
    CFilterBuilderDlg::Progress(fraction);
    if (fraction >= 1.0) OnCancel();
    return 0;
  }
};

// A done run over an earlier result and detection file shown in windows replaces both and
// reloads their windows (the undo copies go), through MyFilter and through a dialog whose
// Break came after the last step had answered done; no file made for the run stays. A done
// DeClick then Resample leaves no detection file.
TEST_F(FilterBuilderTest, ADoneRunReplacesTheEarlierResultAndItsFlagsAndReloadsTheirWindows) {
  const auto store = [this](const char* last) {
    StoreDocument({{"Clicks", ""}}, [last](CFilterBuilderDoc& doc) {
      CFilter* f = doc.GetFilter(0);
      const int click = f->InsertItemPair(1, FindFilterClass("CFilterDeClick"));
      const int step = f->InsertItemPair(click + 1, FindFilterClass(last));
      if (auto* resample = dynamic_cast<CFilterResample*>(f->GetItem(step))) resample->SetRate(kRate / 2);
    });
  };
  store("CFilterLowPass");
  CWaveWnd* wave = OpenClickedSource(kRate * 2);
  ASSERT_NE(wave, nullptr);
  for (const bool lateBreak : {false, true}) {
    SCOPED_TRACE(lateBreak ? "Break after the last step" : "MyFilter");
    user.Clear();
    const std::string out = dir.File(lateBreak ? "late.wav" : "done.wav");
    const std::string det = MakeDetFilePath(out);
    const ShownPair shown = ShowEarlierPair(out, kRate / 2);
    ASSERT_NE(shown.result, nullptr);
    frame->SetSource(wave);
    if (lateBreak) {
      // The frame's MyFilter command, with the dialog in its hands.
      LateBreakDlg dialog(CFilterBuilderDlg::kMyFilterTemplateId, wave, Folder());
      dialog.SetDestination(out);
      dialog.OnInitDialog();
      dialog.show();
      dialog.OnCommand(CFilterBuilderDlg::kProcessId);
      EXPECT_TRUE(dialog.BreakRequested());
      ASSERT_EQ(dialog.result(), static_cast<int>(CFilterBuilderDlg::kProcessId));
      frame->OpenFilterResults(dialog.Results(), out);
    } else {
      OnFilterDialog(nullptr, [&](CFilterBuilderDlg& d) {
        d.SetDestination(out);
        d.OnCommand(CFilterBuilderDlg::kProcessId);
      });
      frame->OnCommand(40084);
    }
    // Nothing but, perhaps, the question before a file is replaced.
    for (const std::string& text : Texts()) EXPECT_EQ(text, plat::LoadString(5027));
    EXPECT_EQ(toolbox_test::ReadWav(out).size(), static_cast<std::size_t>(kRate * 2));
    EXPECT_EQ(GetDetFileLength(det), kRate * 2);
    EXPECT_EQ(frame->FindWindowByPath(out), shown.result);
    EXPECT_EQ(frame->FindWindowByPath(det), shown.flags);
    EXPECT_FALSE(shown.result->HasUndo());
    EXPECT_FALSE(shown.flags->HasUndo());
    EXPECT_EQ(shown.result->GetLastPos(), kRate * 2 - 1);
  }

  store("CFilterResample");
  const std::string out = dir.File("resampled.wav");
  ASSERT_NE(ShowEarlierPair(out, kRate / 2).result, nullptr);
  frame->SetSource(wave);
  OnFilterDialog(nullptr, [&](CFilterBuilderDlg& d) {
    d.SetDestination(out);
    d.OnCommand(CFilterBuilderDlg::kProcessId);
  });
  frame->OnCommand(40084);
  EXPECT_FALSE(plat::PathExists(MakeDetFilePath(out)));
  QCoreApplication::processEvents();
  EXPECT_EQ(frame->FindWindowByPath(MakeDetFilePath(out)), nullptr);  // its window went with it
  WAVEFILEHEADER resampled;
  toolbox_test::ReadWav(out, &resampled);
  EXPECT_EQ(resampled.sampleRate, static_cast<std::uint32_t>(kRate / 2));
  for (const std::string& name : testing_support::FolderListing(dir.Path()))
    EXPECT_NE(name.rfind("~sonrest", 0), 0u) << name;
}

}  // namespace
