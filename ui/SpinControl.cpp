/*
 * Implements the "MicroScroll" spin control. A press in the upper or lower half of the widget
 * picks SB_LINEUP or SB_LINEDOWN. Step moves the spin's own position, which comes from its window
 * text, and emits vscroll. A QTimer repeats the step while the button stays down. SetText and
 * ParseText turn the window text into the SpinText that Step reads, and Acknowledge only counts
 * the owner's replies.
 */
#include "ui/SpinControl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <algorithm>

#include "ui/ControlArt.h"
#include "ui/ControlClasses.h"

namespace {

// The first timeout of a held arrow comes after kFirstRepeat; Repeat then shortens the interval to
// kRepeat for the rest of the hold.
constexpr int kFirstRepeat = 400;  // [ms] before a held arrow repeats
constexpr int kRepeat = 60;        // [ms] between repeats

// Dialog templates place spins by the class name "MicroScroll" with their window text.
const bool kSpinClassRegistered = [] {
  // Runs once during static initialization; a template control with a null text gets an empty
  // window text.
  RegisterControlClass(QString::fromLatin1(kSpinClassName), [](QWidget* parent, const DialogControl& control) {
    return new CSpinControl(parent, QString::fromUtf8(control.text ? control.text : ""));
  });
  return true;
}();

}  // namespace

int SpinDelta(int code) {
  if (code == SB_LINEUP) return 1;
  if (code == SB_LINEDOWN) return -1;
  return 0;
}

int ApplySpinStep(int value, int code, int minimum, int maximum) {
  // The upper bound is raised to minimum when maximum is below it, so std::clamp always gets lo <=
  // hi. With minimum 5 and maximum 3 every result is 5; value 10 with SB_LINEUP over 0..10 gives
  // 11, clamped to 10.
  return std::clamp(value + SpinDelta(code), minimum, std::max(minimum, maximum));
}

CSpinControl::CSpinControl(QWidget* parent, const QString& text) : QWidget(parent) {
  (void)kSpinClassRegistered;
  setCursor(Qt::ArrowCursor);
  SetText(text);
  connect(&repeat_, &QTimer::timeout, this, &CSpinControl::Repeat);
}

bool CSpinControl::Create(unsigned style, const QRect& rect, QWidget* parent, int id) {
  setParent(parent);
  SetControlId(this, id);
  // An empty text fails ParseText, so a spin made this way has no position range and Step only
  // reports.
  SetText(QString());
  setGeometry(rect);
  setVisible((style & WS_VISIBLE) != 0);
  return true;
}

SpinText CSpinControl::ParseText(const QString& text) {
  SpinText t;
  QString body = text.trimmed();
  if (body.startsWith(QLatin1Char('+'))) {
    t.wraps = true;
    body.remove(0, 1);
  }
  const QStringList parts = body.split(QLatin1Char(','));
  // Anything but exactly three comma-separated parts, a part that is not a number, or a minimum
  // above the maximum leaves valid false. "+0,9,12" gives a wrapping range 0..9 with the position
  // clamped to 9.
  if (parts.size() != 3) return t;
  bool ok[3] = {false, false, false};
  const int a = parts[0].trimmed().toInt(&ok[0]);
  const int b = parts[1].trimmed().toInt(&ok[1]);
  const int c = parts[2].trimmed().toInt(&ok[2]);
  if (!ok[0] || !ok[1] || !ok[2] || a > b) return t;
  t.valid = true;
  t.minimum = a;
  t.maximum = b;
  t.position = std::clamp(c, a, b);
  return t;
}

void CSpinControl::SetText(const QString& text) {
  setWindowTitle(text);
  text_ = ParseText(text);
}

void CSpinControl::Acknowledge(int wParam, int) {
  ++acknowledgements_;
  lastAcknowledge_ = wParam;
}

void CSpinControl::Step(int code) {
  if (text_.valid) {
    int p = text_.position + SpinDelta(code);
    // Wrapping jumps across the range: at position 9 of 0..9, SB_LINEUP gives 10, which becomes 0.
    // Without '+' the clamp below stops the position at the ends instead.
    if (text_.wraps) {
      if (p > text_.maximum) p = text_.minimum;
      if (p < text_.minimum) p = text_.maximum;
    }
    text_.position = std::clamp(p, text_.minimum, text_.maximum);
  }
  // Emitted whether or not the text was valid, so the owner sees every step.
  emit vscroll(code);
}

void CSpinControl::Repeat() {
  // Switches the timer from the first delay to the shorter repeat.
  repeat_.setInterval(kRepeat);
  if (pressed_ >= 0) Step(pressed_);
}

void CSpinControl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The upper half is the up arrow; a point exactly at h / 2 counts as the lower half.
  pressed_ = event->position().y() < height() / 2.0 ? SB_LINEUP : SB_LINEDOWN;
  update();
  // The timer starts before the first step, so the first repeat follows kFirstRepeat after the
  // press.
  repeat_.start(kFirstRepeat);
  Step(pressed_);
}

void CSpinControl::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  repeat_.stop();
  pressed_ = -1;
  update();
}

void CSpinControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int w = width(), h = height(), half = h / 2;
  const QColor face = ControlFaceColor();
  const QColor edge(138, 138, 138);
  const QColor arrow(60, 60, 60);
  for (int part = 0; part < 2; ++part) {
    // The lower part takes h - half, so an odd height leaves no unpainted row: with h 21 the parts
    // are 10 and 11 pixels high.
    const QRect r(0, part == 0 ? 0 : half, w, part == 0 ? half : h - half);
    const bool down = pressed_ == (part == 0 ? SB_LINEUP : SB_LINEDOWN);
    p.fillRect(r, down ? face.darker(112) : face);
    p.setPen(edge);
    p.setBrush(Qt::NoBrush);
    // Shrinking by one pixel keeps the outline inside r.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    // A small triangle pointing up or down, moved by a pixel while pressed.
    const int cx = r.center().x() + (down ? 1 : 0);
    const int cy = r.center().y() + (down ? 1 : 0);
    // The arrow's half-width is a quarter of the smaller of width and part height, at least 2
    // pixels: a 16 x 22 spin gives min(16, 11) / 4 = 2.
    const int s = std::max(2, std::min(w, r.height()) / 4);
    QPolygon tri;
    if (part == 0)
      tri << QPoint(cx - s, cy + s / 2) << QPoint(cx + s, cy + s / 2) << QPoint(cx, cy - s / 2 - 1);
    else
      tri << QPoint(cx - s, cy - s / 2) << QPoint(cx + s, cy - s / 2) << QPoint(cx, cy + s / 2 + 1);
    p.setPen(Qt::NoPen);
    p.setBrush(arrow);
    p.drawPolygon(tri);
  }
}
