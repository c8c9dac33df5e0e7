/*
 * Draws the meter and clip-lamp pictures on demand. Meter paints a column of lamps for one level
 * and Lamp paints one clip lamp. MeterArtwork pairs each bitmap name with a callable, so nothing
 * is drawn until that callable runs.
 */
#include "ui/MeterArt.h"

#include <QImage>
#include <QPainter>

namespace {

constexpr int kWidth = 24, kHeight = 146, kLampHeight = 14;  // [pixels]
constexpr int kSegments = 9;
constexpr int kPitch = 16;  // [pixels] per segment, 2 of them the gap

// Lamp k from the bottom (0..8): green, then yellow, then red at the top.
QColor SegmentColour(int k, bool lit) {
  // Lamps 0-5 are green, 6-7 yellow and 8 red; an unlit lamp is its own colour darkened.
  QColor c = k >= 8 ? QColor(235, 40, 30) : k >= 6 ? QColor(245, 200, 30) : QColor(40, 200, 60);
  return lit ? c : c.darker(380);
}

QImage Meter(int level) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(QColor(24, 24, 24));
  QPainter p(&image);
  for (int k = 0; k < kSegments; ++k) {
    // The top is kHeight - (k + 1) x 16 and the lamp is 14 rows high: k = 0 covers rows 130..143
    // and k = 8 covers rows 2..15, leaving 2 pixels free above and below.
    const int top = kHeight - 2 - (k + 1) * kPitch + 2;
    const QRect r(3, top, kWidth - 6, kPitch - 2);
    p.fillRect(r, SegmentColour(k, k < level));
    if (k < level) p.fillRect(QRect(r.left() + 1, r.top() + 1, r.width() - 2, 2), SegmentColour(k, true).lighter(140));
  }
  return image;
}

QImage Lamp(bool on) {
  QImage image(kWidth, kLampHeight, QImage::Format_RGB32);
  image.fill(QColor(24, 24, 24));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(on ? QColor(255, 45, 30) : QColor(90, 20, 16));
  p.drawRoundedRect(QRectF(3, 2, kWidth - 6, kLampHeight - 4), 3, 3);
  if (on) {
    p.setBrush(QColor(255, 170, 150));
    p.drawRoundedRect(QRectF(6, 4, kWidth - 12, 3), 1.5, 1.5);
  }
  return image;
}

}  // namespace

QImage MeterColumnPicture(int level) {
  return Meter(level);
}

std::vector<std::pair<QString, BitmapPainter>> MeterArtwork() {
  std::vector<std::pair<QString, BitmapPainter>> art;
  for (int level = 0; level < 10; ++level) {
    // The lambda captures level by value, so each entry draws its own level whenever it is called.
    art.emplace_back(BitmapNumberName(kMeterLevelBitmaps[level]), [level] { return Meter(level); });
  }
  art.emplace_back(BitmapNumberName(kClipOffBitmap), [] { return Lamp(false); });
  art.emplace_back(BitmapNumberName(kClipOnBitmap), [] { return Lamp(true); });
  return art;
}
