#pragma once
// The pictures of the custom controls, drawn in code and handed to the program's bitmap
// registry (ui/Resources.h) under their resource numbers: the slider tracks, end caps,
// thumbs and tick (221-223, 226-231) and the wave window's source and destination
// indicators (112/113 source off/on, 115/114 destination off/on). User-interface thread
// only (a QGuiApplication must exist).

#include <QColor>
#include <QPixmap>
#include <utility>
#include <vector>

#include "ui/Resources.h"

// The painters of these pictures by resource name ("#221"), for the registry.
std::vector<std::pair<QString, BitmapPainter>> ControlArtwork();
// The bitmap of that number from the registry (drawn here or registered elsewhere); a null
// pixmap for a number nothing provides.
QPixmap LoadControlBitmap(int id);
// Every number drawn here, ascending.
const std::vector<int>& ControlBitmapIds();
// The face colour the slider pictures are drawn on; the slider fills the rest of its track
// with it.
QColor ControlFaceColor();
