#include "ui/ControlArt.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kFace(239, 239, 239);
const QColor kGrooveEdge(138, 138, 138);
const QColor kGrooveFill(185, 185, 185);
const QColor kGrooveLight(253, 253, 253);
const QColor kThumbOutline(95, 95, 95);
const QColor kThumbShadow(176, 176, 176);
const QColor kAccent(47, 100, 180);
const QColor kTick(80, 80, 80);

QImage Blank(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(kFace);
  return img;
}

// A sunken groove 4 pixels thick. Horizontal: rows y0..y0+3 from x0 to x1 (inclusive); the
// left end is closed when closeStart is set. Vertical: columns x0..x0+3 from y0 to y1.
void HorizontalGroove(QImage& img, int x0, int x1, int y0, bool closeStart) {
  for (int x = x0; x <= x1; ++x) {
    img.setPixelColor(x, y0, kGrooveEdge);
    img.setPixelColor(x, y0 + 1, kGrooveFill);
    img.setPixelColor(x, y0 + 2, kGrooveFill);
    img.setPixelColor(x, y0 + 3, kGrooveLight);
  }
  if (closeStart)
    for (int y = y0; y <= y0 + 3; ++y) img.setPixelColor(x0, y, y == y0 + 3 ? kGrooveLight : kGrooveEdge);
}

void VerticalGroove(QImage& img, int y0, int y1, int x0, bool closeStart) {
  for (int y = y0; y <= y1; ++y) {
    img.setPixelColor(x0, y, kGrooveEdge);
    img.setPixelColor(x0 + 1, y, kGrooveFill);
    img.setPixelColor(x0 + 2, y, kGrooveFill);
    img.setPixelColor(x0 + 3, y, kGrooveLight);
  }
  if (closeStart)
    for (int x = x0; x <= x0 + 3; ++x) img.setPixelColor(x, y0, x == x0 + 3 ? kGrooveLight : kGrooveEdge);
}

// The closing end of a groove: it runs on for two pixels, then its light edge.
QImage HorizontalCap(int grooveTop) {
  QImage img = Blank(4, 16);
  HorizontalGroove(img, 0, 1, grooveTop, false);
  for (int y = grooveTop; y <= grooveTop + 3; ++y) img.setPixelColor(2, y, kGrooveLight);
  return img;
}

QImage VerticalCap() {
  QImage img = Blank(16, 4);
  VerticalGroove(img, 0, 1, 6, false);
  for (int x = 6; x <= 9; ++x) img.setPixelColor(x, 2, kGrooveLight);
  return img;
}

// A raised 14 x 13 thumb with cut corners and an accent line across its middle: horizontal
// for a vertical slider, vertical for a horizontal one.
QImage Thumb(bool forVertical) {
  const int w = 14, h = 13;
  QImage img = Blank(w, h);
  for (int y = 1; y < h - 1; ++y) {
    const int shade = 255 - (255 - 214) * (y - 1) / (h - 3);
    for (int x = 1; x < w - 1; ++x) img.setPixelColor(x, y, QColor(shade, shade, shade));
  }
  for (int x = 1; x < w - 1; ++x) {
    img.setPixelColor(x, 0, kThumbOutline);
    img.setPixelColor(x, h - 1, kThumbOutline);
    img.setPixelColor(x, 1, Qt::white);
    img.setPixelColor(x, h - 2, kThumbShadow);
  }
  for (int y = 1; y < h - 1; ++y) {
    img.setPixelColor(0, y, kThumbOutline);
    img.setPixelColor(w - 1, y, kThumbOutline);
    img.setPixelColor(1, y, Qt::white);
    img.setPixelColor(w - 2, y, kThumbShadow);
  }
  if (forVertical) {
    for (int x = 3; x <= 10; ++x) img.setPixelColor(x, 6, kAccent);
  } else {
    for (int y = 3; y <= 9; ++y) {
      img.setPixelColor(6, y, kAccent);
      img.setPixelColor(7, y, kAccent);
    }
  }
  return img;
}

QImage VerticalTrack() {
  QImage img = Blank(16, 400);
  VerticalGroove(img, 2, 399, 6, true);
  return img;
}

// Track with room for tick marks below the groove.
constexpr int kTickedGrooveTop = 4;

QImage HorizontalTrack(int grooveTop) {
  QImage img = Blank(400, 16);
  HorizontalGroove(img, 2, 399, grooveTop, true);
  return img;
}

QImage Tick() {
  QImage img = Blank(2, 16);
  HorizontalGroove(img, 0, 1, kTickedGrooveTop, false);
  for (int y = 11; y <= 15; ++y) {
    img.setPixelColor(0, y, kTick);
    img.setPixelColor(1, y, kTick);
  }
  return img;
}

// The wave window's role indicators: a rounded square with the role's letter, dim when off,
// in the role's colour when on.
QImage Indicator(QChar letter, bool on, QColor onFill, QColor onEdge) {
  QImage img(18, 18, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::black);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(on ? onEdge : QColor(106, 106, 106), 1.0));
  p.setBrush(on ? onFill : QColor(42, 42, 42));
  p.drawRoundedRect(QRectF(0.5, 0.5, 17, 17), 3, 3);
  QFont font;
  font.setPixelSize(12);
  font.setBold(true);
  QPainterPath path;
  path.addText(0, 0, font, QString(letter));
  const QRectF box = path.boundingRect();
  path.translate(9 - box.center().x(), 9 - box.center().y());
  p.setPen(Qt::NoPen);
  p.setBrush(on ? QColor(Qt::white) : QColor(138, 138, 138));
  p.drawPath(path);
  p.end();
  return img.convertToFormat(QImage::Format_RGB32);
}

using Painter = QImage (*)();

// The pictures by number; each is drawn the first time the registry is asked for it.
const std::vector<std::pair<int, Painter>>& Table() {
  static const std::vector<std::pair<int, Painter>> table = {
      {112, [] { return Indicator(QChar('S'), false, {}, {}); }},
      {113, [] { return Indicator(QChar('S'), true, QColor(31, 157, 58), QColor(127, 224, 143)); }},
      {114, [] { return Indicator(QChar('D'), true, QColor(198, 40, 40), QColor(255, 138, 128)); }},
      {115, [] { return Indicator(QChar('D'), false, {}, {}); }},
      {221, VerticalTrack},
      {222, VerticalCap},
      {223, [] { return Thumb(true); }},
      {226, [] { return HorizontalTrack(6); }},
      {227, [] { return HorizontalCap(6); }},
      {228, [] { return Thumb(false); }},
      {229, [] { return HorizontalTrack(kTickedGrooveTop); }},
      {230, [] { return HorizontalCap(kTickedGrooveTop); }},
      {231, Tick},
  };
  return table;
}

}  // namespace

std::vector<std::pair<QString, BitmapPainter>> ControlArtwork() {
  std::vector<std::pair<QString, BitmapPainter>> art;
  for (const auto& [id, painter] : Table()) art.emplace_back(BitmapNumberName(static_cast<unsigned>(id)), painter);
  return art;
}

QPixmap LoadControlBitmap(int id) {
  return id > 0 ? LoadPlainBitmap(static_cast<unsigned>(id)) : QPixmap();
}

const std::vector<int>& ControlBitmapIds() {
  static const std::vector<int> ids = [] {
    std::vector<int> v;
    for (const auto& entry : Table()) v.push_back(entry.first);
    return v;
  }();
  return ids;
}

QColor ControlFaceColor() {
  return kFace;
}
