/*
 * Draws the about picture in code and registers it as a named bitmap. DrawAboutPicture paints a
 * dotted grid, a synthetic waveform with clicks on its left half and clean on its right, a cursor
 * line at the split and a border. RegisterAboutPicture hands RegisterBitmap a factory for a 260 by
 * 110 image once per run.
 */
#include "shell/dialogs/AboutPicture.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "ui/Resources.h"

QImage DrawAboutPicture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(16, 24, 40));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const double middle = height / 2.0;
  // A faint grid, as the sound windows draw it.
  painter.setPen(QPen(QColor(60, 72, 96), 1, Qt::DotLine));
  // Lines fall on multiples of width / 8 in integer division: at width 260 the step is 32, giving
  // x = 32, 64 up to 256.
  for (int x = width / 8; x < width; x += width / 8) painter.drawLine(x, 4, x, height - 4);
  painter.drawLine(4, static_cast<int>(middle), width - 4, static_cast<int>(middle));
  // The signal: a decaying chord; clicks spoil its left half.
  const auto signal = [&](double x) {
    const double t = x / width * 6.0 * M_PI;
    return (0.55 * std::sin(t) + 0.25 * std::sin(2.7 * t + 0.4)) * (0.9 - 0.35 * x / width);
  };
  QPainterPath damaged;
  QPainterPath clean;
  const int split = width / 2;
  for (int x = 6; x <= width - 6; ++x) {
    double v = signal(x);
    // Clicks land where x % 37 == 11 or x % 53 == 29, left of the split only, for example x = 11,
    // 29 and 48; odd x moves up by 0.8 and even x moves down.
    if (x < split && (x % 37 == 11 || x % 53 == 29)) v += (x % 2 ? 0.8 : -0.8);
    const QPointF p(x, middle - v * (height * 0.42));
    QPainterPath& path = x < split ? damaged : clean;
    // Each path starts with moveTo at its own first point, so the two halves are separate strokes
    // with nothing joining them across the split.
    if (path.elementCount() == 0) {
      path.moveTo(p);
    } else {
      path.lineTo(p);
    }
  }
  painter.setPen(QPen(QColor(230, 120, 90), 1.6));
  painter.drawPath(damaged);
  painter.setPen(QPen(QColor(120, 230, 150), 2.0));
  painter.drawPath(clean);
  // The cursor line where the restoration has reached.
  painter.setPen(QPen(QColor(255, 230, 80), 1.0));
  painter.drawLine(split, 4, split, height - 4);
  painter.setPen(QPen(QColor(90, 100, 130), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(0, 0, width - 1, height - 1);
  return image;
}

void RegisterAboutPicture() {
  static const bool registered = [] {
    RegisterBitmap(QStringLiteral("BMP_ABOUTPICTURE"), [] { return DrawAboutPicture(260, 110); });
    return true;
  }();
  (void)registered;
}
