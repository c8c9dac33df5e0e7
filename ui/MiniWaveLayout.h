#pragma once
// CMiniWaveLayout: the arithmetic of the miniature waveform, apart from its window: how a
// stretch of a soundfile is laid into the control's columns, how a sample array is folded
// into minimum/maximum columns and scrolled, where values, the cursor and a click land.
// Pure; the CMiniWave calls it and tests use it directly.

#include <cstdint>
#include <vector>

// A stretch first..last of a soundfile laid centred into the columns of the control.
struct MiniWaveFileLayout {
  bool valid = false;           // false: no column to draw into, or an empty stretch
  int columns = 0;              // W [columns]
  int framesPerColumn = 0;      // k [frames]
  std::int64_t startFrame = 0;  // t: frame of column 0, never below 0 [frames]
  int cursorFirstX = 0;         // column of the first cursor position (from the margin)
  int cursorLastX = 0;          // column of the last cursor position (from the margin)
};

// Which of a sample array's columns are drawn and where.
struct MiniWaveSampleView {
  int x0 = 0;           // first drawn column's offset from the margin [pixels]
  int firstColumn = 0;  // first sample column drawn
  int count = 0;        // columns drawn
};

// A drawn column: its top (the maximum) and bottom (the minimum) rows [pixels].
struct MiniWaveSpan {
  int top = 0, bottom = 0;
};

class CMiniWaveLayout {
 public:
  // W = width - 2 x marginX columns of k = ceil((last - first) / W) frames, the stretch
  // centred in them. Not valid when W < 1 or last <= first.
  static MiniWaveFileLayout ForFile(int width, int marginX, std::int64_t first, std::int64_t last);

  // Folds count samples into columns of k (k < 1 counts as 1; the last column may be
  // shorter): per column the minimum and maximum. Answers the number of columns.
  static int FoldSamples(const short* samples, int count, int k, std::vector<short>& minimum,
                         std::vector<short>& maximum);
  // Whole pages of visible columns a scroll bar moves over (0 when nothing is visible).
  static int ScrollMaximum(int sampleColumns, int visibleColumns);
  // Centred when all columns fit, else the page at the scroll position (the last page when
  // the scroll position is at its maximum).
  static MiniWaveSampleView ForSamples(int visibleColumns, int sampleColumns, int scrollPos, int scrollMax);

  // The rows of a column: values times gain held inside 16 bits, scaled so 65536 fills the
  // height less both margins, 0 in the middle.
  static MiniWaveSpan ColumnSpan(short minimum, short maximum, int gain, int height, int marginY);
  // Pixel column of a cursor position (the first one when there are fewer than 2).
  static int CursorX(int marginX, int cursorFirstX, int cursorLastX, int cursor, int positions);
  // The cursor position a click at x asks for, within 0..positions - 1; the current one
  // when the first and last cursor columns coincide.
  static int ClickPosition(int x, int marginX, int cursorFirstX, int cursorLastX, int positions, int current);
};
