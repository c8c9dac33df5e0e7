#pragma once
// The arithmetic of the window arrangements, apart from the windows: facts about each
// sound window in, rectangles in the MDI area out. The frame's Strip, column and Cascade
// commands (FrameArrange.cpp) order the windows, ask these functions and place the windows.
// Pure functions; any thread.

#include <QRect>
#include <QSize>
#include <vector>

// One sound window as the layouts see it, in the order the frame has put the windows.
struct ArrangedWindow {
  bool binary = false;  // a binary window (else a wave window)
  bool iconic = false;  // minimised: left where it is
  int minHeight = 0;    // its smallest useful height [pixels]
};

// What a layout decided: rectangles for some of the windows (by index into the input), or
// that another layout must take over.
struct ArrangeResult {
  enum class Outcome {
    Placed,      // rects hold the places
    Columns,     // the windows do not fit: the column layout takes over
    SystemTile,  // columns would be too narrow: plain vertical tiling takes over
  };
  struct Place {
    int index;
    QRect rect;
  };
  Outcome outcome = Outcome::Placed;
  std::vector<Place> places;
};

// Columns narrower than this give way to plain tiling [pixels].
inline constexpr int kMinStripColumnWidth = 200;

// The Strip layout of windows in strip order: binary windows stacked up from the bottom at
// their smallest heights, the wave windows sharing the rest of the height equally from the
// top. Columns when the smallest heights together fill the area, when binary windows leave
// no height, or when a wave window's share is below the first one's smallest height.
ArrangeResult StripLayout(const QSize& area, const std::vector<ArrangedWindow>& windows);

// The column layout of windows in tile order: rows of the tallest first smallest height,
// columns of the windows that do not fit in one, each column's windows sharing its height.
// SystemTile when no row fits, a column would be under kMinStripColumnWidth wide, or the
// windows do not fill more than one column.
ArrangeResult ColumnLayout(const QSize& area, const std::vector<ArrangedWindow>& windows);

// Cascade of count windows, the first at the back: each one step (step pixels) right of and
// below the one behind it, starting again at the corner after a third of the area's height,
// and each as large as the area allows with the offsets of its cascade.
std::vector<QRect> CascadeLayout(const QSize& area, int count, int step);
