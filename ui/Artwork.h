#pragma once
// The program's own pictures, drawn by code the first time they are asked for: the edges of
// the skinned buttons, the button canvas, the blanker's note sprites, the general pictures
// of the dialogs and the controls' pictures of ui/ControlArt.h. The logo is a file of the
// resource file.

#include <utility>
#include <vector>

#include "ui/Resources.h"

std::vector<std::pair<QString, BitmapPainter>> BuiltinArtwork();

inline constexpr int kSkinEdgeWidth = 128;         // [pixels] of every "BUTTON_xy" bitmap
inline constexpr int kSkinEdgeHeight = 64;         // [pixels]
inline constexpr int kNoteWidth = 16;              // [pixels] of every note sprite
inline constexpr int kNoteHeight = 20;             // [pixels]
inline constexpr unsigned kFirstNoteBitmap = 171;  // the full note; 181 is the dot
inline constexpr int kNoteBitmapCount = 11;
inline constexpr unsigned kButtonCanvasBitmap = 259;
// The icon of the main frame (the wave window's is "ICON_WAVE", the binary window's
// "ICON_BINWAVE").
inline constexpr unsigned kProgramIconBitmap = 31233;
// The recording meter's levels 10 and 11 (levels 0..9 are ui/MeterArt.h's), and its tape
// buttons "BMP_TAPE2REW", "BMP_TAPE2STOP", "BMP_TAPE2PLAY", "BMP_TAPE2FORW", "BMP_TAPE2RECORD"
// (armed: "BMP_TAPE2RECORDA") and "BMP_TAPE2PAUSE".
inline constexpr unsigned kMeterLevel10Bitmap = 272;
inline constexpr unsigned kMeterLevel11Bitmap = 271;
