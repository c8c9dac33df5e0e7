/*
 * A box that stays hidden and inert until Create gives it a parent, geometry and control id. Until
 * then SetCheck and MoveTo only store their values, and setVisible keeps it hidden. Painting and
 * clicks go through the virtual OnPaint and OnClick.
 */
#include "ui/MyCheckBox.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/ControlClasses.h"
#include "ui/PlotHelpers.h"

CMyCheckBox::CMyCheckBox() : QWidget(nullptr) {}

CMyCheckBox::CMyCheckBox(QWidget* parent, const QRect& rect, const QColor& frame, const QColor& fill, int id,
                         bool checked)
    : QWidget(nullptr) {
  Create(parent, rect, frame, fill, id, checked);
}

bool CMyCheckBox::Create(QWidget* parent, const QRect& rect, const QColor& frame, const QColor& fill, int id,
                         bool checked) {
  rect_ = rect;
  frame_ = frame;
  fill_ = fill;
  id_ = id;
  checked_ = checked;
  clickEnabled_ = true;
  setParent(parent);
  setWindowTitle(QStringLiteral("MyCheckBox"));
  setCursor(Qt::ArrowCursor);
  SetControlId(this, id);
  setGeometry(rect);
  hide();
  created_ = true;
  return true;
}

bool CMyCheckBox::SetCheck(bool checked) {
  const bool previous = checked_;
  if (previous != checked) {
    checked_ = checked;
    if (created_) update();
  }
  return previous;
}

void CMyCheckBox::MoveTo(const QRect& rect) {
  rect_ = rect;
  if (!created_) return;
  setGeometry(rect);
  update();
}

void CMyCheckBox::setVisible(bool visible) {
  QWidget::setVisible(created_ && visible);
}

void CMyCheckBox::OnPaint(QPainter& p) {
  p.setPen(frame_);
  p.setBrush(checked_ ? QBrush(fill_) : QBrush(Qt::NoBrush));
  // The outline covers width - 1 by height - 1 pixels, so the last column and row keep the black
  // that paintEvent fills.
  GdiRectangle(p, 0, 0, rect_.width() - 1, rect_.height() - 1);
}

void CMyCheckBox::OnClick() {
  if (!clickEnabled_) return;
  checked_ = !checked_;
  update();
  // The state flips before command is emitted, so a receiver calling GetCheck sees the new state.
  emit command(id_);
}

void CMyCheckBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  OnPaint(p);
}

void CMyCheckBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) OnClick();
}
