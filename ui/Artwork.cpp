#include "ui/Artwork.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <cmath>
#include <initializer_list>
#include <numbers>

#include "ui/ControlArt.h"
#include "ui/MeterArt.h"

namespace {

// The four button greys; MapButtonColours turns them into the palette's colours.
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kShadow = 0xFF808080;
constexpr QRgb kFace = 0xFFC0C0C0;
constexpr QRgb kLight = 0xFFFFFFFF;
// The accent of the '%' skin (not mapped).
constexpr QRgb kAccent = 0xFF2A5DB0;

// One ring of a bevel: the colour of its top row, left column, bottom row and right column,
// counted inwards from the bitmap's border. A ring beyond a side's edge width is not drawn.
struct Ring {
  QRgb top, left, bottom, right;
};

struct EdgeWidths {
  int left, top, right, bottom;  // [pixels]
};

// A 128 x 64 skin edge bitmap: the face in light grey, the bevel rings along the borders,
// the four outer corner pixels cut for a slightly rounded outline.
QImage SkinEdgeBitmap(EdgeWidths widths, std::initializer_list<Ring> rings) {
  const int w = kSkinEdgeWidth;
  const int h = kSkinEdgeHeight;
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(kFace);
  int k = 0;
  for (const Ring& ring : rings) {
    if (k < widths.top)
      for (int x = k; x < w - k; ++x) image.setPixel(x, k, ring.top);
    if (k < widths.left)
      for (int y = k; y < h - k; ++y) image.setPixel(k, y, ring.left);
    if (k < widths.bottom)
      for (int x = k; x < w - k; ++x) image.setPixel(x, h - 1 - k, ring.bottom);
    if (k < widths.right)
      for (int y = k; y < h - k; ++y) image.setPixel(w - 1 - k, y, ring.right);
    ++k;
  }
  if (widths.left > 0 && widths.top > 0) image.setPixel(0, 0, kFace);
  if (widths.right > 0 && widths.top > 0) image.setPixel(w - 1, 0, kFace);
  if (widths.left > 0 && widths.bottom > 0) image.setPixel(0, h - 1, kFace);
  if (widths.right > 0 && widths.bottom > 0) image.setPixel(w - 1, h - 1, kFace);
  return image;
}

// Up: highlight on the top and left, shadow on the bottom and right. Pressed: the shadow
// moves to the top and left and the face with it (the edge widths of the pressed bitmaps
// are larger at the top and left).
QImage Skin(char skin, bool pressed) {
  const Ring outline{kBlack, kBlack, kBlack, kBlack};
  const Ring soft{kShadow, kShadow, kShadow, kShadow};
  const Ring raised{kLight, kLight, kShadow, kShadow};
  const Ring sunken{kShadow, kShadow, kFace, kFace};
  const Ring face{kFace, kFace, kFace, kFace};
  const Ring shade{kFace, kFace, kShadow, kShadow};
  const Ring accent{kAccent, kAccent, kAccent, kAccent};
  switch (skin) {
    case '!':  // narrow sides, for buttons packed in a row
      return pressed ? SkinEdgeBitmap({2, 5, 0, 1}, {outline, sunken, sunken, face, face})
                     : SkinEdgeBitmap({1, 4, 1, 4}, {outline, raised, shade, face});
    case '#':  // the standard dialog button
      return pressed ? SkinEdgeBitmap({3, 5, 1, 3}, {outline, sunken, face, face, face})
                     : SkinEdgeBitmap({2, 4, 2, 4}, {outline, raised, shade, face});
    case '%':  // the standard button with an accent ring, for the main command of a dialog
      return pressed ? SkinEdgeBitmap({3, 5, 1, 3}, {outline, accent, sunken, face, face})
                     : SkinEdgeBitmap({2, 4, 2, 4}, {outline, accent, shade, face});
    case '$':  // a flatter tool button with a soft outline
      return pressed ? SkinEdgeBitmap({3, 4, 1, 2}, {soft, sunken, face, face})
                     : SkinEdgeBitmap({2, 3, 2, 3}, {soft, raised, face});
    default:  // '^': the flat tool button with a firm outline
      return pressed ? SkinEdgeBitmap({3, 4, 1, 2}, {outline, sunken, face, face})
                     : SkinEdgeBitmap({2, 3, 2, 3}, {outline, raised, face});
  }
}

// The shape of the full eighth note in the 16 x 20 box: a tilted oval head, a stem and a
// flag, in box coordinates.
bool InHead(double x, double y) {
  const double angle = -22.0 * 3.14159265358979 / 180.0;
  const double dx = x - 5.6;
  const double dy = y - 15.4;
  const double u = dx * std::cos(angle) + dy * std::sin(angle);
  const double v = -dx * std::sin(angle) + dy * std::cos(angle);
  return (u * u) / (4.3 * 4.3) + (v * v) / (3.0 * 3.0) <= 1.0;
}

bool InFlag(double x, double y) {
  const QPolygonF flag({{8.6, 2.0},
                        {10.6, 3.6},
                        {12.9, 5.4},
                        {14.3, 7.9},
                        {14.1, 10.6},
                        {13.3, 12.8},
                        {12.9, 10.5},
                        {12.1, 8.7},
                        {10.6, 7.3},
                        {8.6, 6.5}});
  return flag.containsPoint(QPointF(x, y), Qt::OddEvenFill);
}

// A musical note in white on black in a 16 x 20 box: index 0 is the full note, each
// further index the same note smaller around the box's centre, index 10 a dot. Pixels are
// taken where their centres fall into the shape, so the pictures stay crisp; the stem keeps
// at least one column.
QImage NoteSprite(int index) {
  QImage sprite(kNoteWidth, kNoteHeight, QImage::Format_ARGB32);
  sprite.fill(kBlack);
  if (index >= kNoteBitmapCount - 1) {
    for (int y = 9; y <= 10; ++y)
      for (int x = 7; x <= 8; ++x) sprite.setPixel(x, y, kLight);
    return sprite;
  }
  const double scale = 1.0 - index * 0.08;
  const double cx = 8.0;
  const double cy = 10.0;
  double stemLeft = cx + (8.6 - cx) * scale;
  double stemRight = cx + (10.2 - cx) * scale;
  if (stemRight - stemLeft < 1.0) {
    stemLeft = std::floor(stemLeft);
    stemRight = stemLeft + 1.0;
  }
  const double stemTop = cy + (2.0 - cy) * scale;
  const double stemBottom = cy + (15.6 - cy) * scale;
  for (int py = 0; py < kNoteHeight; ++py) {
    for (int px = 0; px < kNoteWidth; ++px) {
      const double x = px + 0.5;
      const double y = py + 0.5;
      const double ux = cx + (x - cx) / scale;  // the point in the full note's coordinates
      const double uy = cy + (y - cy) / scale;
      const bool stem = x >= stemLeft && x < stemRight && y >= stemTop && y < stemBottom;
      if (stem || InHead(ux, uy) || InFlag(ux, uy)) sprite.setPixel(px, py, kLight);
    }
  }
  return sprite;
}

QImage Canvas() {
  QImage image(kSkinEdgeWidth, kSkinEdgeHeight, QImage::Format_ARGB32);
  image.fill(kFace);
  return image;
}

// The picture of a play button: a black triangle pointing right, on the face.
QImage PlayPicture() {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(kFace);
  for (int x = 4; x <= 11; ++x) {
    int half = 11 - x;  // rows above and below the middle
    for (int y = 7 - half; y <= 8 + half; ++y) image.setPixel(x, y, kBlack);
  }
  return image;
}

// The picture of an information button: a white "i" in a blue disc, on the face.
QImage InfoPicture() {
  const int size = 24;
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(kFace);
  const QRgb blue = 0xFF1F5FBF;
  const QRgb white = 0xFFFEFEFE;  // not the mapped white: the letter stays white
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      double dx = x + 0.5 - size / 2.0;
      double dy = y + 0.5 - size / 2.0;
      if (dx * dx + dy * dy <= 11.0 * 11.0) image.setPixel(x, y, blue);
    }
  for (int y = 5; y <= 7; ++y)
    for (int x = 11; x <= 13; ++x) image.setPixel(x, y, white);  // the dot
  for (int y = 10; y <= 18; ++y)
    for (int x = 11; x <= 13; ++x) image.setPixel(x, y, white);  // the stem
  for (int x = 9; x <= 10; ++x) image.setPixel(x, 10, white);    // its serifs
  for (int x = 9; x <= 15; ++x) image.setPixel(x, 18, white);
  return image;
}

// The Set/Remove Frame dialog's pictures, 16 x 16 on the face. An arrow pointing left or
// right moves a frame; a play triangle plays one frame; two bars above each other with a
// triangle play both frames; a hatched overlap with a triangle plays their common part.
QImage FrameArrowPicture(bool left) {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(kFace);
  for (int i = 0; i <= 5; ++i) {
    const int x = left ? 4 + i : 11 - i;
    for (int y = 7 - i; y <= 8 + i; ++y) image.setPixel(x, y, kBlack);
  }
  for (int y = 6; y <= 9; ++y)
    for (int x = left ? 10 : 2; x <= (left ? 13 : 5); ++x) image.setPixel(x, y, kBlack);
  return image;
}

// A small play triangle at column x0 (5 columns wide, rows 4..11).
void PlayTriangle(QImage& image, int x0, QRgb colour) {
  for (int i = 0; i <= 4; ++i)
    for (int y = 4 + i; y <= 11 - i; ++y) image.setPixel(x0 + i, y, colour);
}

QImage FramePlayPicture() {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(kFace);
  for (int x = 1; x <= 7; ++x)
    for (int y = 6; y <= 9; ++y) image.setPixel(x, y, 0xFF0000FF);
  PlayTriangle(image, 10, kBlack);
  return image;
}

QImage FramePlayBothPicture() {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(kFace);
  for (int x = 1; x <= 6; ++x) {
    for (int y = 3; y <= 5; ++y) image.setPixel(x, y, 0xFF0000FF);
    for (int y = 10; y <= 12; ++y) image.setPixel(x + 2, y, 0xFF0000FF);
  }
  PlayTriangle(image, 11, kBlack);
  return image;
}

QImage FramePlayCommonPicture() {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(kFace);
  for (int y = 3; y <= 12; ++y) {
    image.setPixel(1, y, 0xFF008080);
    image.setPixel(8, y, 0xFF008080);
    for (int x = 2; x <= 7; ++x)
      if ((x + y) % 3 == 0) image.setPixel(x, y, 0xFF008080);
  }
  PlayTriangle(image, 11, kBlack);
  return image;
}

// An arrow of the Find bits window: a black triangle pointing left or right with a short
// shaft, on the face.
QImage ArrowPicture(bool right) {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(kFace);
  for (int i = 0; i <= 6; ++i) {
    const int x = right ? 9 + i : 6 - i;  // the column, from the base of the head to its tip
    for (int y = 1 + i; y <= 14 - i; ++y) image.setPixel(x, y, kBlack);
  }
  for (int x = right ? 2 : 7; x <= (right ? 8 : 13); ++x)
    for (int y = 6; y <= 9; ++y) image.setPixel(x, y, kBlack);
  return image;
}

// The close button: a black cross two pixels thick, on the face.
QImage ClosePicture() {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(kFace);
  for (int i = 3; i <= 12; ++i) {
    for (int d = 0; d <= 1; ++d) {
      image.setPixel(i + d - (i == 12 ? d : 0), i, kBlack);
      image.setPixel(15 - i - d + (i == 12 ? d : 0), i, kBlack);
    }
  }
  return image;
}

// The icon of a binary window: rows of white bars over base lines on black, a yellow mark.
QImage BinaryWindowIcon() {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(kBlack);
  const int rows[] = {12, 21, 30};
  const int bars[3][6] = {{3, 4, 9, 17, 18, 26}, {6, 12, 13, 14, 22, 27}, {3, 8, 15, 20, 24, 25}};
  for (int r = 0; r < 3; ++r) {
    for (int x = 1; x < 31; ++x) image.setPixel(x, rows[r], kLight);
    for (int x : bars[r])
      for (int y = rows[r] - 7; y < rows[r]; ++y) image.setPixel(x, y, r == 1 && x == 13 ? 0xFFFFFF00 : kLight);
  }
  return image;
}

// The icon of a wave window: a white waveform that swells and dies away about a grey zero
// line on black, as the window draws a file sample by sample.
QImage WaveWindowIcon() {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(kBlack);
  for (int x = 1; x < 31; ++x) image.setPixel(x, 16, kShadow);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath wave;
  for (int i = 0; i <= 56; ++i) {
    const double x = 2.0 + i * 0.5;
    const double envelope = std::sin(std::numbers::pi * (x - 2.0) / 28.0);
    const QPointF point(x, 16.0 - 12.0 * envelope * std::sin((x - 2.0) * 0.9));
    if (i == 0) {
      wave.moveTo(point);
    } else {
      wave.lineTo(point);
    }
  }
  p.setPen(QPen(QColor(kLight), 1.3));
  p.drawPath(wave);
  return image;
}

// The program's icon: a waveform on the accent colour with a click (the red spike) of the
// kind the program takes away.
QImage ProgramIcon() {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(20, 40, 90), 1));
  p.setBrush(QColor(kAccent));
  p.drawRoundedRect(QRectF(0.5, 0.5, 31, 31), 6, 6);
  QPainterPath wave;
  for (int x = 3; x <= 29; ++x) {
    const QPointF point(x, 16.0 - 8.0 * std::sin((x - 3) * std::numbers::pi / 6.5));
    if (x == 3) {
      wave.moveTo(point);
    } else {
      wave.lineTo(point);
    }
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(kLight), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(wave);
  // The click rises from the wave's trough.
  p.setPen(QPen(QColor(255, 70, 50), 1.8, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(12.75, 22.5), QPointF(12.75, 4.5));
  return image;
}

// The recording meter beyond the nine lamps: level 10 (above -6 dB) lights the top lamp
// white-hot; level 11 (above -3 dB or clipping) also rings the whole column in red.
QImage LoudMeter(bool overload) {
  QImage image = MeterColumnPicture(9);
  QPainter p(&image);
  p.fillRect(QRect(6, 3, image.width() - 12, 8), QColor(255, 235, 220));
  if (overload) {
    p.setPen(QPen(QColor(255, 40, 30), 2));
    p.drawRect(QRectF(1, 1, image.width() - 2, image.height() - 2));
  }
  return image;
}

// The tape buttons of the recording dialog: 24 x 16 pictures on the face, antialiased.
template <typename Paint>
QImage TapePicture(Paint paint) {
  QImage image(24, 16, QImage::Format_ARGB32);
  image.fill(kFace);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(kBlack));
  paint(p);
  return image;
}

QImage TapeWind(bool forward) {
  return TapePicture([forward](QPainter& p) {
    if (!forward) p.setTransform(QTransform(-1, 0, 0, 1, 24, 0));
    p.drawPolygon(QPolygonF({{4, 3}, {12, 8}, {4, 13}}));
    p.drawPolygon(QPolygonF({{12, 3}, {20, 8}, {12, 13}}));
  });
}

// Record: a red disc; its second picture (armed) glows brighter with a light rim.
QImage TapeRecord(bool armed) {
  return TapePicture([armed](QPainter& p) {
    if (armed) {
      p.setBrush(QColor(255, 120, 100));
      p.drawEllipse(QRectF(5.5, 1.5, 13, 13));
    }
    p.setBrush(armed ? QColor(255, 20, 10) : QColor(170, 0, 0));
    p.drawEllipse(QRectF(7, 3, 10, 10));
  });
}

std::vector<std::pair<QString, BitmapPainter>> TapeArtwork() {
  std::vector<std::pair<QString, BitmapPainter>> art;
  art.emplace_back(QStringLiteral("BMP_TAPE2REW"), [] { return TapeWind(false); });
  art.emplace_back(QStringLiteral("BMP_TAPE2FORW"), [] { return TapeWind(true); });
  art.emplace_back(QStringLiteral("BMP_TAPE2STOP"),
                   [] { return TapePicture([](QPainter& p) { p.drawRect(QRectF(7, 3, 10, 10)); }); });
  art.emplace_back(QStringLiteral("BMP_TAPE2PLAY"), [] {
    return TapePicture([](QPainter& p) { p.drawPolygon(QPolygonF({{8, 2.5}, {17, 8}, {8, 13.5}})); });
  });
  art.emplace_back(QStringLiteral("BMP_TAPE2PAUSE"), [] {
    return TapePicture([](QPainter& p) {
      p.drawRect(QRectF(7, 3, 3.5, 10));
      p.drawRect(QRectF(13.5, 3, 3.5, 10));
    });
  });
  art.emplace_back(QStringLiteral("BMP_TAPE2RECORD"), [] { return TapeRecord(false); });
  art.emplace_back(QStringLiteral("BMP_TAPE2RECORDA"), [] { return TapeRecord(true); });
  art.emplace_back(BitmapNumberName(kMeterLevel10Bitmap), [] { return LoudMeter(false); });
  art.emplace_back(BitmapNumberName(kMeterLevel11Bitmap), [] { return LoudMeter(true); });
  return art;
}

}  // namespace

std::vector<std::pair<QString, BitmapPainter>> BuiltinArtwork() {
  std::vector<std::pair<QString, BitmapPainter>> art;
  for (char skin : {'!', '#', '$', '%', '^'}) {
    for (bool pressed : {false, true}) {
      QString name = QStringLiteral("BUTTON_%1%2").arg(QChar(skin)).arg(QChar(pressed ? 'D' : 'U'));
      art.emplace_back(name, [skin, pressed] { return Skin(skin, pressed); });
    }
  }
  art.emplace_back(BitmapNumberName(kButtonCanvasBitmap), Canvas);
  for (int i = 0; i < kNoteBitmapCount; ++i) {
    art.emplace_back(BitmapNumberName(kFirstNoteBitmap + static_cast<unsigned>(i)),
                     [i] { return NoteSprite(i); });
  }
  art.emplace_back(QStringLiteral("BMP_PLAY"), PlayPicture);
  art.emplace_back(QStringLiteral("BMP_INFO"), InfoPicture);
  art.emplace_back(QStringLiteral("BMP_FRAMEARROWLEFT"), [] { return FrameArrowPicture(true); });
  art.emplace_back(QStringLiteral("BMP_FRAMEARROWRIGHT"), [] { return FrameArrowPicture(false); });
  art.emplace_back(QStringLiteral("BMP_FRAMEPLAY"), FramePlayPicture);
  art.emplace_back(QStringLiteral("BMP_FRAMEPLAYBOTH"), FramePlayBothPicture);
  art.emplace_back(QStringLiteral("BMP_FRAMEPLAYCOMMON"), FramePlayCommonPicture);
  art.emplace_back(QStringLiteral("BMP_ARROWLEFT"), [] { return ArrowPicture(false); });
  art.emplace_back(QStringLiteral("BMP_ARROWRIGHT"), [] { return ArrowPicture(true); });
  art.emplace_back(QStringLiteral("BMP_CLOSE"), ClosePicture);
  art.emplace_back(QStringLiteral("ICON_BINWAVE"), BinaryWindowIcon);
  art.emplace_back(QStringLiteral("ICON_WAVE"), WaveWindowIcon);
  art.emplace_back(BitmapNumberName(kProgramIconBitmap), ProgramIcon);
  for (auto& entry : ControlArtwork()) art.push_back(std::move(entry));
  for (auto& entry : MeterArtwork()) art.push_back(std::move(entry));
  for (auto& entry : TapeArtwork()) art.push_back(std::move(entry));
  return art;
}
