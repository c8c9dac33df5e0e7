/*
 * Draws the analyzer's display curves on a black plot and, when the plot has its full point count,
 * adds a silver marker line, a box with the curve values at the marker and a dotted outline while
 * that box is dragged. ValueToPixel maps every value to a y pixel, linearly or in decibels, and
 * each paint rebuilds the whole picture from the analyzer. The marker column and the box rectangle
 * live in function-local statics, so they outlive any one window and are shared by every plot.
 * Mouse events pass through LeftDown, MouseMove, LeftUp and RightDown. These do nothing until a
 * paint has drawn the curves in the full form, and then they write the marker's frequency into the
 * dialog and repaint.
 */
#include "analysis/SpectrumPlotWnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "analysis/SpectrumAnalyzer.h"
#include "analysis/SpectrumSettings.h"
#include "platform/StringTable.h"
#include "ui/PlotHelpers.h"
#include "ui/SkinDialog.h"

namespace {

// Looked up by the analyzer's curve index, both for the plot and for the matching row of the info
// box, so the four curve constants must stay within 0..3.
const QColor kCurveColours[4] = {QColor(255, 255, 0), QColor(0, 255, 255), QColor(0, 255, 0), QColor(255, 0, 255)};
const QColor kSilver(192, 192, 192);
// The info box's width; its height comes from the number of value rows.
constexpr int kInfoWidth = 100;  // [pixels]

// 8-pixel bold text, small enough for the 10-pixel rows of the info box.
QFont LabelFont() {
  QFont font;
  font.setPixelSize(8);
  font.setBold(true);
  return font;
}

}  // namespace

CSpectrumPlotWnd::CSpectrumPlotWnd(CSpectrumAnalyzer& analyzer) : analyzer_(analyzer) {
  background_ = Qt::black;
}

// One rectangle for the whole run, so a reopened window finds the box where the user left it; it
// stays empty until the first paint places it.
QRect& CSpectrumPlotWnd::InfoBox() {
  static QRect box;
  return box;
}

// True until the first paint has put the box at the client's top-right corner; after that, only a
// drag moves it.
bool& CSpectrumPlotWnd::InfoBoxUnplaced() {
  static bool unplaced = true;
  return unplaced;
}

// Linear: 1 maps to top and 0 to top + h; for example, top = 1, h = 100 and v = 0.25 give 1 +
// trunc(75) = 76. Decibels: 10·log10(v) / dbMinimum · h below top; v = 0.001 with dbMinimum -70
// gives 1 + trunc(42.86) = 43. +infinity goes four heights above the plot, and -infinity or NaN
// goes just under it.
int CSpectrumPlotWnd::ValueToPixel(double v, bool linear, double floor, double dbMinimum, int top, int h) {
  const int below = top + h + 1;
  double y;
  if (linear) {
    if (!std::isfinite(v)) return v > 0 ? top - 4 * h : below;
    y = top + std::trunc((1.0 - v) * h);
  } else {
    // The negated comparison also sends NaN below the plot, and a non-negative dB minimum would
    // flip the scale or divide by zero, so it gets the same result.
    if (!(v >= floor) || !std::isfinite(v) || dbMinimum >= 0.0) return below;
    y = top + std::trunc(10.0 * std::log10(v) / dbMinimum * h);
  }
  // Values far above the plot (a spectrum louder than the reference) are drawn off the top
  // without leaving the range a pixel can hold.
  return static_cast<int>(std::clamp(y, static_cast<double>(top - 4 * h), static_cast<double>(below + 4 * h)));
}

// Columns 0..width span 0 Hz to half the sample rate; m = 256, width = 511 and 44100 Hz give 256 /
// 511 · 22050 ≈ 11046.6. A zero or negative width answers 0 instead of dividing.
double CSpectrumPlotWnd::MarkerFrequency(int m, int width, int sampleRate) {
  if (width <= 0) return 0.0;
  return static_cast<double>(m) / width * sampleRate / 2.0;
}

// Column i of a curve is drawn at x = 1 + i, so the last of the Points() columns lands exactly on
// right().
QRect CSpectrumPlotWnd::PlotRect() const {
  // The client less one pixel each side, the right edge at x = W.
  return QRect(QPoint(1, 1), QPoint(analyzer_.Points(), height() - 2));
}

// One row per method shown times one per channel shown: FFT and AR on two visible stereo channels
// give 4 rows, so the box is 10·4 + 10 = 50 pixels high.
int CSpectrumPlotWnd::InfoLines() const {
  const bool both = analyzer_.fftOn && analyzer_.arOn;
  const bool twoChannels = !analyzer_.mono && analyzer_.leftShown && analyzer_.rightShown;
  return (both ? 2 : 1) * (twoChannels ? 2 : 1);
}

// The client is cleared first, so with no window or no computed spectrum the plot is plain black;
// drawn_ then stays false and the mouse handlers ignore input.
void CSpectrumPlotWnd::OnPaint(QPainter& dc) {
  const QRect client = rect();
  FillSolidRect(dc, client.left(), client.top(), client.right() + 1, client.bottom() + 1, Qt::black);
  if (!hasWindow_ || !analyzer_.IsComputed()) {
    drawn_ = false;
    return;
  }
  drawn_ = true;
  QRect& box = InfoBox();
  if (InfoBoxUnplaced()) {
    // The first paint puts the box in the top-right corner, 100 pixels wide.
    box = QRect(client.right() + 1 - kInfoWidth, client.top(), kInfoWidth, 20);
    InfoBoxUnplaced() = false;
  }
  // The height is recomputed every paint because the shown methods and channels can change; there
  // are 5 pixels above the first row and 5 below the last.
  box.setHeight(10 * InfoLines() + 10);
  // A box lying wholly above the client has its bottom brought back inside so it can still be
  // grabbed.
  if (box.bottom() + 1 <= client.top()) box.moveBottom(client.top() + 2);

  const QRect plot = PlotRect();
  const int left = plot.left(), top = plot.top(), h = plot.bottom() + 1 - plot.top();
  const int points = analyzer_.Points();
  const bool linear = analyzer_.linear != 0;
  const double floor = analyzer_.Floor(), dbMin = analyzer_.DbMinimum();
  // One point per column, at x = left + i, from the analyzer's display values for that curve.
  auto pixels = [&](int curve) {
    QPolygon polygon(points);
    const auto& v = analyzer_.Display(curve);
    for (int i = 0; i < points; ++i) polygon[i] = QPoint(left + i, ValueToPixel(v[i], linear, floor, dbMin, top, h));
    return polygon;
  };
  const bool stereo = !analyzer_.mono;
  const bool leftOn = analyzer_.mono || analyzer_.leftShown;
  const bool rightOn = stereo && analyzer_.rightShown;
  auto polyline = [&](int curve) {
    dc.setPen(kCurveColours[curve]);
    dc.drawPolyline(pixels(curve));
  };
  // AR curves are drawn first and right before left, so later curves lie over earlier ones. When
  // both methods are on, FFT is drawn as bare points over the AR lines; otherwise it is drawn as a
  // line.
  if (analyzer_.arOn) {
    if (rightOn) polyline(CSpectrumAnalyzer::kArRight);
    if (leftOn) polyline(CSpectrumAnalyzer::kArLeft);
  }
  if (analyzer_.fftOn) {
    for (int curve : {CSpectrumAnalyzer::kFftLeft, CSpectrumAnalyzer::kFftRight}) {
      if (!(curve == CSpectrumAnalyzer::kFftLeft ? leftOn : rightOn)) continue;
      if (analyzer_.arOn) {
        dc.setPen(kCurveColours[curve]);
        dc.drawPoints(pixels(curve));
      } else {
        polyline(curve);
      }
    }
  }
  // The compact form stops here: it has no marker, no box and no drag outline.
  if (points != CSpectrumAnalyzer::kFullPoints) return;
  const int m = MarkerColumn();
  if (analyzer_.line) {
    dc.setPen(kSilver);
    const int x = left + m;
    // When the box is shown and the marker's x falls inside it, the line is drawn in two pieces,
    // above and below the box, so it does not cross the values.
    const bool overBox = analyzer_.info && x >= box.left() && x <= box.right();
    if (overBox && box.top() > top) dc.drawLine(x, top, x, box.top() - 1);
    if (overBox && box.bottom() < plot.bottom()) dc.drawLine(x, box.bottom() + 1, x, plot.bottom());
    if (!overBox) dc.drawLine(x, top, x, plot.bottom());
  }
  if (analyzer_.info) DrawInfoBox(dc);
  if (dragging_) {
    QPen pen(kSilver);
    pen.setStyle(Qt::DotLine);
    dc.setPen(pen);
    dc.setBrush(Qt::NoBrush);
    // Shrunk by one pixel because a Qt outline covers one pixel more than the rectangle's width
    // and height.
    dc.drawRect(dragRect_.adjusted(0, 0, -1, -1));
  }
}

// Writes back into the shared column even though the method is const: an unplaced column (-1)
// becomes the middle, (511 - 0) / 2 = 255 for 512 points, and any column is clamped to
// 0..Points()-1.
int CSpectrumPlotWnd::MarkerColumn() const {
  int& m = SpectrumMarkerColumn();
  if (m < 0) m = (PlotRect().right() - PlotRect().left()) / 2;
  m = std::clamp(m, 0, analyzer_.Points() - 1);
  return m;
}

// Same conditions as a paint that draws the marker, so the field is only written when there is a
// marker to report.
void CSpectrumPlotWnd::UpdateFrequency() {
  if (hasWindow_ && analyzer_.IsComputed() && analyzer_.Points() == CSpectrumAnalyzer::kFullPoints) {
    WriteFrequency(MarkerColumn());
  }
}

// Rows go left FFT, left AR, right FFT, right AR, keeping only the methods and channels shown.
// Each row has the name at the left, the channel tag 20 pixels in, the number right-aligned short
// of the unit, and the unit at the right edge.
void CSpectrumPlotWnd::DrawInfoBox(QPainter& dc) {
  const QRect& box = InfoBox();
  dc.setPen(kSilver);
  dc.setBrush(Qt::black);
  dc.drawRect(box.adjusted(0, 0, -1, -1));
  dc.setBrush(Qt::NoBrush);
  dc.setFont(LabelFont());
  const bool linear = analyzer_.linear != 0;
  const int unitWidth = linear ? 12 : 16;
  // The raw shared column, clamped below where it indexes the curve.
  const int m = SpectrumMarkerColumn();
  struct Line {
    int curve;
    const char* name;
  };
  const bool stereo = !analyzer_.mono;
  std::vector<Line> lines;
  if (analyzer_.mono || analyzer_.leftShown) {
    if (analyzer_.fftOn) lines.push_back({CSpectrumAnalyzer::kFftLeft, "FFT"});
    if (analyzer_.arOn) lines.push_back({CSpectrumAnalyzer::kArLeft, "AR"});
  }
  if (stereo && analyzer_.rightShown) {
    if (analyzer_.fftOn) lines.push_back({CSpectrumAnalyzer::kFftRight, "FFT"});
    if (analyzer_.arOn) lines.push_back({CSpectrumAnalyzer::kArRight, "AR"});
  }
  int y = box.top() + 5;
  for (const Line& line : lines) {
    const bool right = line.curve == CSpectrumAnalyzer::kFftRight || line.curve == CSpectrumAnalyzer::kArRight;
    const double v = analyzer_.Display(line.curve)[static_cast<std::size_t>(std::clamp(m, 0, analyzer_.Points() - 1))];
    // Linear values are shown as percent (0.5 -> 50.0) and others as decibels (0.001 -> -30.0); a
    // non-finite result prints as 0.0.
    const double shown = linear ? 100.0 * v : 10.0 * SafeLog10(v);
    dc.setPen(kCurveColours[line.curve]);
    const QRect row(box.left() + 5, y, box.width() - 10, 10);
    dc.drawText(row, Qt::AlignLeft | Qt::AlignTop, QString::fromLatin1(line.name));
    // Mono rows get a blank tag of the same width, so the colons stay aligned.
    dc.drawText(row.adjusted(20, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                QString::fromLatin1(!stereo ? "  :" : right ? "[R]:" : "[L]:"));
    dc.drawText(row.adjusted(0, 0, -unitWidth, 0), Qt::AlignRight | Qt::AlignTop,
                QString::fromStdString(plat::FormatText("%4.1f", std::isfinite(shown) ? shown : 0.0)));
    dc.drawText(row, Qt::AlignRight | Qt::AlignTop, QString::fromLatin1(linear ? "%" : "dB"));
    y += 10;
  }
}

// The width passed is right - left, which is Points() - 1, so the last column reads as exactly
// half the sample rate: column 511 at 44100 Hz gives 22050.0.
void CSpectrumPlotWnd::WriteFrequency(int column) {
  if (!dialog_) return;
  const QRect plot = PlotRect();
  const double f = MarkerFrequency(column, plot.right() - plot.left(), analyzer_.sampleRate);
  dialog_->SetItemText(kFrequencyField, plat::FormatText("%6.1f", f));
}

// drawn_ requires a previous paint that actually drew curves, so clicks on a black or compact plot
// are ignored.
bool CSpectrumPlotWnd::MouseActive() const {
  return IsCreated() && hasWindow_ && drawn_ && analyzer_.Points() == CSpectrumAnalyzer::kFullPoints;
}

// A press inside the shown box starts a drag, and grabbing the mouse keeps move and release events
// coming even outside the widget. Any other press in the plot is treated as a held-button move,
// which places the marker at once.
void CSpectrumPlotWnd::LeftDown(QPoint p) {
  if (!MouseActive() || !PlotRect().contains(p)) return;
  if (analyzer_.info && InfoBox().contains(p)) {
    dragging_ = true;
    dragRect_ = InfoBox();
    lastPoint_ = p;
    grabMouse();
    return;
  }
  dragging_ = false;
  MouseMove(p, true);
}

// Points outside the plot are ignored, and lastPoint_ is not updated for them either. A drag that
// leaves and comes back therefore jumps by the whole distance since the last point inside.
void CSpectrumPlotWnd::MouseMove(QPoint p, bool leftHeld) {
  if (!MouseActive() || !leftHeld || !PlotRect().contains(p)) return;
  if (dragging_) {
    dragRect_.translate(p - lastPoint_);
    lastPoint_ = p;
    Redraw();
    return;
  }
  // A column counted from the plot's left edge: x = 101 gives column 100.
  const int column = p.x() - PlotRect().left();
  // With the marker hidden a click still tells the frequency but leaves the marker.
  if (analyzer_.line) {
    SpectrumMarkerColumn() = column;
    WriteFrequency(column);
    Redraw();
  } else {
    WriteFrequency(column);
  }
}

void CSpectrumPlotWnd::LeftUp(QPoint) {
  if (!dragging_) return;
  dragging_ = false;
  releaseMouse();
  // Keep the box where it can still be seen and grabbed.
  QRect box = dragRect_;
  const QRect client = rect();
  // At least 10 pixels of the box stay inside horizontally, and its top stays between the client's
  // top and 10 pixels above its bottom.
  box.moveLeft(std::clamp(box.left(), client.left() - box.width() + 10, client.right() - 10));
  box.moveTop(std::clamp(box.top(), client.top(), client.bottom() - 10));
  InfoBox() = box;
  Redraw();
}

// The marker steps one column towards the click. A click on the marker, on column 0 or on the last
// column or beyond leaves it unchanged and writes nothing.
void CSpectrumPlotWnd::RightDown(QPoint p) {
  if (!MouseActive() || !PlotRect().contains(p)) return;
  const int x = p.x() - PlotRect().left();
  int& m = SpectrumMarkerColumn();
  if (x > 0 && x < m) {
    --m;
  } else if (x > m && x < PlotRect().right() - PlotRect().left()) {
    ++m;
  } else {
    return;
  }
  WriteFrequency(m);
  Redraw();
}

// Qt's floating-point positions are rounded to whole client pixels before the public handlers see
// them.
void CSpectrumPlotWnd::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) LeftDown(event->position().toPoint());
  if (event->button() == Qt::RightButton) RightDown(event->position().toPoint());
}

void CSpectrumPlotWnd::mouseMoveEvent(QMouseEvent* event) {
  MouseMove(event->position().toPoint(), (event->buttons() & Qt::LeftButton) != 0);
}

void CSpectrumPlotWnd::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) LeftUp(event->position().toPoint());
}
