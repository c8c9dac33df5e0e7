#pragma once
// CSpectrumDlg: the spectrum window, a modeless tool window that shows the power spectrum of
// the soundfile in the wave window it watches, around that window's cursor or over its
// marked block, in a full form (512 points, every control) or a compact one (128 points,
// Normalize, Auto, Update, Close); minimising the full form and maximising the compact one
// switch forms. At most one exists (g_pSpectrumDlg). It follows the active wave window
// through the notifications of analysis/AnalysisTools.h. The computation is the dialog's
// CSpectrumAnalyzer; the plot a CSpectrumPlotWnd. User-interface thread only.

#include <QPointer>
#include <memory>

#include "analysis/SpectrumAnalyzer.h"
#include "ui/SkinDialog.h"

class CSpectrumPlotWnd;
class IAnalysisWindow;

class CSpectrumDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kFullTemplate = 11031;
  static constexpr unsigned kCompactTemplate = 11035;
  static constexpr unsigned kHelpId = 20130;
  static constexpr unsigned kPlotFrame = 1084;
  static constexpr unsigned kSpectralViewButton = 1154;
  static constexpr unsigned kUpdateButton = 2;
  static constexpr unsigned kCloseButton = 1;

  // Creates the window for window (null: watching none) over owner's top-level window, at
  // the form's remembered place or centred, and shows it.
  CSpectrumDlg(IAnalysisWindow* window, QWidget* owner, bool full);
  ~CSpectrumDlg() override;

  void SetSource(IAnalysisWindow* window);
  IAnalysisWindow* Source() const { return analyzer_.Source(); }
  // Stereo channel display of the watched window; answers 1, 0 without a window.
  int SetChannels(bool left, bool right);
  // The watched window's cursor moved (or the window was activated).
  void CursorMoved(std::int64_t position);
  // Computes; redraws when a spectrum was computed. Answers the computed flag.
  bool Compute();
  // Closes the window: the settings and the place are kept, the dialog deletes itself.
  void Close();
  // Switches to form 1 (full) or 2 (compact), as the system menu's maximise and minimise.
  void SwitchForm(int form);

  bool IsFull() const { return full_; }
  CSpectrumAnalyzer& Analyzer() { return analyzer_; }
  CSpectrumPlotWnd* Plot() const { return plot_; }

  void OnCommand(unsigned id) override;
  void OnOK() override { Close(); }
  void OnCancel() override { Close(); }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void InitControls();
  void UpdateTitle();
  void HandPlotState();
  void EnsurePlot();
  void Redraw();
  void ComputeIfAuto();
  void StoreState();

  CSpectrumAnalyzer analyzer_;
  bool full_;
  QPointer<QWidget> owner_;
  CSpectrumPlotWnd* plot_ = nullptr;  // a child once created
  bool closing_ = false;
};

// The open spectrum window, or null.
extern CSpectrumDlg* g_pSpectrumDlg;
