/*
 * Holds the arithmetic behind CMiniWave: laying out a file stretch, folding samples, paging, and
 * mapping values, the cursor and clicks to pixels. No state is kept between calls.
 */
#include "ui/MiniWaveLayout.h"

#include <algorithm>
#include <limits>

#include "ui/ControlMath.h"

MiniWaveFileLayout CMiniWaveLayout::ForFile(int width, int marginX, std::int64_t first, std::int64_t last) {
  MiniWaveFileLayout l;
  l.columns = width - 2 * marginX;
  const std::int64_t length = last - first;
  if (l.columns < 1 || length < 1) return l;
  // k = ceil(length / W). Example: W = 100 and frames 1000..1250 give k = 3; the 300 frames
  // covered start 25 before first, at 975, so cursorFirstX = 8 and cursorLastX = 91.
  const std::int64_t k = (length + l.columns - 1) / l.columns;
  if (k > std::numeric_limits<int>::max()) return l;
  l.framesPerColumn = static_cast<int>(k);
  // Near the start of the file the start frame is held at 0, and the stretch then sits left of
  // centre.
  l.startFrame = std::max<std::int64_t>(0, first - (k * l.columns - length) / 2);
  l.cursorFirstX = static_cast<int>((first - l.startFrame) / k);
  l.cursorLastX = static_cast<int>((last - l.startFrame) / k);
  l.valid = true;
  return l;
}

int CMiniWaveLayout::FoldSamples(const short* samples, int count, int k, std::vector<short>& minimum,
                                 std::vector<short>& maximum) {
  if (!samples || count < 1) {
    minimum.clear();
    maximum.clear();
    return 0;
  }
  if (k < 1) k = 1;
  // Ceiling division: 10 samples in columns of 4 give 3 columns, the last holding 2.
  const int columns = (count - 1) / k + 1;
  minimum.assign(static_cast<std::size_t>(columns), 0);
  maximum.assign(static_cast<std::size_t>(columns), 0);
  for (int c = 0; c < columns; ++c) {
    const int from = c * k;
    const int to = std::min(count, from + k);
    short lo = samples[from], hi = samples[from];
    for (int i = from + 1; i < to; ++i) {
      lo = std::min(lo, samples[i]);
      hi = std::max(hi, samples[i]);
    }
    minimum[static_cast<std::size_t>(c)] = lo;
    maximum[static_cast<std::size_t>(c)] = hi;
  }
  return columns;
}

int CMiniWaveLayout::ScrollMaximum(int sampleColumns, int visibleColumns) {
  return visibleColumns > 0 ? sampleColumns / visibleColumns : 0;
}

MiniWaveSampleView CMiniWaveLayout::ForSamples(int visibleColumns, int sampleColumns, int scrollPos,
                                               int scrollMax) {
  MiniWaveSampleView v;
  const int d = (visibleColumns - sampleColumns) / 2;
  if (d >= 0) {
    v.x0 = d;
    v.count = sampleColumns;
    return v;
  }
  v.count = visibleColumns;
  v.firstColumn = scrollPos >= scrollMax ? sampleColumns - visibleColumns : scrollPos * visibleColumns;
  return v;
}

MiniWaveSpan CMiniWaveLayout::ColumnSpan(short minimum, short maximum, int gain, int height, int marginY) {
  const double scale = static_cast<double>(height - 2 * marginY) / 65536.0;
  const auto row = [&](short value) {
    const long long v = std::clamp<long long>(static_cast<long long>(value) * gain, -32768, 32767);
    // With height 100 and margins 10 the scale is 80/65536, so 32767 lands near row 10 and -32768
    // on row 90. Clamping the product to 16 bits first keeps any gain from passing these rows.
    return TruncToInt(height / 2 - static_cast<double>(v) * scale);
  };
  return {row(maximum), row(minimum)};
}

int CMiniWaveLayout::CursorX(int marginX, int cursorFirstX, int cursorLastX, int cursor, int positions) {
  if (positions < 2) return marginX + cursorFirstX;
  // Positions are spread evenly: 16 positions over columns 8..91 put position 1 at 10 + 8 + 83/15
  // = 23.
  return marginX + cursorFirstX + cursor * (cursorLastX - cursorFirstX) / (positions - 1);
}

int CMiniWaveLayout::ClickPosition(int x, int marginX, int cursorFirstX, int cursorLastX, int positions,
                                   int current) {
  if (cursorLastX == cursorFirstX) return current;
  // Divides the span into positions equal bands (not positions - 1), computed in long long.
  // Example: x = 60 with the layout above gives 16 x 42 / 83 = 8.
  const long long p =
      static_cast<long long>(positions) * (x - marginX - cursorFirstX) / (cursorLastX - cursorFirstX);
  return static_cast<int>(std::clamp<long long>(p, 0, std::max(0, positions - 1)));
}
