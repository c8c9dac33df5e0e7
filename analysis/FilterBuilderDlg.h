#pragma once
// CFilterBuilderDlg: the Filter Builder's dialog in its five forms, chosen by template:
// 11070 the builder (tools, graph, the filter list with New, Save as, Rename, Remove),
// 11071 "MyFilter - Test Run" (audition of the current filter on a short block), 11072
// "MyFilter" (runs the current filter over the source into the destination), 302 the full
// dialog with every control, and 11084 the "Filter Browser" that picks a filter to insert
// into another one. It owns the document (read from "sonrest.fbd" in the settings folder
// when built, written back whenever it closes or hands over) and its view.
//
// The dialogs hand over to each other through frame commands and a return stack of template
// ids: Test and Filter builder push the dialog's template, Close pops one and posts the
// command of that dialog, MyFilter and Esc empty the stack. Process (1222) runs the filter
// (the whole file, the window's frames or the block), registers the result when the source
// belongs to a soundtree and ends the dialog with 1222; the caller then opens Results().
// A run that was stopped or failed says so and keeps the dialog open.
// While a run goes on the button reads Break, Esc means Break, and Close, Test, Filter
// builder and MyFilter are ignored.
//
// On the audition base: Play result runs the current filter over the local block into the
// preview file, again only after the graph or an item changed. Modal, made on the stack.
// User-interface thread only.

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/FilterRunHost.h"
#include "restore/ProgressWindow.h"
#include "ui/AuditionDlg.h"

class CFilterBuilderDoc;
class CFilterBuilderView;
class CFilter;
struct FilterClass;

// The return stack of the Filter Builder's dialogs (template ids, last pushed at the back).
std::vector<unsigned>& FilterDialogReturnStack();

class CFilterBuilderDlg : public CAuditionDlg, public IFilterRunHost {
  Q_OBJECT
 public:
  static constexpr unsigned kFullTemplateId = 302;
  static constexpr unsigned kBuilderTemplateId = 11070;
  static constexpr unsigned kTestRunTemplateId = 11071;
  static constexpr unsigned kMyFilterTemplateId = 11072;
  static constexpr unsigned kBrowserTemplateId = 11084;

  // Controls.
  static constexpr unsigned kFilterComboId = 1107;
  static constexpr unsigned kModifyId = 1210;
  static constexpr unsigned kNewId = 1211;
  static constexpr unsigned kInsertId = 1212;
  static constexpr unsigned kRemoveModeId = 1213;
  static constexpr unsigned kRemoveId = 1215;
  static constexpr unsigned kRenameId = 1216;
  static constexpr unsigned kCopyId = 1217;
  static constexpr unsigned kGraphId = 1218;
  static constexpr unsigned kProgressId = 1221;
  static constexpr unsigned kProcessId = 1222;
  static constexpr unsigned kCurrentToolId = 1224;
  static constexpr unsigned kToolListId = 1226;
  static constexpr unsigned kTestId = 1227;
  static constexpr unsigned kInfoId = 1235;
  static constexpr unsigned kRangeAllId = 1236;
  static constexpr unsigned kRangeWindowId = 1239;
  static constexpr unsigned kRangeBlockId = 1240;
  static constexpr unsigned kSaveSettingsId = 1245;
  static constexpr unsigned kFilterBuilderId = 1246;
  static constexpr unsigned kMyFilterId = 1247;
  static constexpr unsigned kInsertMyFilterId = 1305;
  static constexpr int kViewId = 2000;

  // Frame commands the dialogs hand over with.
  static constexpr unsigned kCmdFilterBuilder = 40081;
  static constexpr unsigned kCmdMyFilter = 40084;
  static constexpr unsigned kCmdTestMyFilter = 40088;

  static constexpr unsigned kMsgAreYouSure = 5348;

  // source: the source window (null for the builder and the browser). settingsFolder: where
  // "sonrest.fbd" lives.
  CFilterBuilderDlg(unsigned templateId, IAuditionHost* source, const std::string& settingsFolder);
  ~CFilterBuilderDlg() override;

  // How the dialog posts a frame command to run after it ended (the frame's queued call).
  void SetCommandPoster(std::function<void(unsigned)> post) { post_ = std::move(post); }
  // How the dialog has a window that shows a file read it again (the frame's reload of a
  // written file), for a run that changed a file in part and failed.
  void SetFileReloader(std::function<void(const std::string&)> reload) { reload_ = std::move(reload); }

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnCommand(unsigned id) override;

  void OnProcess();
  void OnTest();
  void OnFilterBuilder();
  void OnMyFilter();
  void OnNewFilter();
  void OnCopyFilter();
  void OnRenameFilter();
  void OnRemoveFilter();
  void OnFilterSelChange(int index);
  void OnToolSelChange(int index);
  void OnInsertMyFilter();
  void SetMode(int mode);
  // The info box into the current filter and, except in the browser, the document to its
  // file. False when the file could not be written (reported): the dialog then stays open.
  // A save refused over a file that could not be read is reported and answers true: the
  // dialog ends as after a save.
  bool SaveDocument();

  // Before a Process or a test run: the filter must agree to run; controls disabled,
  // Process becomes Break. False when the run may not start.
  bool BeginRun();
  void EndRun();

  // The audition base.
  bool ProcessBlock(std::int64_t first, std::int64_t last) override;
  bool ParamsChanged() override;
  bool TakeParams() override;

  // The run's host.
  int ShowRunningItem(const CFilterItem& item, int index) override;
  int Progress(double fraction) override;
  bool BreakRequested() const override { return breakRequested_; }

  unsigned TemplateId() const { return templateId_; }
  CFilterBuilderDoc* Document() const { return document_; }
  CFilterBuilderView* View() const { return view_; }
  const std::vector<std::string>& Results() const { return results_; }
  bool IsRunning() const { return running_; }
  int Mode() const { return mode_; }
  int RangeMode() const;
  std::string SettingsPath() const;

 private:
  // The browser works on another dialog's document while it runs.
  void LendDocument(CFilterBuilderDoc* document);
  void FillFilterCombo();
  void ShowInfo();
  void StoreInfo();
  void ConnectView();
  void Post(unsigned id);

  unsigned templateId_;
  std::string settingsFolder_;
  std::unique_ptr<CFilterBuilderDoc> ownDocument_;
  CFilterBuilderDoc* document_ = nullptr;
  CFilterBuilderView* view_ = nullptr;
  std::vector<std::string> results_;
  std::function<void(const std::string&)> reload_;
  std::vector<QWidget*> disabled_;
  int toolIndex_ = 0;
  int mode_ = 0;
  bool settingMode_ = false;
  bool running_ = false;
  bool breakRequested_ = false;
  // The progress bar as a window for the throttle, which passes a step's reports on only
  // when the percent changes or a while has passed: each one pumps the events.
  std::unique_ptr<plat::IProgress> progressBar_;
  ProgressThrottle throttle_{nullptr};
  std::function<void(unsigned)> post_;
};
