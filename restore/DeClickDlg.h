#pragma once
// CDeClickDlg: the parameter dialog of the click engine, in three forms: DeClick (template
// 11040), ReTouch (11041) and the DeClick test run (11044). It edits the shared CClickParams
// (one record for the program's run, so every form opens with the values last used),
// chooses the processing range, shows the source, result and detection names, and in the
// test run auditions a local block of the source processed with the current values.
//
// Values change through the combos (presets) and scroll bars (61 scale positions) only; the
// arithmetic and the checks are CClickDialogModel's. A refused value keeps the dialog open
// and stores nothing. Test ends the DeClick form with 1274 after posting the test command
// (40051) to the frame; the test run's Close posts the stored return command
// (g_testReturnCommand), which reopens the DeClick form with the values tried.
//
// Made on the stack by the wave window's runs (CWaveWnd::RunDeClick, RunReTouch) over the
// window, which it reaches through IRestoreHost only. Modal. User-interface thread only.

#include <array>
#include <cstdint>
#include <string>

#include "restore/ClickDialogModel.h"
#include "restore/ClickParams.h"
#include "restore/ClickRunPlan.h"
#include "ui/SkinDialog.h"

class CRestoreEngine;
class IRestoreHost;

// The command the test run's Close posts to the frame; -1 for none.
extern int g_testReturnCommand;

class CDeClickDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kDeClickTemplate = 11040;
  static constexpr unsigned kReTouchTemplate = 11041;
  static constexpr unsigned kTestTemplate = 11044;
  static constexpr int kTestBit = 0x10;
  static constexpr int kTestResult = 1274;  // the modal result of Test
  static constexpr unsigned kCmdDeClick = 40048;
  static constexpr unsigned kCmdDeClickTest = 40051;

  // Controls.
  static constexpr unsigned kSmoothingCheck = 1100, kPostfilterCheck = 1101, kThresholdCheck = 107;
  static constexpr unsigned kSmoothingCombo = 1025, kPostfilterCombo = 1026, kThresholdCombo = 1027;
  static constexpr unsigned kSmoothingEdit = 102, kPostfilterEdit = 110, kThresholdEdit = 103;
  static constexpr unsigned kSmoothingBar = 1096, kPostfilterBar = 1097, kThresholdBar = 1098;
  static constexpr unsigned kMaxAlarmEdit = 104, kMaxAlarmSpin = 1307, kDefaultButton = 1275;
  static constexpr unsigned kMusic = 2101, kSpeech = 2102;
  static constexpr unsigned kRangeAllId = 1045, kRangeWindowId = 1046, kRangeBlockId = 1047, kRangeAutoId = 1048;
  static constexpr unsigned kBoth = 201, kLeft = 202, kRight = 203, kNone = 204;
  static constexpr unsigned kSourceName = 120, kResultName = 121, kDetName = 122, kChangeButton = 131;
  static constexpr unsigned kLocalTime = 1068, kOverview = 1111;
  static constexpr unsigned kPlaySource = 1099, kPlayResult = 1102, kTestButton = 1274;

  // DeClick and test run. runMode: 1 DeClick, 0x11 test run. rangeChoice: the window's
  // remembered choice (kRangeAll..kRangeBlock); noSelection: the window shows none.
  CDeClickDlg(CClickParams* params, IRestoreHost* window, int runMode, int* rangeChoice, bool noSelection,
              std::int64_t* first, std::int64_t* last, std::string testResult, std::string testDetection);
  // ReTouch: the engine scans the detection file over the chosen candidate.
  CDeClickDlg(CClickParams* params, IRestoreHost* window, CRestoreEngine* engine,
              const ReTouchCandidates& candidates, std::int64_t* first, std::int64_t* last, int* scanFlags,
              int* reTouchRange);
  ~CDeClickDlg() override;

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnCommand(unsigned id) override;
  virtual void OnTest();

  // Reads the form into record; 1 when every value passed, 0 after the refusal's message
  // (record untouched).
  int CollectParams(CClickParams& record);
  static int PresetIndexFor(unsigned combo, float value);
  void SyncScrollPositions(int row);
  void UpdateReTouchRange();
  // The local block around the cursor; forResult also computes the preview when needed.
  // false when a value was refused or the preview failed.
  bool PrepareTestRange(bool forResult, std::int64_t& first, std::int64_t& last);
  void UpdateOverview(bool cursor, bool block);
  void OnPlaySource();
  void OnPlayResult();
  void OnOverviewClick(double fraction);
  void OnChange();
  // A scroll bar step of a row (the window system's code, the thumb position).
  void OnScroll(int row, int code, int thumb);
  void OnComboChange(int row);

  bool IsReTouch() const { return retouch_; }
  bool IsChecked(unsigned id) const;
  bool IsTest() const { return test_; }
  int PreviewRuns() const { return previewRuns_; }

 protected:
  // The Save dialog of Change; tests answer it without a modal loop.
  virtual bool ChooseDestination(std::string& path);

 private:
  struct Row {
    unsigned check, combo, edit, bar;
    float value = 0.0f;  // the row's current value (kept while unchecked)
    bool present = true;
  };
  void Init();
  void ConnectControls();
  void ApplyCheckRule(int row);
  void SetChecked(unsigned id, bool on);
  void CheckRadio(unsigned firstId, unsigned lastId, unsigned id);
  void Enable(unsigned id, bool on);
  void SetComboIndex(unsigned id, int index);
  void SetBarPosition(int row, int position);
  int BarPosition(int row) const;
  ClickFormValues ReadForm() const;
  std::string ShownName(const std::string& path) const;
  bool CheckedRangeIndex(int& index) const;

  CClickParams* params_;
  CClickParams lastPreview_;  // the values of the last preview
  IRestoreHost* window_;
  bool registered_ = false;
  int runMode_ = 1;
  bool retouch_ = false;
  bool test_ = false;
  int* rangeChoice_ = nullptr;
  bool noSelection_ = false;
  CRestoreEngine* engine_ = nullptr;
  ReTouchCandidates candidates_;
  ReTouchCandidates originalBlock_;  // the window's selection before Auto replaced it
  int rangeIndex_ = kRangeAll;
  int* scanFlags_ = nullptr;
  int* reTouchRange_ = nullptr;
  int lastFlags_ = 0;
  std::int64_t* first_ = nullptr;
  std::int64_t* last_ = nullptr;
  float lastLocalTime_ = -1.0f;  // [s]
  std::int64_t previewFirst_ = -1;  // the block of the last preview [frames]
  std::int64_t previewLast_ = -1;
  std::string testResult_, testDetection_;
  std::array<Row, 3> rows_;
  int previewRuns_ = 0;
};
