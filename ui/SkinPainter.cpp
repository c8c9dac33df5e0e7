/*
 * Paints the owner-drawn skinned buttons with QPainter. ParseSkinCaption turns a caption into a
 * skin code and flags. DrawSkinButton then fills the face and draws either the code-drawn 3-D
 * frame (DrawButtonFrame) or the bitmap edges (DrawEdges, which tiles the top and bottom from
 * EdgeTiles and the sides with TileRows). It then centres the picture and the '&'-stripped text
 * inside those edges and, if asked, draws the dotted focus box. Edge bitmaps come from
 * LoadMappedBitmap and are kept in a function-static cache keyed by bitmap name and palette, which
 * all calls share. DrawButtonFrame and DrawSkinButton save and restore the painter state around
 * their work.
 */
#include "ui/SkinPainter.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <map>

#include "ui/Artwork.h"
#include "ui/Resources.h"

namespace {

bool IsSkinCharacter(QChar c) {
  // The range 0x21..0x40 covers '!' through '@', so digits, '*' and '#' count as skin characters
  // while letters do not.
  return (c.unicode() >= 0x21 && c.unicode() <= 0x40) || c == QLatin1Char('^');
}

// Edge widths (left, top, right, bottom) of each bitmap skin, up and pressed.
SkinEdges EdgesOf(int skin, bool pressed) {
  // Skins outside these cases get all-zero edges, so DrawEdges would paint nothing and pictures
  // and text centre on the whole rectangle.
  switch (skin) {
    case '!':
      return pressed ? SkinEdges{2, 5, 0, 1} : SkinEdges{1, 4, 1, 4};
    case '#':
    case '%':
      return pressed ? SkinEdges{3, 5, 1, 3} : SkinEdges{2, 4, 2, 4};
    case '$':
    case '^':
      return pressed ? SkinEdges{3, 4, 1, 2} : SkinEdges{2, 3, 2, 3};
    default:
      return {};
  }
}

// The skin's edge bitmap in the palette's colours, kept per palette.
QPixmap EdgeBitmap(int skin, bool pressed, const QPalette& palette) {
  // A null pixmap from a failed load is stored too, so a missing bitmap is looked up only once per
  // name and palette.
  static std::map<std::pair<QString, qint64>, QPixmap> cache;
  QString name = QStringLiteral("BUTTON_%1%2").arg(QChar(skin)).arg(QChar(pressed ? 'D' : 'U'));
  // The palette's cacheKey is part of the key because LoadMappedBitmap recolours the bitmap with
  // that palette's colours.
  auto key = std::make_pair(name, palette.cacheKey());
  auto found = cache.find(key);
  if (found != cache.end()) return found->second;
  QPixmap pixmap = LoadMappedBitmap(name, palette);
  cache.emplace(key, pixmap);
  return pixmap;
}

// A line as the classic drawing calls make it: from a towards b, b itself left out.
// Horizontal and vertical lines only.
void GdiLine(QPainter& p, QPoint a, QPoint b, const QColor& colour) {
  p.setPen(colour);
  // A zero-length line draws nothing, matching the end-exclusive rule.
  if (a == b) return;
  QPoint end = b;
  // Pulls the end one pixel back towards a, so (1,0)→(10,0) covers x = 1..9; a line that is not
  // horizontal is treated as vertical.
  if (a.y() == b.y())
    end.rx() += a.x() < b.x() ? -1 : 1;
  else
    end.ry() += a.y() < b.y() ? -1 : 1;
  p.drawLine(a, end);
}

// Copies rows [srcTop, srcTop + srcHeight) of the source's columns into the destination
// column strip, repeating them when the destination is taller.
void TileRows(QPainter& p, int x, int y, int w, int h, const QPixmap& src, int srcX, int srcTop,
              int srcHeight) {
  // Without the srcHeight check a zero-height source would never advance done and the loop would
  // not end.
  if (w <= 0 || h <= 0 || srcHeight <= 0) return;
  for (int done = 0; done < h;) {
    // For srcHeight 56 and h 130 the pieces are 56, 56 and 18.
    int piece = std::min(srcHeight, h - done);
    p.drawPixmap(x, y + done, src, srcX, srcTop, w, piece);
    done += piece;
  }
}

void DrawEdges(QPainter& p, const QRect& r, const QPixmap& edges, SkinEdges e) {
  const int w = r.width();
  const int h = r.height();
  const int midRows = kSkinEdgeHeight - e.top - e.bottom;  // rows of the left and right edges
  const int innerH = h - e.top - e.bottom;
  for (const EdgeTile& tile : EdgeTiles(r.left(), w, e.right)) {
    p.drawPixmap(tile.destX, r.top(), edges, tile.srcX, 0, tile.width, e.top);
    p.drawPixmap(tile.destX, r.top() + h - e.bottom, edges, tile.srcX, kSkinEdgeHeight - e.bottom, tile.width,
                 e.bottom);
  }
  // EdgeTiles stops e.right pixels short of the right side, so those columns are drawn here from
  // the bitmap's right end.
  if (e.right > 0) {
    p.drawPixmap(r.left() + w - e.right, r.top(), edges, kSkinEdgeWidth - e.right, 0, e.right, e.top);
    p.drawPixmap(r.left() + w - e.right, r.top() + h - e.bottom, edges, kSkinEdgeWidth - e.right,
                 kSkinEdgeHeight - e.bottom, e.right, e.bottom);
  }
  // Both side strips start below the top edge and fill h - top - bottom rows by repeating rows
  // top..kSkinEdgeHeight - bottom.
  TileRows(p, r.left(), r.top() + e.top, e.left, innerH, edges, 0, e.top, midRows);
  TileRows(p, r.left() + w - e.right, r.top() + e.top, e.right, innerH, edges, kSkinEdgeWidth - e.right,
           e.top, midRows);
}

// The text without '&' and the index in it of the character marked by the first '&'
// (-1 when none).
std::pair<QString, int> StripMnemonic(const QString& text) {
  QString plain;
  int marked = -1;
  // Every '&' is dropped, including doubled ones, and only the first sets the mark: "&OK" gives
  // ("OK", 0).
  for (QChar c : text) {
    if (c == QLatin1Char('&')) {
      if (marked < 0) marked = static_cast<int>(plain.size());
      continue;
    }
    plain.append(c);
  }
  // A trailing '&' marks a position past the end, as in "Save&", so it counts as no mark.
  if (marked >= plain.size()) marked = -1;
  return {plain, marked};
}

}  // namespace

SkinCaption ParseSkinCaption(const QString& caption) {
  SkinCaption parsed;
  QChar first = caption.isEmpty() ? QChar() : caption.at(0);
  // The '@' test comes first, so a text button never sets pictureOnly, even when its caption
  // starts with '*'.
  if (caption.size() >= 2 && caption.at(1) == QLatin1Char('@')) {
    parsed.textButton = true;
    parsed.text = caption.mid(2);
  } else {
    parsed.pictureOnly = first == QLatin1Char('*');
  }
  // '*' lies in the skin range, so "*NAME" yields skin '*' rather than kSkinPlain or kSkinNone,
  // and DrawSkinButton treats it as neither plain nor bitmap.
  parsed.skin = IsSkinCharacter(first) ? first.unicode() : kSkinPlain;
  return parsed;
}

QString MainBitmapName(const QString& caption) {
  // Only a skin character is dropped; a caption starting with a letter is used whole as the bitmap
  // name.
  if (!caption.isEmpty() && IsSkinCharacter(caption.at(0))) return caption.mid(1);
  return caption;
}

QString AltBitmapName(const QString& caption) {
  QString name = caption + QLatin1Char('A');
  QChar first = caption.isEmpty() ? QChar() : caption.at(0);
  // Unlike MainBitmapName, this drops the first character whenever it is not an uppercase A–Z, so
  // lowercase letters and digits go too.
  if (!caption.isEmpty() && !(first >= QLatin1Char('A') && first <= QLatin1Char('Z'))) name.remove(0, 1);
  return name;
}

bool IsUnmappedBitmapName(const QString& name) {
  return name.endsWith(QLatin1Char('+'));
}

bool IsBitmapSkin(int skin) {
  return skin == '!' || skin == '#' || skin == '$' || skin == '%' || skin == '^';
}

SkinEdges SkinEdgeWidths(int skin, bool pressed) {
  return EdgesOf(skin, pressed);
}

// Example with the 128-pixel bitmap: width 300 and rightEdge 2 leave 298. The pieces are 120 from
// column 0, 120 from column 8, then the last 58 from column 8.
std::vector<EdgeTile> EdgeTiles(int left, int width, int rightEdge) {
  constexpr int kPiece = 120;      // [pixels] of a piece while more remains
  constexpr int kLaterSource = 8;  // [pixels] later pieces skip the corner columns
  std::vector<EdgeTile> tiles;
  int remaining = width - rightEdge;
  int x = left;
  bool first = true;
  while (remaining > 0) {
    // A remainder that fits the bitmap is taken whole; a first piece of 125 still fits, since it
    // reads from column 0.
    int piece = remaining > kSkinEdgeWidth ? kPiece : remaining;
    // A later piece must stay inside the bitmap: at most 120 columns from column 8.
    if (!first) piece = std::min(piece, kSkinEdgeWidth - kLaterSource);
    tiles.push_back({x, piece, first ? 0 : kLaterSource});
    x += piece;
    remaining -= piece;
    first = false;
  }
  return tiles;
}

void DrawButtonFrame(const SkinButtonItem& item, bool frameFocus) {
  QPainter& p = *item.painter;
  const QRect& r = item.rect;
  const int left = r.left();
  const int top = r.top();
  // right and bottom are one past the last pixel, so the lines below that end on them rely on
  // GdiLine leaving the end point out.
  const int right = r.left() + r.width();  // exclusive, as in the classic rectangle
  const int bottom = r.top() + r.height();
  const QColor outline = item.palette.color(QPalette::ButtonText);
  const QColor shadow = item.palette.color(QPalette::Dark);
  const QColor light = item.palette.color(QPalette::Light);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  // The fill stays one pixel inside the rectangle, so the outline pixels and the omitted corners
  // keep whatever was underneath.
  p.fillRect(QRect(left + 1, top + 1, r.width() - 2, r.height() - 2), item.palette.color(QPalette::Button));
  // The outline with its corner pixels left out: a rounded rectangle of corner 2 x 2.
  GdiLine(p, {left + 1, top}, {right - 1, top}, outline);
  GdiLine(p, {left + 1, bottom - 1}, {right - 1, bottom - 1}, outline);
  GdiLine(p, {left, top + 1}, {left, bottom - 1}, outline);
  GdiLine(p, {right - 1, top + 1}, {right - 1, bottom - 1}, outline);
  // A pressed button gets a single shadow line along its inner left and top. An unpressed one gets
  // a light inner top-left, a shadow inner bottom-right, and a second shadow line one pixel
  // further in.
  if (item.pressed) {
    GdiLine(p, {left + 1, bottom - 2}, {left + 1, top + 1}, shadow);
    GdiLine(p, {left + 1, top + 1}, {right - 2, top + 1}, shadow);
  } else {
    GdiLine(p, {left + 1, bottom - 2}, {right - 2, bottom - 2}, shadow);
    GdiLine(p, {right - 2, bottom - 2}, {right - 2, top + 1}, shadow);
    GdiLine(p, {right - 2, top + 1}, {left + 1, top + 1}, light);
    GdiLine(p, {left + 1, top + 1}, {left + 1, bottom - 2}, light);
    GdiLine(p, {left + 2, bottom - 3}, {right - 3, bottom - 3}, shadow);
    GdiLine(p, {right - 3, bottom - 3}, {right - 3, top + 2}, shadow);
  }
  if (frameFocus && item.focused) {
    QPen dotted(outline, 1, Qt::DotLine);
    p.setPen(dotted);
    p.setBrush(Qt::NoBrush);
    // A stroked QRect covers one pixel more than its size, so width - 9 spans left + 4 to right -
    // 5, which is 4 pixels in from each outer pixel.
    p.drawRect(QRect(left + 4, top + 4, r.width() - 9, r.height() - 9));
  }
  p.restore();
}

void DrawSkinButton(const SkinButtonItem& item, const QPixmap* picture, bool frameFocus, int skin,
                    const QString* text, bool showFocus) {
  QPainter& p = *item.painter;
  const QRect& r = item.rect;
  const int w = r.width();
  const int h = r.height();
  const int pressedShift = item.pressed ? 1 : 0;
  const bool bitmapSkin = IsBitmapSkin(skin);
  // Edge widths differ between up and pressed, and that difference shifts the content of bitmap
  // skins; other skins use pressedShift instead.
  const SkinEdges e = bitmapSkin ? SkinEdgeWidths(skin, item.pressed) : SkinEdges{};
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  // The face: the button colour under everything the skin leaves unpainted.
  p.fillRect(r, item.palette.color(QPalette::Button));
  // The frame is drawn only for kSkinPlain; kSkinNone and other non-bitmap skins keep just the
  // flat face.
  if (skin == kSkinPlain) DrawButtonFrame(item, frameFocus);
  if (bitmapSkin) {
    QPixmap edges = EdgeBitmap(skin, item.pressed, item.palette);
    if (!edges.isNull()) DrawEdges(p, r, edges, e);
  }

  if (picture && !picture->isNull()) {
    const int pw = picture->width();
    const int ph = picture->height();
    QPoint at;
    if (skin == kSkinPlain || skin == kSkinNone) {
      at = {(w - pw) / 2 + pressedShift, (h - ph) / 2 + pressedShift};
    } else if (bitmapSkin) {
      // Centres the picture in the area left inside the edges; for w 80, edges 2 and 2, and
      // picture width 32, x = 2 + 44/2 = 24.
      at = {e.left + (w - e.right - e.left - pw) / 2, e.top + (h - e.bottom - e.top - ph) / 2};
    } else {
      at = {pressedShift, pressedShift};
    }
    p.drawPixmap(r.topLeft() + at, *picture);
  }

  QSize focusExtent;
  if (text) {
    auto [plain, marked] = StripMnemonic(*text);
    QFontMetrics metrics(item.font);
    const int tw = metrics.horizontalAdvance(plain);
    const int th = metrics.height();
    QPoint centre;
    if (skin == kSkinPlain) {
      // Plain buttons put the text centre 5 pixels below the middle.
      centre = {w / 2 + pressedShift, h / 2 + pressedShift + 5};
    } else if (bitmapSkin) {
      centre = {e.left + (w - e.right - e.left) / 2, e.top + (h - e.bottom - e.top) / 2};
    } else {
      centre = {pressedShift, pressedShift};
    }
    // The text box is centred on the chosen point; the baseline is then placed ascent pixels below
    // its top.
    const QPoint origin = r.topLeft() + QPoint(centre.x() - tw / 2, centre.y() - th / 2);
    const QColor colour = item.disabled ? item.palette.color(QPalette::Disabled, QPalette::ButtonText)
                                        : item.palette.color(QPalette::Active, QPalette::ButtonText);
    p.setFont(item.font);
    p.setPen(colour);
    p.drawText(origin.x(), origin.y() + metrics.ascent(), plain);
    if (marked >= 0) {
      const int before = metrics.horizontalAdvance(plain.left(marked));
      const int charWidth = metrics.horizontalAdvance(plain.at(marked));
      // The mnemonic underline is a 1-pixel bar on the bottom row of the text's line height,
      // starting one pixel left of the marked character.
      const int y = origin.y() + th - 1;
      const int x = origin.x() + before - 1;
      if (charWidth > 0) p.fillRect(QRect(x, y, charWidth, 1), colour);
    }
    // Text takes precedence over the picture for the focus box. If there is neither, focusExtent
    // stays an invalid QSize and no box is drawn.
    focusExtent = {tw, th};
  } else if (picture && !picture->isNull()) {
    focusExtent = picture->size();
  }

  if (showFocus && item.focused && focusExtent.isValid()) {
    // The box surrounds the centred extent with one pixel to spare on each side: w 60 and extent
    // 20 give dots from x 19 to 39, every second pixel.
    const int left = (w - focusExtent.width()) / 2 - 1 + pressedShift;
    const int top = (h - focusExtent.height()) / 2 - 1 + pressedShift;
    const int right = left + focusExtent.width() + 2;
    const int bottom = top + focusExtent.height() + 2;
    p.setPen(item.palette.color(QPalette::ButtonText));
    for (int x = left; x < right; x += 2) {
      p.drawPoint(r.left() + x, r.top() + top);
      p.drawPoint(r.left() + x, r.top() + bottom - 1);
    }
    for (int y = top; y < bottom; y += 2) {
      p.drawPoint(r.left() + left, r.top() + y);
      p.drawPoint(r.left() + right - 1, r.top() + y);
    }
  }
  p.restore();
}
