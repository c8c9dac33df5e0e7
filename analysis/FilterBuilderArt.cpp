// The Filter Builder's pictures, drawn by code: the processing item's bar (317, selected
// 318), the start and end marks (319 / 321, 322 / 320), the insertion points (323, hot 324),
// the kept file (330), the tool-mode buttons Modify (333 up, 337 down), Insert (334 up, 336
// down) and Remove (335 up, 338 down), and the insert cursor.

#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "analysis/FilterBuilderView.h"
#include "analysis/FilterItem.h"
#include "ui/Resources.h"

namespace {

QImage Blank(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// The processing item: a rounded bar with a soft vertical shade and a dark rim; the item's
// name is written on it by the view.
QImage ItemBar(bool selected) {
  QImage image = Blank(112, 20);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient shade(0, 0, 0, 20);
  if (selected) {
    shade.setColorAt(0.0, QColor(255, 236, 150));
    shade.setColorAt(1.0, QColor(240, 180, 40));
  } else {
    shade.setColorAt(0.0, QColor(232, 240, 252));
    shade.setColorAt(1.0, QColor(170, 195, 230));
  }
  p.setBrush(shade);
  p.setPen(QPen(selected ? QColor(150, 90, 0) : QColor(60, 80, 120), 1));
  p.drawRoundedRect(QRectF(0.5, 0.5, 111, 19), 5, 5);
  return image;
}

// Start: a green disc with a white triangle; end: a red disc with a white square. The
// selected forms carry a yellow ring.
QImage Mark(bool start, bool selected) {
  QImage image = Blank(16, 16);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(selected ? QColor(240, 180, 0) : QColor(40, 40, 40), selected ? 2 : 1));
  p.setBrush(start ? QColor(40, 150, 60) : QColor(190, 40, 40));
  p.drawEllipse(QRectF(1, 1, 14, 14));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  if (start) {
    QPainterPath triangle;
    triangle.moveTo(6, 4.5);
    triangle.lineTo(12, 8);
    triangle.lineTo(6, 11.5);
    triangle.closeSubpath();
    p.drawPath(triangle);
  } else {
    p.drawRect(QRectF(5, 5, 6, 6));
  }
  return image;
}

// The insertion point: a small diamond, grey or (hot) bright orange.
QImage Connector(bool hot) {
  QImage image = Blank(8, 8);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath diamond;
  diamond.moveTo(4, 0.5);
  diamond.lineTo(7.5, 4);
  diamond.lineTo(4, 7.5);
  diamond.lineTo(0.5, 4);
  diamond.closeSubpath();
  p.setPen(QPen(hot ? QColor(170, 60, 0) : QColor(60, 60, 60), 1));
  p.setBrush(hot ? QColor(255, 120, 0) : QColor(200, 200, 200));
  p.drawPath(diamond);
  return image;
}

// A kept file: a blue disc.
QImage KeptFile() {
  QImage image = Blank(10, 10);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(20, 40, 110), 1));
  p.setBrush(QColor(60, 110, 220));
  p.drawEllipse(QRectF(0.5, 0.5, 9, 9));
  return image;
}

enum class Mode { Modify, Insert, Remove };

// The tool-mode buttons' faces: up (raised) and down (pressed, shifted by a pixel).
QImage ModeButton(Mode mode, bool down) {
  QImage image(24, 22, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(192, 192, 192));
  QPainter p(&image);
  // The bevel.
  p.setPen(down ? QColor(128, 128, 128) : Qt::white);
  p.drawLine(0, 0, 23, 0);
  p.drawLine(0, 0, 0, 21);
  p.setPen(down ? Qt::white : QColor(128, 128, 128));
  p.drawLine(1, 21, 23, 21);
  p.drawLine(23, 1, 23, 21);
  const int d = down ? 1 : 0;
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(d, d);
  switch (mode) {
    case Mode::Modify: {
      // An arrow pointer.
      QPainterPath arrow;
      arrow.moveTo(8, 3);
      arrow.lineTo(8, 17);
      arrow.lineTo(11.5, 13.5);
      arrow.lineTo(14, 19);
      arrow.lineTo(16, 18);
      arrow.lineTo(13.5, 12.5);
      arrow.lineTo(18, 12.5);
      arrow.closeSubpath();
      p.setPen(QPen(Qt::black, 1));
      p.setBrush(Qt::white);
      p.drawPath(arrow);
      break;
    }
    case Mode::Insert:
      // A bar with a green plus below it.
      p.setPen(QPen(QColor(60, 80, 120), 1));
      p.setBrush(QColor(170, 195, 230));
      p.drawRoundedRect(QRectF(4.5, 3.5, 15, 6), 2, 2);
      p.setPen(QPen(QColor(20, 130, 40), 3));
      p.drawLine(QPointF(12, 11), QPointF(12, 19));
      p.drawLine(QPointF(8, 15), QPointF(16, 15));
      break;
    case Mode::Remove:
      // A bar with a red cross below it.
      p.setPen(QPen(QColor(60, 80, 120), 1));
      p.setBrush(QColor(170, 195, 230));
      p.drawRoundedRect(QRectF(4.5, 3.5, 15, 6), 2, 2);
      p.setPen(QPen(QColor(190, 30, 30), 2.5));
      p.drawLine(QPointF(9, 12), QPointF(15, 18));
      p.drawLine(QPointF(15, 12), QPointF(9, 18));
      break;
  }
  return image;
}

}  // namespace

void RegisterFilterBuilderArtwork() {
  static const bool done = [] {
    const auto add = [](unsigned id, BitmapPainter painter) {
      RegisterBitmap(BitmapNumberName(id), std::move(painter));
    };
    add(kBitmapItem, [] { return ItemBar(false); });
    add(kBitmapItemSelected, [] { return ItemBar(true); });
    add(kBitmapStart, [] { return Mark(true, false); });
    add(kBitmapStartSelected, [] { return Mark(true, true); });
    add(kBitmapEnd, [] { return Mark(false, false); });
    add(kBitmapEndSelected, [] { return Mark(false, true); });
    add(kBitmapConnector, [] { return Connector(false); });
    add(kBitmapConnectorHot, [] { return Connector(true); });
    add(kBitmapKeptFile, KeptFile);
    add(333, [] { return ModeButton(Mode::Modify, false); });
    add(337, [] { return ModeButton(Mode::Modify, true); });
    add(334, [] { return ModeButton(Mode::Insert, false); });
    add(336, [] { return ModeButton(Mode::Insert, true); });
    add(335, [] { return ModeButton(Mode::Remove, false); });
    add(338, [] { return ModeButton(Mode::Remove, true); });
    return true;
  }();
  (void)done;
}

QCursor FilterInsertCursor() {
  // An arrow pointing down onto a small orange diamond: "insert here".
  QImage image = Blank(32, 32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath arrow;
  arrow.moveTo(6, 1);
  arrow.lineTo(10, 1);
  arrow.lineTo(10, 7);
  arrow.lineTo(14, 7);
  arrow.lineTo(8, 14);
  arrow.lineTo(2, 7);
  arrow.lineTo(6, 7);
  arrow.closeSubpath();
  p.setPen(QPen(Qt::white, 1));
  p.setBrush(Qt::black);
  p.drawPath(arrow);
  p.drawImage(4, 15, Connector(true));
  p.end();
  return QCursor(QPixmap::fromImage(image), 8, 19);
}
