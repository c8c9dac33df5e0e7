#pragma once
// The pictures of the custom controls, drawn in code and kept by resource number so that
// the program's resource registry can take them over: the slider tracks, end caps, thumbs
// and tick (221-223, 226-231) and the wave window's source and destination indicators
// (112/113 source off/on, 115/114 destination off/on). The pictures are made once, on first
// use, and handed out as copies. User-interface thread only (a QGuiApplication must exist).

#include <QColor>
#include <QPixmap>
#include <vector>

// The picture with that number; a null pixmap for a number not drawn here.
QPixmap LoadControlBitmap(int id);
// Every number LoadControlBitmap answers, ascending.
const std::vector<int>& ControlBitmapIds();
// The face colour the slider pictures are drawn on; the slider fills the rest of its track
// with it.
QColor ControlFaceColor();
