/*
 * Carries out the wave window's analysis commands and passes its notifications on to the tool
 * windows held in g_pSpectrumDlg and g_pFindPatternDlg. The spectrum window and Find Pattern are
 * kept one of each in those globals and created with new. The spectral view dialog lives on the
 * stack and is gone once Run returns. A notification reaches a tool only while that tool follows
 * the given window, and a closing window is let go by both tools.
 */
#include "analysis/AnalysisTools.h"

#include <new>

#include "analysis/AnalysisWindow.h"
#include "analysis/FindPatternDlg.h"
#include "analysis/SpectralViewDlg.h"
#include "analysis/SpectrumDlg.h"
#include "storage/MessageBoxes.h"

namespace analysis_ui {

namespace {
constexpr unsigned kMsgOutOfMemory = 5281;
constexpr unsigned kMsgFindPatternOpen = 5525;
}  // namespace

void OnSpectrum(IAnalysisWindow* window, QWidget* owner) {
  if (g_pSpectrumDlg) return;
  try {
    // The form flag is true only when the saved spectrum form is 1.
    g_pSpectrumDlg = new CSpectrumDlg(window, owner, GetSpectrumSettings().form == 1);
  } catch (const std::bad_alloc&) {
    // On allocation failure the global stays null, so the command can be tried again after the
    // message.
    ShowErrorId(kMsgOutOfMemory);
  }
}

void OnSpectralView(IAnalysisWindow* window, QWidget* owner, const std::string& folder) {
  if (!window) return;
  CSpectralViewDlg dialog(window, owner, folder);
  dialog.Run();
}

void OnFindPattern(IAnalysisWindow* window, QWidget* owner, const std::string& folder) {
  if (g_pFindPatternDlg) {
    ShowErrorId(kMsgFindPatternOpen);
    return;
  }
  const bool compact = GetFindPatternState().compact != 0;
  g_pFindPatternDlg = new CFindPatternBaseDlg(compact, window, owner, folder);
  // Only the full Find Pattern form shows a preview, so only it gets the window's multiplier and
  // resolution.
  if (!compact && window) g_pFindPatternDlg->RefreshPreview(window->GetMultiplier(), window->GetResolution());
}

void NotifySpectrumCursor(IAnalysisWindow* window, std::int64_t position) {
  if (g_pSpectrumDlg && window && g_pSpectrumDlg->Source() == window) g_pSpectrumDlg->CursorMoved(position);
}

void NotifySpectrumActivate(IAnalysisWindow* window) {
  // The window is passed on even when it is null, which detaches the spectrum window from any
  // source.
  if (g_pSpectrumDlg) g_pSpectrumDlg->SetSource(window);
}

void NotifySpectrumChannels(IAnalysisWindow* window, unsigned hiddenMask) {
  if (g_pSpectrumDlg && window && g_pSpectrumDlg->Source() == window) {
    // A bit set means the channel is hidden, so the flags passed are the shown channels. A mask of
    // 2 gives SetChannels(true, false).
    g_pSpectrumDlg->SetChannels((hiddenMask & 1u) == 0, (hiddenMask & 2u) == 0);
  }
}

void UpdateFindPatternView(IAnalysisWindow* window) {
  if (!g_pFindPatternDlg) return;
  g_pFindPatternDlg->SetTarget(window);
  if (window && !g_pFindPatternDlg->IsCompact()) {
    g_pFindPatternDlg->RefreshPreview(window->GetMultiplier(), window->GetResolution());
  }
}

void AnalysisWindowClosing(IAnalysisWindow* window) {
  if (!window) return;
  if (g_pSpectrumDlg && g_pSpectrumDlg->Source() == window) g_pSpectrumDlg->SetSource(nullptr);
  if (g_pFindPatternDlg && g_pFindPatternDlg->Target() == window) g_pFindPatternDlg->SetTarget(nullptr);
}

}  // namespace analysis_ui
