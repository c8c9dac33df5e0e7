/*
 * Shows a miniature waveform as one vertical minimum-to-maximum line per pixel column, with
 * neighbouring lines joined where they do not overlap. LoadFromFile fills minimum_ and maximum_
 * from a soundfile laid out by CMiniWaveLayout::ForFile, and SetSamples fills them by folding a
 * caller's array. Whether sampleColumns_ is zero then decides if paintEvent draws the file view
 * with its cursor or a scrolled page of samples. While painting, the buffers are read only through
 * MinAt and MaxAt.
 */
#include "ui/MiniWave.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "platform/FileApi.h"
#include "storage/MessageBoxes.h"
#include "storage/WaveFile.h"
#include "ui/ControlClasses.h"
#include "ui/ControlColors.h"
#include "ui/PlotHelpers.h"

CMiniWave::CMiniWave(QWidget* parent)
    : QWidget(parent),
      background_(SharedControlColors().background),
      scroll_(new QScrollBar(Qt::Horizontal, this)) {
  setCursor(Qt::IBeamCursor);
  setFocusPolicy(Qt::StrongFocus);
  scroll_->setSingleStep(1);
  scroll_->setPageStep(4);
  // The bar stays hidden until SetSamples finds more columns than fit, and any move of it
  // repaints.
  scroll_->hide();
  connect(scroll_, &QScrollBar::valueChanged, this, [this](int) { update(); });
}

QSize CMiniWave::ClientSize() const {
  // isVisibleTo counts the bar even while the widget itself is still hidden, so sizes taken before
  // showing already leave room for it.
  const int bar = scroll_->isVisibleTo(this) ? scroll_->sizeHint().height() : 0;
  return {width(), std::max(0, height() - bar)};
}

void CMiniWave::PlaceScrollBar() {
  const int bar = scroll_->sizeHint().height();
  scroll_->setGeometry(0, height() - bar, width(), bar);
}

void CMiniWave::resizeEvent(QResizeEvent*) {
  PlaceScrollBar();
}

bool CMiniWave::LoadFromFile(const char* path, int first, int last) {
  const int w = ClientSize().width();
  // The buffers are reset and hasData_ is dropped first, so any failure below leaves a control
  // that paints only its background.
  hasData_ = false;
  minimum_.assign(static_cast<std::size_t>(4 * std::max(0, w)), 0);
  maximum_.assign(minimum_.size(), 0);
  layout_ = CMiniWaveLayout::ForFile(w, kMarginX, first, last);
  update();
  if (!layout_.valid || !path) return false;

  CWaveFile file;
  if (!file.Open(path, OF_READ)) return false;
  WAVEFILEHEADER header;
  file.GetHeader(&header);
  const std::int32_t done = file.ReadEnvelope(layout_.startFrame, layout_.columns, layout_.framesPerColumn,
                                              minimum_.data(), maximum_.data(), 0);
  file.Close();
  if (done < 0) return false;
  // With one frame per column both ends of a column are the same value, so the maximum buffer is
  // copied from the minimum one.
  if (layout_.framesPerColumn == 1) maximum_ = minimum_;
  // A stereo file's buffers hold both channels per column, and Slot picks channel_ from them.
  stride_ = header.channels == 2 ? 2 : 1;
  hasData_ = true;
  return true;
}

bool CMiniWave::SetSamples(const short* samples, int count, int samplesPerColumn) {
  sampleColumns_ = CMiniWaveLayout::FoldSamples(samples, count, samplesPerColumn, minimum_, maximum_);
  stride_ = 1;
  const int visible = ClientSize().width() - 2 * kMarginX;
  // Example: 250 columns with 100 visible give a scroll range of 0..2. Positions 0 and 1 show
  // columns from 0 and from 100, and position 2 (the maximum) shows the last 100, from 150.
  scroll_->setVisible(sampleColumns_ > 0 && visible < sampleColumns_);
  scroll_->setRange(0, CMiniWaveLayout::ScrollMaximum(sampleColumns_, visible));
  scroll_->setValue(0);
  hasData_ = sampleColumns_ > 0;
  update();
  return true;
}

void CMiniWave::SetCursor(int position) {
  // Clamped to 0..positions_ - 1, or to 0 when positions_ is 0 or less: 20 with 16 positions
  // becomes 15.
  cursor_ = std::clamp(position, 0, std::max(0, positions_ - 1));
  update();
}

void CMiniWave::SetCount(int positions) {
  positions_ = positions;
  update();
}

void CMiniWave::SetGain(int gain) {
  gain_ = gain;
  update();
}

void CMiniWave::SetChannel(int channel) {
  channel_ = channel == 1 ? 1 : 0;
  update();
}

// Buffer reads are held inside the buffers: a control whose mode changed keeps drawing what
// its buffers hold instead of reading past them.
std::size_t CMiniWave::Slot(int column) const {
  // A negative column maps past the end, so MinAt and MaxAt answer 0 for it. With stride 2, column
  // 3 of channel 1 is entry 7.
  if (column < 0) return minimum_.size();
  return static_cast<std::size_t>(column) * static_cast<std::size_t>(stride_) +
         static_cast<std::size_t>(stride_ == 2 ? channel_ : 0);
}

short CMiniWave::MinAt(int column) const {
  const std::size_t i = Slot(column);
  return i < minimum_.size() ? minimum_[i] : 0;
}

short CMiniWave::MaxAt(int column) const {
  const std::size_t i = Slot(column);
  return i < maximum_.size() ? maximum_[i] : 0;
}

void CMiniWave::DrawColumns(QPainter& p, int x0, int firstColumn, int count, int height) {
  const ControlColors& colors = SharedControlColors();
  QPen pen(colors.foreground);
  pen.setCapStyle(Qt::SquareCap);  // both end pixels of a column
  p.setPen(pen);
  MiniWaveSpan previous;
  for (int i = 0; i < count; ++i) {
    const int x = kMarginX + x0 + i;
    const MiniWaveSpan s =
        CMiniWaveLayout::ColumnSpan(MinAt(firstColumn + i), MaxAt(firstColumn + i), gain_, height, kMarginY);
    // Where neighbouring spans do not overlap, a line joins the previous column's near end to this
    // one's. GdiLine leaves out its end point, and the vertical line below draws it.
    if (i > 0) {
      if (s.top > previous.bottom)
        GdiLine(p, x - 1, previous.bottom, x, s.top);
      else if (s.bottom < previous.top)
        GdiLine(p, x - 1, previous.top, x, s.bottom);
    }
    p.drawLine(x, s.top, x, s.bottom);
    previous = s;
  }
}

void CMiniWave::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QSize client = ClientSize();
  const int w = client.width(), h = client.height();
  p.fillRect(0, 0, w, h, background_);
  if (!hasData_) return;
  const ControlColors& colors = SharedControlColors();
  p.setPen(colors.foreground);
  p.setBrush(colors.background);
  GdiRectangle(p, 0, 0, w, h);
  p.setBrush(Qt::NoBrush);

  const int visible = w - 2 * kMarginX;
  // In file mode the columns start at buffer column 0, and CursorX places the cursor line between
  // the layout's first and last cursor columns.
  if (sampleColumns_ == 0) {
    DrawColumns(p, 0, 0, visible, h);
    const int x =
        CMiniWaveLayout::CursorX(kMarginX, layout_.cursorFirstX, layout_.cursorLastX, cursor_, positions_);
    p.setPen(colors.cursor);
    GdiLine(p, x, kMarginY, x, h - kMarginY);
    return;
  }
  const MiniWaveSampleView view =
      CMiniWaveLayout::ForSamples(visible, sampleColumns_, scroll_->value(), scroll_->maximum());
  p.setPen(colors.grid);
  GdiLine(p, kMarginX + view.x0, h / 2, kMarginX + view.x0 + view.count, h / 2);
  DrawColumns(p, view.x0, view.firstColumn, view.count, h);
}

void CMiniWave::mousePressEvent(QMouseEvent* event) {
  // Focus is taken for any button and even with the cursor disabled, so the arrow keys work after
  // any click.
  setFocus(Qt::MouseFocusReason);
  if (event->button() != Qt::LeftButton || !cursorEnabled_) return;
  const int x = event->position().toPoint().x();
  const int old = cursor_;
  SetCursor(CMiniWaveLayout::ClickPosition(x, kMarginX, layout_.cursorFirstX, layout_.cursorLastX, positions_,
                                           cursor_));
  if (cursor_ == old) return;
  PumpMessages();
  emit cursorChanged(cursor_);
}

void CMiniWave::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
      // The arrow keys go through SetCursor, so they stay within the range and never emit
      // cursorChanged.
      SetCursor(cursor_ - 1);
      break;
    case Qt::Key_Right:
    case Qt::Key_Down:
      SetCursor(cursor_ + 1);
      break;
    default:
      QWidget::keyPressEvent(event);
      break;
  }
}

namespace {
QString g_className;
}  // namespace

unsigned RegisterMiniWaveClass() {
  // UnregisterMiniWaveClass passes back the name held in g_className, which registration receives
  // by pointer.
  return RegisterTableClass(&g_className, 5341, &MakeControl<CMiniWave>);
}

void UnregisterMiniWaveClass() {
  UnregisterTableClass(g_className);
}
