#pragma once
// CFindPatternBaseDlg: the Find Pattern tool window, modeless, in a full form (template
// 286: take the pattern from the target window's block, the pattern library, the accuracy
// choices, search backwards and forwards) or a compact form (11055: the two search arrows
// and Close); minimising the full form and maximising the compact one switch forms through
// the target window's command 40071. At most one exists (g_pFindPatternDlg). The library
// "sonrest.pat" is read when the dialog opens and written, when it changed, when it closes.
// The current pattern, the accuracy choices and the selection live in GetFindPatternState()
// for the rest of the run. User-interface thread only.

#include <QPointer>
#include <functional>
#include <optional>
#include <string>

#include "analysis/FindPatternManager.h"
#include "ui/SkinDialog.h"

class CMiniWave;
class IAnalysisWindow;

class CFindPatternBaseDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kFullTemplate = 286;
  static constexpr unsigned kCompactTemplate = 11055;
  static constexpr unsigned kHelpId = 20164;
  static constexpr unsigned kGet = 1161, kName = 1164, kPreview = 1157, kLibrary = 1107;
  static constexpr unsigned kAdd = 1162, kRename = 1165, kRemove = 1163;
  static constexpr unsigned kShape = 1108, kScale = 1109, kLength = 1110;
  static constexpr unsigned kBackward = 1159, kForward = 1160;

  // folder: where "sonrest.pat" lives (the settings folder when empty). owner: a widget of
  // the main window, which the dialog is placed by.
  CFindPatternBaseDlg(bool compact, IAnalysisWindow* target, QWidget* owner, const std::string& folder = "");
  ~CFindPatternBaseDlg() override;

  void SetTarget(IAnalysisWindow* window) { target_ = window; }
  IAnalysisWindow* Target() const { return target_; }
  bool IsCompact() const { return compact_; }
  // The preview at a window's vertical multiplier and resolution (at most 5 per column).
  void RefreshPreview(int gain, int resolution);
  // Switches form as the system menu's minimise (compact) and maximise (full) do.
  void SwitchForm(bool compact);
  void Close();

  const CFindPatternManager& Library() const { return library_; }
  CMiniWave* Preview() const { return preview_; }

  // Questions the dialog asks; tests put answers in their place.
  std::function<std::optional<std::string>(bool rename, const std::string& name)> askName;
  std::function<int()> askChannel;  // IDYES left, IDNO right, else cancel

  void OnCommand(unsigned id) override;
  void OnOK() override { Close(); }
  void OnCancel() override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void Refresh();
  void FillLibrary();
  void StoreChoices();
  // The library selection alone.
  void StoreSelection();
  void StorePlace();
  void OnGet();
  void Search(int direction);
  void End();

  bool compact_;
  IAnalysisWindow* target_;
  QPointer<QWidget> owner_;
  std::string libraryPath_;
  CFindPatternManager library_;
  CMiniWave* preview_ = nullptr;
  int previewResolution_ = 1;
  bool closing_ = false;
};

// The open Find Pattern window, or null.
extern CFindPatternBaseDlg* g_pFindPatternDlg;
