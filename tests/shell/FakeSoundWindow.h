#pragma once
// Test doubles of the sound windows: a fake window on a real MDI child of the frame, the
// factory that makes them with scripted behaviour, and a fixture with a frame on a fresh
// settings folder and recorded message boxes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/UserServices.h"
#include "shell/frame/MainMDIFrame.h"
#include "tests/support/TestFiles.h"

class CWaveWnd;

class CAuditionDlg;

namespace shell_test {

// How the next fake windows behave.
struct FakeScript {
  std::set<std::string> failOpen;    // file names (without folder) whose open fails
  std::set<std::string> failCreate;  // file names whose MDI child is not created
  int queryClose = 0;                // QueryClose's answer
  bool refuseClose = false;          // the window ignores its close
  bool raw = false;
  int minHeight = 60;           // [pixels]
  std::set<unsigned> commands;  // ids the windows handle
  // When not empty: the ids the binary windows handle instead of commands.
  std::set<unsigned> binaryCommands;
};

class FakeSoundWindow : public QMdiSubWindow, public ISoundWindow {
 public:
  FakeSoundWindow(char kind, std::string path, const FakeScript& script);
  ~FakeSoundWindow() override;

  QMdiSubWindow* SubWindow() override { return created_ ? this : nullptr; }
  char GetKind() const override { return kind_; }
  std::string GetPathName() const override { return path_; }
  bool IsOpened() const override { return opened_; }
  bool CreateForFile(CMainMDIFrame& frame) override;
  bool RestoreState(const GroupWindowRecord& record, CMainMDIFrame& frame) override;
  bool SaveState(GroupWindowRecord& record) override;
  int QueryClose() override { return script_.queryClose; }
  void UpdateTitle() override { ++titleUpdates; }
  void OnMDIActivate(bool activate, ISoundWindow*, ISoundWindow*) override {
    activations.push_back(activate);
  }
  void UpdateToolBarField(int field) override { toolBarFields.push_back(field); }
  void ReloadFile() override { ++reloads; }
  void DeleteFileCmd() override;
  int GetMinTrackHeight() const override { return script_.minHeight; }
  std::int64_t GetFirstPos() const override { return 0; }
  std::int64_t GetLastPos() const override { return 99; }
  std::string FormatPosition(std::int64_t position) const override { return std::to_string(position); }
  bool HandlesCommand(unsigned id) const override {
    const bool own = kind_ == 'B' && !script_.binaryCommands.empty();
    return (own ? script_.binaryCommands : script_.commands).count(id) > 0;
  }
  void OnCommand(unsigned id) override;
  WindowMenu GetWindowMenu() const override { return kind_ == 'W' ? WindowMenu::Wave : WindowMenu::Binary; }
  void UpdateMenuStates(IMenuState&) override {}
  void UpdateEditMenu(IMenuState&) override {}
  bool IsSource() const override { return source_; }
  bool IsDestination() const override { return destination_; }
  void SetSource(bool on) override;
  void SetDestination(bool on) override;
  void MarkDestination() override { destination_ = true; }
  bool IsRawFile() const override { return script_.raw; }
  void MarkRegistered() override { registered = true; }
  bool IsRegistered() const override { return registered; }
  bool SkipsRegisterQuestion() const override { return skipRegisterQuestion; }
  void SetSkipRegisterQuestion(bool skip) override { skipRegisterQuestion = skip; }

  // The view that synchronisation reads and changes: a plain model of a sound window's
  // cursor, display start, resolution, selection and the rest. The setters clamp as a
  // window does and, while the reporting flag is on, report to the frame's Synchronize as a
  // window does (recorded in reports).
  bool IsNotifying() const override { return notify; }
  void SetNotifying(bool on) override { notify = on; }
  void SetSynchronising(bool on) override { synchronising = on; }
  std::int64_t GetLength() const override { return length; }
  int GetSampleRate() const override { return rate; }
  std::int64_t GetCursor() const override { return cursor; }
  std::int64_t SetCursorPos(std::int64_t pos, bool update, bool scroll, bool snap) override;
  std::int64_t GetDisplayStart() const override { return start; }
  void SetDisplayStart(std::int64_t value, int mode) override;
  int GetColumnCount() const override { return columns; }
  bool IsPosVisible(std::int64_t pos) const override;
  void CenterOnCursor() override;
  std::int64_t GetSelection(std::int64_t& lo, std::int64_t& hi) const override;
  void SelectRange(std::int64_t a, std::int64_t b) override;
  void ClearSelection() override;
  bool IsToolBarVisible() const override { return toolBar; }
  void ShowToolBar(bool shown) override;
  int GetResolution() const override { return resolution; }
  int SetResolution(int r) override;
  int GetShownChannel() const override { return channel; }
  void SetShownChannel(int c) override { channel = c; }
  int GetMultiplier() const override { return multiplier; }
  int SetMultiplier(unsigned m) override;
  int GetVerticalCentre() const override { return verticalCentre; }
  void SetVerticalCentre(int centre) override;
  int GetMarkerCount() const override { return static_cast<int>(markers.size()); }
  std::int64_t GetMarkerAt(int index) const override;
  void SetMarkerAt(int index, std::int64_t pos) override;
  void RemoveMarkerAt(int index) override;
  void SetMarkerCount(int count) override;
  void Redraw() override { ++redraws; }

  bool notify = true;
  bool synchronising = false;
  std::int64_t length = 1000000;  // [positions]
  int rate = 44100;
  std::int64_t cursor = 0;
  std::int64_t start = 0;
  int columns = 500;
  int resolution = 1;
  std::int64_t selLo = -1;  // -1: no selection
  std::int64_t selHi = -1;
  bool toolBar = true;
  int channel = 0;
  int multiplier = 1;
  int verticalCentre = 0;
  std::vector<std::int64_t> markers;
  std::vector<int> reports;  // change codes reported to the frame
  int redraws = 0;

  // What the frame did to the window.
  int titleUpdates = 0;
  int reloads = 0;
  bool registered = false;
  bool skipRegisterQuestion = false;
  std::vector<bool> activations;
  std::vector<int> toolBarFields;
  std::vector<unsigned> commandsRun;
  std::function<void(unsigned)> onCommand;  // runs inside OnCommand when set

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  bool AddToFrame(CMainMDIFrame& frame);
  void ReportClosed();
  void Report(int change);

  char kind_;
  std::string path_;
  FakeScript script_;
  bool opened_ = true;
  bool created_ = false;
  bool reported_ = false;
  bool source_ = false;
  bool destination_ = false;
  CMainMDIFrame* frame_ = nullptr;
};

class FakeWindowFactory : public ISoundWindowFactory {
 public:
  bool Makes(char kind) const override { return makes.count(kind) > 0; }
  std::unique_ptr<ISoundWindow> NewWaveWindow(const std::string& path) override;
  std::unique_ptr<ISoundWindow> NewBinaryWindow(const std::string& path) override;

  FakeScript script;
  std::set<char> makes = {'W', 'B'};
  std::vector<std::string> made;  // "W:<path>" or "B:<path>" in order

 private:
  std::unique_ptr<ISoundWindow> Make(char kind, const std::string& path);
};

// Offers the program's modal dialog to act, on a short timer, until act answers true (it
// handled the dialog). For dialogs that the code under test runs itself.
void WhenModalShows(const std::function<bool(QWidget*)>& act);

// Presses button on the next audition dialog (the dialogs of Stereo, Mono, CD format, the
// filters and the rate tools), after act.
void AnswerAuditionDialog(unsigned button, std::function<void(CAuditionDlg&)> act = {});

// Acts on the next modal dialog that opens over the one active now (a dialog run from within
// a dialog the test is handling, which WhenModalShows cannot reach), until act answers true.
void WhenNestedModalShows(const std::function<bool(QWidget*)>& act);

// Answers the next file dialog the code under test runs: in folder, types names into the
// name field (as the user would: names in quotes for several files) and presses OK, or
// Cancel when ok is false.
void AnswerFileDialog(const std::string& folder, const std::string& names, bool ok = true);

// Opens path through the frame in a wave window of 800 x 300 pixels and lets it lay itself
// out; null when the frame opened nothing or a window of another kind.
CWaveWnd* OpenWaveWindow(CMainMDIFrame& frame, const std::string& path);

// Writes the 16-bit soundfile path (interleaved samples of channels at rate) as a soundtree
// root, beside its info and tree files as registering leaves them; answers path.
std::string MakeTreeRoot(const std::string& path, int rate, const std::vector<std::int16_t>& samples,
                         int channels = 1);

// Counts the screen-saver progress dialogs shown while it lives, and notes whether the last
// one would blank the screen by itself.
class SaverProgressWatch : public QObject {
 public:
  SaverProgressWatch();
  ~SaverProgressWatch() override;
  int shown = 0;
  bool autoBlank = false;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;
};

// A frame on a fresh settings folder with recorded message boxes.
class FrameFixture : public ::testing::Test {
 protected:
  FrameFixture();
  ~FrameFixture() override;

  // A file in the test's folder (created empty unless it exists).
  std::string File(const std::string& name);
  FakeSoundWindow* Open(const std::string& path, bool binary = false);
  static FakeSoundWindow* Fake(ISoundWindow* window) { return dynamic_cast<FakeSoundWindow*>(window); }

 public:
  // Handles pending events (queued notices, deferred deletes).
  static void Pump();

 protected:
  testing_support::TempDir dir;
  plat::RecordingUserServices user;
  FakeWindowFactory factory;
  std::unique_ptr<CMainMDIFrame> frame;
};

}  // namespace shell_test
