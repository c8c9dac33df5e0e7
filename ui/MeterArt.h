#pragma once
// The pictures of the level meters and clip lamps that playback and recording dialogs show,
// drawn in code and handed to the bitmap registry (ui/Resources.h) under their resource
// numbers: meter levels 0..9 are 159-167 and 194 (24 x 146 pixels, a column of nine lamps
// lit from the bottom), the clip lamp off 192 and on 193 (24 x 14). User-interface thread only.

#include <utility>
#include <vector>

#include "ui/Resources.h"

inline constexpr unsigned kMeterLevelBitmaps[10] = {159, 160, 161, 162, 163, 164, 165, 166, 167, 194};
inline constexpr unsigned kClipOffBitmap = 192;
inline constexpr unsigned kClipOnBitmap = 193;

std::vector<std::pair<QString, BitmapPainter>> MeterArtwork();

// The meter column with lamps 0..level-1 lit (level 0..9), for pictures drawn on top of it.
QImage MeterColumnPicture(int level);
