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
