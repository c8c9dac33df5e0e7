#pragma once
// The rate choice of the rate dialogs: combo 1182 with the table's rates and "Other", the
// Other edit 1176 (1..99999 Hz) and its "Hz" label 1183, shown only while Other is chosen,
// and the quality combo 1107 ("Very good" order 8, "Good" order 4). Helpers for the
// dialogs on the user-interface thread.

#include "ui/SkinDialog.h"

inline constexpr int kRateTable[] = {8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000};

// Adds the rate and quality rows to a template at y (quality only when withQuality).
void AddRateControls(DialogTemplate& t, int y, bool withQuality);
// Fills the combos and ties the edit's visibility to Other.
void InitRateControls(CSkinDialog& dialog);
// Shows rate (a table entry, else Other with the edit) and the order.
void ShowRate(CSkinDialog& dialog, int rate, int order);
// The chosen rate; 0 (after the range message 5338) for an Other value outside 1..99999.
int ReadRate(CSkinDialog& dialog);
int ReadOrder(const CSkinDialog& dialog);
