#pragma once
// IFilterPainter: what the Filter Builder's graph needs of a drawing surface. The graph and
// its items decide what goes where (lines, bitmaps, names); the view that owns a real
// surface implements these three calls. Coordinates are view pixels.

#include <string>

class IFilterPainter {
 public:
  virtual ~IFilterPainter() = default;
  // A link segment, drawn with the graph's pen (solid, 2 pixels, black).
  virtual void Line(int x1, int y1, int x2, int y2) = 0;
  // The bitmap of a resource id (317..324, 330) with its top-left corner at (left, top).
  virtual void Bitmap(int bitmapId, int left, int top) = 0;
  // Bold text centred on x with its baseline at y, transparent background.
  virtual void Text(const std::string& text, int x, int baselineY) = 0;
};
