#pragma once
// The gallery's pages of the custom controls and plots: sliders, overview strip, miniature
// waves, check boxes, spin, bitmap box, drawing area, plot window, surface plot in every
// section mode, printed and while its cursor is dragged, and the controls' pictures. Needs
// a QApplication; answers whether every file was written.

#include <QString>

bool RenderControls(const QString& folder);
