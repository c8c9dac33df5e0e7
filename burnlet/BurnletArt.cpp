// Burnlet's own pictures, drawn in code: the view's button pictures (entry arrows, speaker,
// transport, play modes), the browser's folders and drives, the form's background, the
// toolbar strip, the meter scales of the player and the program's icon. Pictures on buttons
// are drawn on the button face grey (192) with black, so that they take the palette's colours.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <functional>

#include "burnlet/BurnletViewDraw.h"
#include "ui/Resources.h"

namespace {

const QColor kFace(192, 192, 192);
const QColor kInk(0, 0, 0);
const QColor kShade(128, 128, 128);
const QColor kBlue(30, 80, 170);
const QColor kYellow(236, 200, 70);
const QColor kDarkYellow(170, 130, 30);

QImage Canvas(int w, int h, QColor fill = kFace) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(fill);
  return image;
}

QImage Draw(int w, int h, const std::function<void(QPainter&)>& paint, QColor fill = kFace) {
  QImage image = Canvas(w, h, fill);
  QPainter p(&image);
  paint(p);
  return image;
}

void Triangle(QPainter& p, QPointF a, QPointF b, QPointF c, QColor colour) {
  QPainterPath path;
  path.moveTo(a);
  path.lineTo(b);
  path.lineTo(c);
  path.closeSubpath();
  p.fillPath(path, colour);
}

// A curled arrow: a half circle ending in a head, pointing up or down.
QImage CurlArrow(bool up) {
  return Draw(16, 16, [up](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kBlue, 2.2));
    p.setBrush(Qt::NoBrush);
    if (up) {
      p.drawArc(QRectF(3, 5, 9, 9), 90 * 16, 180 * 16);
      p.drawLine(QPointF(7.5, 14), QPointF(12, 14));
      Triangle(p, {7.5, 0.5}, {12.5, 5.5}, {7.5, 10}, kBlue);
    } else {
      p.drawArc(QRectF(3, 2, 9, 9), 90 * 16, 180 * 16);
      p.drawLine(QPointF(7.5, 2), QPointF(12, 2));
      Triangle(p, {7.5, 6}, {12.5, 10.5}, {7.5, 15.5}, kBlue);
    }
  });
}

QImage Speaker() {
  return Draw(16, 16, [](QPainter& p) {
    p.fillRect(QRect(2, 6, 3, 5), kInk);
    Triangle(p, {4, 8.5}, {9, 2}, {9, 15}, kInk);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kInk, 1.2));
    p.drawArc(QRectF(7, 5, 5, 7), -50 * 16, 100 * 16);
    p.drawArc(QRectF(7, 2, 8, 13), -50 * 16, 100 * 16);
  });
}

// Transport pictures, 20 x 12.
QImage Transport(int kind) {
  return Draw(20, 12, [kind](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
      case 0:  // previous: bar and left arrow
        p.fillRect(QRectF(4, 1, 2, 10), kInk);
        Triangle(p, {6, 6}, {15, 0.5}, {15, 11.5}, kInk);
        break;
      case 1:  // stop
        p.fillRect(QRectF(5, 1, 10, 10), kInk);
        break;
      case 2:  // play
        Triangle(p, {6, 0.5}, {15, 6}, {6, 11.5}, kInk);
        break;
      case 3:  // next: right arrow and bar
        Triangle(p, {5, 0.5}, {14, 6}, {5, 11.5}, kInk);
        p.fillRect(QRectF(14, 1, 2, 10), kInk);
        break;
      default:  // pause
        p.fillRect(QRectF(5, 1, 3, 10), kInk);
        p.fillRect(QRectF(12, 1, 3, 10), kInk);
        break;
    }
  });
}

// Play modes, 26 x 14: a loop (with a variant mark), a single pass, or a sample.
QImage Mode(int kind) {
  return Draw(26, 14, [kind](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kInk, 1.6));
    p.setBrush(Qt::NoBrush);
    const bool loop = kind <= 4;
    if (loop) {
      p.drawRoundedRect(QRectF(3, 3, 18, 8), 4, 4);
      Triangle(p, {13, 0.5}, {17, 3}, {13, 5.5}, kInk);
      const int marks = kind;  // 0..4 small marks under the loop tell the variants apart
      for (int i = 0; i < marks && i < 4; ++i) p.fillRect(QRectF(6 + 4 * i, 6, 2, 2), kBlue);
    } else if (kind <= 6) {  // single pass
      p.drawLine(QPointF(3, 7), QPointF(19, 7));
      Triangle(p, {18, 3}, {23, 7}, {18, 11}, kInk);
      if (kind == 6) p.fillRect(QRectF(3, 3, 2, 8), kInk);
    } else {  // sample: a short stretch of a wave, then a bar
      QPainterPath wave;
      wave.moveTo(2, 7);
      for (int x = 2; x <= 16; ++x) wave.lineTo(x, 7 + ((x % 4) - 1.5) * 2.2);
      p.drawPath(wave);
      p.fillRect(QRectF(19, 2, 2, 10), kInk);
      p.setFont(QFont(QStringLiteral("Sans"), 5));
    }
  });
}

// Folders, 16 x 12, on transparent ground: open (a path component), open and highlighted
// (the current directory), closed (a subdirectory).
QImage Folder(int kind) {
  return Draw(
      16, 12,
      [kind](QPainter& p) {
        p.setPen(kDarkYellow);
        p.setBrush(kYellow);
        p.drawRect(QRect(0, 2, 14, 9));
        p.drawRect(QRect(1, 0, 6, 2));
        if (kind != 2) {
          p.setBrush(kind == 1 ? QColor(250, 225, 120) : QColor(245, 215, 110));
          QPolygon flap;
          flap << QPoint(3, 5) << QPoint(15, 5) << QPoint(13, 11) << QPoint(0, 11);
          p.drawPolygon(flap);
        }
      },
      Qt::transparent);
}

QImage Mask(const QImage& picture) {
  QImage mask = Canvas(picture.width(), picture.height(), Qt::white);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (qAlpha(picture.pixel(x, y)) > 0) mask.setPixel(x, y, 0xFF000000);
  return mask;
}

// Drives, 16 x 9.
QImage Drive(DriveKind kind) {
  return Draw(
      16, 9,
      [kind](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        if (kind == DriveKind::CdRom) {
          p.setPen(kShade);
          p.setBrush(QColor(220, 220, 235));
          p.drawEllipse(QRectF(3.5, 0.5, 8, 8));
          p.setBrush(kFace);
          p.drawEllipse(QRectF(6.5, 3.5, 2, 2));
          return;
        }
        p.setPen(kInk);
        p.setBrush(kind == DriveKind::Remote ? QColor(150, 190, 230) : QColor(200, 200, 200));
        p.drawRect(QRectF(0.5, 1.5, 14, 6));
        p.fillRect(QRectF(10, 4, 3, 1.5), QColor(40, 190, 40));
        if (kind == DriveKind::Removable) p.fillRect(QRectF(2.5, 3.5, 5, 2), kInk);
        if (kind == DriveKind::Remote) {
          p.setPen(QPen(kInk, 1));
          p.drawLine(QPointF(7.5, 7.5), QPointF(7.5, 9));
        }
      },
      Qt::transparent);
}

QImage Background() {
  QImage image = Canvas(8, 8, QColor(74, 96, 128));
  for (int i = 0; i < 8; ++i) image.setPixel(i, i, QColor(84, 108, 142).rgb());
  return image;
}

// Toolbar strip: six 16 x 15 images: New, Open, Save, Write to CD, Help, and a spare disc.
QImage Toolbar() {
  return Draw(96, 15, [](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    // New: a sheet with a folded corner.
    p.setPen(kInk);
    p.setBrush(Qt::white);
    QPolygonF sheet;
    sheet << QPointF(3.5, 1.5) << QPointF(10.5, 1.5) << QPointF(12.5, 3.5) << QPointF(12.5, 13.5) << QPointF(3.5, 13.5);
    p.drawPolygon(sheet);
    // Open: a folder.
    p.setBrush(kYellow);
    p.drawRect(QRectF(17.5, 4.5, 12, 8));
    p.drawRect(QRectF(18.5, 2.5, 5, 2));
    // Save: a disk.
    p.setBrush(kBlue);
    p.drawRect(QRectF(33.5, 1.5, 12, 12));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(36.5, 1.5, 6, 4));
    // Write to CD: a disc with a red burning mark.
    for (int x : {48, 80}) {
      p.setBrush(QColor(225, 225, 240));
      p.drawEllipse(QRectF(x + 1.5, 1.5, 12, 12));
      p.setBrush(kFace);
      p.drawEllipse(QRectF(x + 6, 6, 3, 3));
    }
    p.setPen(QPen(QColor(220, 40, 30), 2));
    p.drawLine(QPointF(58, 3), QPointF(62, 7));
    // Help: a question mark.
    p.setPen(QColor(0, 0, 160));
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(13);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(64, 0, 16, 15), Qt::AlignCenter, QStringLiteral("?"));
  });
}

// The dB scale beside a meter: a tick at each lamp, with the level above which it lights.
QImage Scale(bool left) {
  return Draw(32, 146, [left](QPainter& p) {
    static const char* kLabels[9] = {"-80", "-60", "-50", "-40", "-35", "-20", "-15", "-12", "-9"};
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(9);
    p.setFont(font);
    p.setPen(kInk);
    for (int k = 0; k < 9; ++k) {
      const int y = 146 - (k + 1) * 16 + 9;
      p.drawLine(left ? 28 : 0, y, left ? 31 : 3, y);
      p.drawText(QRect(left ? 0 : 7, y - 6, left ? 26 : 25, 12), (left ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                 QString::fromLatin1(kLabels[k]));
    }
  }, Qt::transparent);
}

QImage Icon() {
  return Draw(
      32, 32,
      [](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        QRadialGradient disc(16, 16, 15);
        disc.setColorAt(0, QColor(250, 250, 255));
        disc.setColorAt(0.6, QColor(190, 205, 235));
        disc.setColorAt(1, QColor(150, 170, 215));
        p.setPen(QPen(QColor(80, 90, 120), 1));
        p.setBrush(disc);
        p.drawEllipse(QRectF(1, 1, 30, 30));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(13, 13, 6, 6));
        // A note on the disc.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(20, 40, 110));
        p.drawEllipse(QRectF(7, 20, 6, 4.5));
        p.drawRect(QRectF(11.5, 7, 1.6, 15));
        p.drawRect(QRectF(11.5, 7, 7, 2));
      },
      Qt::transparent);
}

}  // namespace

void RegisterBurnletArtwork() {
  RegisterBitmap(QStringLiteral("BMP_ARROWCURLUP"), [] { return CurlArrow(true); });
  RegisterBitmap(QStringLiteral("BMP_ARROWCURLDOWN"), [] { return CurlArrow(false); });
  RegisterBitmap(QStringLiteral("BMP_SPEAKER"), Speaker);
  RegisterBitmap(QStringLiteral("BMP_LEFTARROW+BAR"), [] { return Transport(0); });
  RegisterBitmap(QStringLiteral("BMP_STOP"), [] { return Transport(1); });
  RegisterBitmap(QStringLiteral("BMP_RIGHTARROWSINGLE"), [] { return Transport(2); });
  RegisterBitmap(QStringLiteral("BMP_RIGHTARROW+BAR"), [] { return Transport(3); });
  RegisterBitmap(QStringLiteral("BMP_PAUSE"), [] { return Transport(4); });
  const char* modes[] = {"BMP_MODELOOP", "BMP_MODELOOP1", "BMP_MODELOOP2", "BMP_MODELOOP3", "BMP_MODELOOP4",
                         "BMP_MODESINGLE", "BMP_MODESINGLE1", "BMP_MODESAMPLE"};
  for (int i = 0; i < 8; ++i) RegisterBitmap(QString::fromLatin1(modes[i]), [i] { return Mode(i); });
  RegisterBitmap(BitmapNumberName(kFolderOpenBitmap), [] { return Folder(0); });
  RegisterBitmap(BitmapNumberName(kFolderCurrentBitmap), [] { return Folder(1); });
  RegisterBitmap(BitmapNumberName(kFolderBitmap), [] { return Folder(2); });
  RegisterBitmap(BitmapNumberName(kOpenFolderMaskBitmap), [] { return Mask(Folder(0)); });
  RegisterBitmap(BitmapNumberName(kFolderMaskBitmap), [] { return Mask(Folder(2)); });
  RegisterBitmap(BitmapNumberName(kRemovableDriveBitmap), [] { return Drive(DriveKind::Removable); });
  RegisterBitmap(BitmapNumberName(kFixedDriveBitmap), [] { return Drive(DriveKind::Fixed); });
  RegisterBitmap(BitmapNumberName(kCdDriveBitmap), [] { return Drive(DriveKind::CdRom); });
  RegisterBitmap(BitmapNumberName(kRemoteDriveBitmap), [] { return Drive(DriveKind::Remote); });
  RegisterBitmap(BitmapNumberName(kBackgroundBitmap), Background);
  RegisterBitmap(BitmapNumberName(kToolbarBitmap), Toolbar);
  RegisterBitmap(QStringLiteral("BMP_VUSCALE2"), [] { return Scale(true); });
  RegisterBitmap(QStringLiteral("BMP_VUSCALE3"), [] { return Scale(false); });
  RegisterBitmap(QStringLiteral("BURNLET_ICON"), Icon);
}
