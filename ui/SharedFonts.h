#pragma once
// The three program-wide fonts, made once at start-up and kept for the run: the small font
// (9 pixels, normal), the small bold font (9 pixels, bold) and the dialog bold font
// (8 pixels, bold), all in the system's sans-serif face. The accessors make them on first
// use when CreateSharedFonts has not run yet. Need a QGuiApplication.

#include <QFont>

#include "storage/SharedFonts.h"  // CreateSharedFonts, defined here
const QFont& GetSmallFont();
const QFont& GetSmallBoldFont();
const QFont& GetDialogBoldFont();
