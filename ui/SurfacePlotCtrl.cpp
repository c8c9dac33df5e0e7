/*
 * Connects the geometry, horizon and renderer to a widget, with two ISurfaceCanvas adapters
 * drawing into a QImage or through a QPainter. The full picture is cached in picture_, and
 * paintEvent only copies it. Invalidate marks it stale, Picture renders on demand, and Ready
 * refits and rebuilds the horizon whenever the client size differs from the last fit. During a
 * cursor drag, MoveCursorColumn patches picture_ from a second, unmarked render.
 */
#include "ui/SurfacePlotCtrl.h"

#include <QPaintDevice>
#include <QPainter>

#include "ui/ControlMath.h"
#include "ui/PlotHelpers.h"

namespace {

QColor Rgb(std::uint32_t rgb) {
  return QColor::fromRgb(static_cast<QRgb>(rgb));
}

// Draws straight into the picture of the control, pixel by pixel.
class ImageCanvas : public ISurfaceCanvas {
 public:
  explicit ImageCanvas(QImage& image) : image_(image) {}
  bool IsPrinter() const override { return false; }
  void SelectPen(std::uint32_t rgb) override { pen_ = rgb; }
  std::uint32_t SelectedPen() const override { return pen_; }
  void SetPixel(int x, int y, std::uint32_t rgb) override {
    if (x >= 0 && y >= 0 && x < image_.width() && y < image_.height())
      image_.setPixel(x, y, 0xFF000000u | rgb);
  }
  void MoveTo(int x, int y) override { at_ = {x, y}; }
  void LineTo(int x, int y) override {
    const ScreenPoint end{x, y};
    // The end point itself is skipped; every other point WalkSegment yields takes the pen colour.
    WalkSegment(at_.x, at_.y, x, y, [&](int px, int py) {
      if (!(ScreenPoint{px, py} == end)) SetPixel(px, py, pen_);
    });
    at_ = end;
  }
  void FillRectangle(int x1, int y1, int x2, int y2, std::uint32_t rgb) override {
    // Half-open: columns x1..x2-1 and rows y1..y2-1 are filled.
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x) SetPixel(x, y, rgb);
  }

 private:
  QImage& image_;
  std::uint32_t pen_ = kSurfaceWhite;
  ScreenPoint at_;
};

// Draws through a painter: a printer (coordinates scaled and offset) or any other device.
class PainterCanvas : public ISurfaceCanvas {
 public:
  PainterCanvas(QPainter& dc, bool printer, double scale, int offX, int offY)
      : dc_(dc),
        printer_(printer),
        scale_(printer ? scale : 1.0),
        offX_(printer ? offX : 0),
        offY_(printer ? offY : 0) {}
  bool IsPrinter() const override { return printer_; }
  void SelectPen(std::uint32_t rgb) override { pen_ = rgb; }
  std::uint32_t SelectedPen() const override { return pen_; }
  void SetPixel(int x, int y, std::uint32_t rgb) override {
    dc_.setPen(CosmeticPen(rgb));
    dc_.drawPoint(Scaled(x, y));
  }
  void MoveTo(int x, int y) override { at_ = Scaled(x, y); }
  void LineTo(int x, int y) override {
    const QPoint end = Scaled(x, y);
    dc_.setPen(CosmeticPen(pen_));
    GdiLine(dc_, at_.x(), at_.y(), end.x(), end.y());
    at_ = end;
  }
  void FillRectangle(int x1, int y1, int x2, int y2, std::uint32_t rgb) override {
    const QPoint a = Scaled(x1, y1), b = Scaled(x2, y2);
    dc_.setPen(CosmeticPen(rgb));
    dc_.setBrush(Rgb(rgb));
    GdiRectangle(dc_, a.x(), a.y(), b.x(), b.y());
    dc_.setBrush(Qt::NoBrush);
  }

 private:
  static QPen CosmeticPen(std::uint32_t rgb) {
    // Width 0 and cosmetic give a one-device-pixel line whatever the painter's transform.
    QPen pen(Rgb(rgb), 0);
    pen.setCosmetic(true);
    return pen;
  }
  QPoint Scaled(int x, int y) const {
    // Truncated towards zero: x 3 at scale 2.5 with offset 10 gives 17.
    return {TruncToInt(x * scale_ + offX_), TruncToInt(y * scale_ + offY_)};
  }

  QPainter& dc_;
  bool printer_;
  double scale_;
  int offX_, offY_;
  std::uint32_t pen_ = kSurfaceWhite;
  QPoint at_;
};

}  // namespace

CSurfacePlotCtrl::CSurfacePlotCtrl(QWidget* parent) : QWidget(parent) {
  // Every pixel comes from the cached image, so Qt need not clear the background before
  // paintEvent.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

CSurfacePlotCtrl::~CSurfacePlotCtrl() {
  FreeGrid();
}

void CSurfacePlotCtrl::FreeGrid() {
  geometry_.FreeGrid();
  horizon_.Release();
}

SurfaceDrawState CSurfacePlotCtrl::State() const {
  SurfaceDrawState s;
  s.currentRow = m_currentRow;
  s.cursorColumn = cursorColumn_;
  s.markerColumn = markerColumn_;
  s.sectionMode = sectionMode_;
  s.traceStyle = m_traceStyle;
  s.turnDeg = m_turnDeg;
  return s;
}

void CSurfacePlotCtrl::Invalidate() {
  pictureValid_ = false;
  // Both images go stale together; update only schedules the repaint, which renders again through
  // Picture.
  unmarkedValid_ = false;
  update();
}

bool CSurfacePlotCtrl::SetSize(int rows, int cols) {
  // The horizon is released too, so no table outlives its grid.
  FreeGrid();
  const bool ok = geometry_.SetSize(rows, cols);
  Invalidate();
  return ok;
}

void CSurfacePlotCtrl::SetCell(int row, int col, double value, int attribute) {
  geometry_.SetCell(row, col, value, attribute);
}

void CSurfacePlotCtrl::Recompute() {
  if (!geometry_.HasGrid()) return;
  // The angles are copied so that a refit after a resize keeps those of this call, even if the
  // public fields change in between.
  tilt_ = m_tiltDeg;
  turn_ = m_turnDeg;
  Fit();
  Invalidate();
}

void CSurfacePlotCtrl::Fit() {
  geometry_.Recompute(tilt_, turn_, m_viewDistance, width(), height());
  fitSize_ = size();
  // The horizon must match the client: one column per pixel, and heights measured from the client
  // height.
  horizon_.Create(width(), height());
  pictureValid_ = false;
  unmarkedValid_ = false;
}

// The fit and the horizon follow the client area: a window that grows keeps every pixel
// inside the horizon table, and heights are measured from the client height.
bool CSurfacePlotCtrl::Ready() {
  if (!geometry_.HasGrid() || !geometry_.IsProjected()) return false;
  // resizeEvent only invalidates; the refit happens here, on the next draw.
  if (fitSize_ != size()) Fit();
  return true;
}

void CSurfacePlotCtrl::resizeEvent(QResizeEvent*) {
  Invalidate();
}

void CSurfacePlotCtrl::Draw(QPainter& dc) {
  // Printer scaling applies only when the painter's device is a printer.
  Draw(dc, dc.device() && dc.device()->devType() == QInternal::Printer);
}

void CSurfacePlotCtrl::Draw(QPainter& dc, bool printing) {
  if (!Ready()) return;
  PainterCanvas canvas(dc, printing, m_printScale, m_printOffsetX, m_printOffsetY);
  const SurfaceDrawState state = State();
  CSurfaceRenderer(geometry_, horizon_, canvas, state).Draw();
}

void CSurfacePlotCtrl::Render(QImage& image, int markerColumn) {
  image = QImage(size(), QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter p(&image);
  p.setPen(Qt::white);
  // The black fill and white frame are drawn before the Ready check, so a control without a
  // projection still shows its frame.
  GdiRectangle(p, 0, 0, width(), height());
  p.end();
  if (!Ready()) return;
  ImageCanvas canvas(image);
  SurfaceDrawState state = State();
  state.markerColumn = markerColumn;
  CSurfaceRenderer(geometry_, horizon_, canvas, state).Draw();
}

const QImage& CSurfacePlotCtrl::Picture() {
  // A size change also forces a render, since an image of another size would not match the client.
  if (!pictureValid_ || picture_.size() != size()) {
    Render(picture_, markerColumn_);
    pictureValid_ = true;
  }
  return picture_;
}

void CSurfacePlotCtrl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, Picture());
}

void CSurfacePlotCtrl::SetCurrentRow(int row, bool redraw) {
  if (row < 0 || row >= geometry_.Rows()) return;
  m_currentRow = row;
  if (!redraw) return;
  // Mode 1 changes which rows are cut away, so it needs a full render; so does a stale or wrongly
  // sized picture.
  if (sectionMode_ == 1 || !pictureValid_ || picture_.size() != size() || !Ready()) return Invalidate();
  // Same geometry: drawing over the picture only changes the colours of the old and the
  // new highlighted row.
  ImageCanvas canvas(picture_);
  const SurfaceDrawState state = State();
  CSurfaceRenderer(geometry_, horizon_, canvas, state).Draw();
  // The unmarked copy no longer matches the highlight, so the next drag renders it again.
  unmarkedValid_ = false;
  update();
}

void CSurfacePlotCtrl::SetCursorColumn(int col) {
  // The mark jumps to the cursor column, ending any drag's separate marker position.
  cursorColumn_ = markerColumn_ = col;
  Invalidate();
}

void CSurfacePlotCtrl::MoveCursorColumn(int col) {
  if (!Ready()) return;
  const SurfaceDrawState state = State();
  const int markRow = CSurfaceRenderer::MarkRow(state);
  if (markRow < 0 || markRow >= geometry_.Rows()) return;
  Picture();
  if (!unmarkedValid_) {
    // Rendered once per drag with marker -1, then reused for each move.
    Render(unmarked_, -1);
    unmarkedValid_ = true;
  }
  // The old mark's square shows the picture without a mark again.
  if (geometry_.InGrid(markRow, markerColumn_)) {
    const ScreenPoint p = CSurfaceRenderer::MarkPoint(geometry_, state, markerColumn_);
    // The 4 x 4 square from p.x - 2 to p.x + 1 covers the 3 x 3 mark drawn around a point.
    const QRect old(p.x - 2, p.y - 2, 4, 4);
    QPainter dc(&picture_);
    dc.drawImage(old.topLeft(), unmarked_, old);
    dc.end();
    update(old);
  }
  // Changed even when the new column is outside the grid; the next move then has no old mark to
  // restore.
  markerColumn_ = col;
  if (!geometry_.InGrid(markRow, col)) return;
  const ScreenPoint q = CSurfaceRenderer::MarkPoint(geometry_, state, col);
  ImageCanvas canvas(picture_);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) canvas.SetPixel(q.x + dx, q.y + dy, kSurfaceGreen);
  update(q.x - 1, q.y - 1, 3, 3);
}

void CSurfacePlotCtrl::SetSectionMode(int mode) {
  // An unchanged mode skips the repaint.
  if (mode == sectionMode_) return;
  sectionMode_ = mode;
  Invalidate();
}
