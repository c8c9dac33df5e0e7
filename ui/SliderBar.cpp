/*
 * Implements the bitmap slider as two widgets. The CSliderThumb child paints the thumb and
 * re-emits its mouse events as signals in slider coordinates. The CSliderBar handles track clicks,
 * follows drags through those signals, and leaves position, range, marks and geometry arithmetic
 * to its CSliderModel. Every position change goes through SetPos, which moves the thumb and emits
 * posNotified unless notify_ has been cleared by SetPosQuietly, the path used for owner requests.
 * RegisterSliderBarClasses binds the two table class names to factory functions that construct and
 * Create the slider.
 */
#include "ui/SliderBar.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "ui/ControlArt.h"
#include "ui/ControlClasses.h"

namespace {

QPoint EventPos(const QMouseEvent* event) {
  return event->position().toPoint();
}

}  // namespace

CSliderThumb::CSliderThumb(bool horizontal, QWidget* slider) : QWidget(slider), horizontal_(horizontal) {
  SetControlId(this, CSliderBar::kThumbId);
}

void CSliderThumb::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // This is the same picture id Create measures for thumbW_ and thumbH_, so the painted thumb
  // matches the rectangle MoveThumb gives it.
  p.drawPixmap(0, 0, LoadControlBitmap(horizontal_ ? 228 : 223));
}

void CSliderThumb::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit thumbDown(mapToParent(EventPos(event)));
}

void CSliderThumb::mouseMoveEvent(QMouseEvent* event) {
  // Moves are forwarded whatever the button; the slider acts on them only while dragging_ is set
  // by a left press.
  emit thumbMove(mapToParent(EventPos(event)));
}

void CSliderThumb::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit thumbUp(mapToParent(EventPos(event)));
}

CSliderBar::CSliderBar(int horizontal, QWidget* parent) : QWidget(parent), horizontal_(horizontal != 0) {
  setCursor(Qt::ArrowCursor);
}

bool CSliderBar::Create(const QString& text, const QRect& rect, int id) {
  SetControlId(this, id);
  setWindowTitle(text);
  const SliderText parsed = CSliderModel::ParseText(text.toStdString());
  marksEnabled_ = parsed.marks;

  const bool ticked = horizontal_ && marksEnabled_;
  // The ticked track and cap pictures are used only for a horizontal slider whose text asked for
  // marks.
  track_ = LoadControlBitmap(horizontal_ ? (ticked ? 229 : 226) : 221);
  cap_ = LoadControlBitmap(horizontal_ ? (ticked ? 230 : 227) : 222);
  tick_ = ticked ? LoadControlBitmap(231) : QPixmap();
  const QPixmap thumbPicture = LoadControlBitmap(horizontal_ ? 228 : 223);
  thumbW_ = thumbPicture.width();
  thumbH_ = thumbPicture.height();

  // The widget's thickness comes from the track picture, not from rect.
  if (horizontal_)
    setGeometry(rect.x(), rect.y(), rect.width(), track_.height());
  else
    setGeometry(rect.x(), rect.y(), track_.width(), rect.height());

  // A second Create reuses the existing thumb and its connections instead of adding more.
  if (!thumb_) {
    thumb_ = new CSliderThumb(horizontal_, this);
    connect(thumb_, &CSliderThumb::thumbDown, this, [this](QPoint) { StartDrag(); });
    connect(thumb_, &CSliderThumb::thumbMove, this, &CSliderBar::DragTo);
    connect(thumb_, &CSliderThumb::thumbUp, this, [this](QPoint) { StopDrag(); });
  }
  thumb_->show();

  // The start position is minimum + initial (mode 0), set without a signal. Without a range the
  // thumb is placed from the model's current state.
  if (parsed.hasRange) {
    model_.SetRange(parsed.minimum, parsed.maximum);
    model_.ResetPos();
    SetPosQuietly(parsed.initial, 0);
  } else {
    MoveThumb();
  }
  return true;
}

int CSliderBar::ControlId() const {
  return GetControlId(this);
}

GdiRect CSliderBar::GetThumbRect(int position) const {
  // Any negative argument, not only -1, selects the current position.
  const int p = position < 0 ? model_.Position() : position;
  return model_.ThumbRect(horizontal_, width(), height(), thumbW_, thumbH_, p);
}

void CSliderBar::MoveThumb() {
  if (!thumb_) return;
  const GdiRect r = GetThumbRect();
  thumb_->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
  thumb_->update();
}

int CSliderBar::SetPos(int value, int mode) {
  bool changed = false;
  const int p = model_.SetPos(value, mode, &changed);
  // An unchanged position neither moves the thumb nor notifies.
  if (!changed) return p;
  MoveThumb();
  if (notify_) emit posNotified(p, ControlId());
  return p;
}

int CSliderBar::SetPosQuietly(int value, int mode) {
  // notify_ is set back to true afterwards, not to its earlier value.
  notify_ = false;
  const int p = SetPos(value, mode);
  notify_ = true;
  return p;
}

int CSliderBar::OnSetPos(int value, int mode) {
  return SetPosQuietly(value, mode);
}

int CSliderBar::OnSetRange(int minimum, int maximum) {
  const int old = model_.Position();
  model_.SetRange(minimum, maximum);
  model_.ResetPos();
  // The old position is reapplied with mode 0, that is as an offset from the new minimum, and
  // SetPos clamps it into the new range.
  return SetPosQuietly(old, 0);
}

int CSliderBar::OnSetMarks(int count, const float* fractions) {
  // Nothing is repainted here; the marks appear at the next paint.
  model_.SetMarks(count, fractions);
  return 0;
}

void CSliderBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ControlFaceColor());
  p.drawPixmap(0, 0, track_);
  if (horizontal_)
    p.drawPixmap(width() - cap_.width(), 0, cap_);
  else
    p.drawPixmap(0, height() - cap_.height(), cap_);
  if (marksEnabled_ && !tick_.isNull())
    for (float f : model_.Marks()) p.drawPixmap(CSliderModel::TickX(width(), thumbW_, f), 0, tick_);
}

void CSliderBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const QPoint at = EventPos(event);
  const GdiRect thumb = GetThumbRect();
  const int c = horizontal_ ? at.x() : at.y();
  const int before = horizontal_ ? thumb.left : thumb.top;
  const int after = horizontal_ ? thumb.right : thumb.bottom;
  // Presses on the thumb reach the thumb child, not this handler; a press on the track before or
  // after it moves by one page step, relative (mode 1).
  if (c < before)
    SetPos(-CSliderModel::kPageStep, 1);
  else if (c > after)
    SetPos(CSliderModel::kPageStep, 1);
  QWidget::mousePressEvent(event);
}

void CSliderBar::mouseMoveEvent(QMouseEvent* event) {
  DragTo(EventPos(event));
}

void CSliderBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) StopDrag();
  QWidget::mouseReleaseEvent(event);
}

// The thumb holds the mouse while it is pressed; its moves arrive here in slider
// coordinates. The drag point is held inside the track, so the thumb cannot leave it.
void CSliderBar::StartDrag() {
  dragging_ = true;
}

void CSliderBar::DragTo(QPoint sliderPos) {
  if (!dragging_) return;
  const int c = horizontal_ ? sliderPos.x() : sliderPos.y();
  const int length = horizontal_ ? width() : height();
  // DragOffset turns the pointer coordinate into an offset from the minimum, hence mode 0; SetPos
  // then clamps it and notifies.
  SetPos(model_.DragOffset(c, length), 0);
}

void CSliderBar::StopDrag() {
  dragging_ = false;
}

namespace {

QString g_verticalClass, g_horizontalClass;

template <int Horizontal>
QWidget* MakeSlider(QWidget* parent, const QString& text, const QRect& rect, int id) {
  auto* slider = new CSliderBar(Horizontal, parent);
  slider->Create(text, rect, id);
  return slider;
}

}  // namespace

void RegisterSliderBarClasses() {
  // The vertical name being set marks an earlier registration, so repeated calls do nothing until
  // Unregister clears it.
  if (!g_verticalClass.isEmpty()) return;
  // The template argument becomes CSliderBar's horizontal flag: 0 for vertical, 1 for horizontal.
  if (!RegisterTableClass(&g_verticalClass, 3, &MakeSlider<0>)) QApplication::beep();
  if (!RegisterTableClass(&g_horizontalClass, 6, &MakeSlider<1>)) QApplication::beep();
}

void UnregisterSliderBarClasses() {
  UnregisterTableClass(g_verticalClass);
  UnregisterTableClass(g_horizontalClass);
  g_verticalClass.clear();
  g_horizontalClass.clear();
}
