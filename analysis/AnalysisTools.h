#pragma once
// The analysis tools as the wave window reaches them: its commands 40042 (Spectrum), 40070
// (Spectral view) and 40071 (Find pattern), and the notifications that keep the open tool
// windows following the active wave window, its cursor, its channels and its zoom. The
// window passes itself as an IAnalysisWindow and a widget of its own (the tool windows are
// placed over the main window it belongs to, so they outlive any one wave window). A wave
// window that closes calls AnalysisWindowClosing: the tools let go of it as on a null
// activation. User-interface thread only.

#include <cstdint>
#include <string>

class IAnalysisWindow;
class QWidget;

namespace analysis_ui {

// 40042: opens the spectrum window for the window unless one is open ("Out of memory."
// when it cannot be made).
void OnSpectrum(IAnalysisWindow* window, QWidget* owner);
// 40070: runs the spectral view over the window's file. folder: where "sonrest.svs" lives
// (the settings folder when empty).
void OnSpectralView(IAnalysisWindow* window, QWidget* owner, const std::string& folder = "");
// 40071: opens Find Pattern for the window ("Pattern Find dialog is open." when one is).
void OnFindPattern(IAnalysisWindow* window, QWidget* owner, const std::string& folder = "");

void NotifySpectrumCursor(IAnalysisWindow* window, std::int64_t position);
void NotifySpectrumActivate(IAnalysisWindow* window);
void NotifySpectrumChannels(IAnalysisWindow* window, unsigned hiddenMask);
void UpdateFindPatternView(IAnalysisWindow* window);
void AnalysisWindowClosing(IAnalysisWindow* window);

}  // namespace analysis_ui
