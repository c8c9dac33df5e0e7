/*
 * Paints soundtree lines in which each byte takes one cell as wide as the font's '0'. Glyph codes
 * are drawn as lines, corners, diamonds or a window sign, and every other byte is drawn as a
 * centred Latin-1 character. sizeHint and LineWidth use the same cell arithmetic, so the list's
 * horizontal scrolling matches what paint draws. ReadableText gives the item a text form of the
 * same line, using Unicode box-drawing characters.
 */
#include "shell/dialogs/SoundTreeLineDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

constexpr int kMargin = 2;  // [pixels] above and below the text

int CellWidth(const QFont& font) {
  // In the fixed-width font the dialog sets, every character has this width, so the cells line up
  // with the text.
  return QFontMetrics(font).horizontalAdvance(QLatin1Char('0'));
}

// The mark: a small filled diamond spanning the two cells of a mark pair.
void DrawMark(QPainter& p, const QRectF& pair, const QColor& colour) {
  const QPointF c = pair.center();
  // The radius is 70% of the pair's smaller half-side. For 8-pixel cells 19 high, the pair is 16 ×
  // 19 and r = min(8, 9.5) · 0.7 = 5.6.
  const double r = std::min(pair.width() / 2, pair.height() / 2) * 0.7;
  QPainterPath path;
  path.moveTo(c.x(), c.y() - r);
  path.lineTo(c.x() + r, c.y());
  path.lineTo(c.x(), c.y() + r);
  path.lineTo(c.x() - r, c.y());
  path.closeSubpath();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(path, colour);
  p.restore();
}

// The open-file sign: a small window (a blue title bar over a white body) filling the cell.
void DrawOpenFile(QPainter& p, const QRect& cell, const QColor& ink) {
  // For a cell 8 × 19 the box is 7 × 14 and starts 2 pixels down. Its title bar is max(3, 14/3) =
  // 4 pixels high. The minimums keep the sign visible in tiny fonts.
  const int width = std::max(cell.width() - 1, 5);
  const int height = std::max(cell.height() - 5, 6);
  const QRect box(cell.left(), cell.top() + (cell.height() - height) / 2, width, height);
  p.save();
  p.fillRect(box, QColor(255, 255, 255));
  p.fillRect(QRect(box.left(), box.top(), box.width(), std::max(3, height / 3)), QColor(20, 60, 170));
  p.setPen(ink);
  p.drawRect(box.adjusted(0, 0, -1, -1));
  p.restore();
}

}  // namespace

int CSoundTreeLineDelegate::LineWidth(const QByteArray& line, const QFont& font) {
  // Every byte counts, including kMarkRight, which draws nothing but keeps its cell. Ten bytes at
  // a cell width of 8 give 10·8 + 4 = 84 pixels.
  return static_cast<int>(line.size()) * CellWidth(font) + 2 * kMargin;
}

QString CSoundTreeLineDelegate::ReadableText(const QByteArray& line) {
  QString text;
  for (char c : line) {
    switch (c) {
      case kVertical:
        text += QChar(0x2502);
        break;
      case kBranch:
        text += QChar(0x251C);
        break;
      case kLastBranch:
        text += QChar(0x2514);
        break;
      case kHorizontal:
        text += QChar(0x2500);
        break;
      case kMarkLeft:
        text += QChar(0x25C6);
        break;
      // The diamond written for kMarkLeft stands for the whole pair, so the readable text has one
      // character fewer per mark than the line has bytes.
      case kMarkRight:
        break;
      case kOpenFile:
        text += QChar(0x25A3);
        break;
      default:
        // Any other byte is read as Latin-1.
        text += QChar::fromLatin1(c);
        break;
    }
  }
  return text;
}

QSize CSoundTreeLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QByteArray line = index.data(kLineRole).toByteArray();
  // Each row is the font's line height plus 2 pixels above and 2 below.
  return {LineWidth(line, option.font), QFontMetrics(option.font).height() + 2 * kMargin};
}

void CSoundTreeLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const bool selected = (opt.state & QStyle::State_Selected) != 0;
  const QPalette& palette = opt.palette;
  painter->save();
  painter->fillRect(opt.rect, selected ? palette.highlight() : palette.base());
  // On a selected row the glyphs use the highlighted-text colour, so they stay visible on the
  // highlight; the mark also drops its red there.
  const QColor ink = selected ? palette.highlightedText().color() : palette.text().color();
  painter->setFont(opt.font);
  const QByteArray line = index.data(kLineRole).toByteArray();
  const int w = CellWidth(opt.font);
  const int top = opt.rect.top();
  const int h = opt.rect.height();
  const int midY = top + h / 2;
  QPen pen(ink, 1);
  painter->setPen(pen);
  for (int i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // Each cell spans the full row height, so the vertical strokes of adjacent rows join into
    // continuous tree lines.
    const QRect cell(opt.rect.left() + kMargin + i * w, top, w, h);
    const int midX = cell.left() + w / 2;
    switch (c) {
      case kVertical:
        painter->drawLine(midX, top, midX, top + h - 1);
        break;
      case kBranch:
        painter->drawLine(midX, top, midX, top + h - 1);
        painter->drawLine(midX, midY, cell.right(), midY);
        break;
      case kLastBranch:
        // The last branch stops at mid-height, so no line runs on below the last child.
        painter->drawLine(midX, top, midX, midY);
        painter->drawLine(midX, midY, cell.right(), midY);
        break;
      case kHorizontal:
        painter->drawLine(cell.left(), midY, cell.right(), midY);
        break;
      case kMarkLeft:
        DrawMark(*painter, QRectF(cell.left(), top, 2.0 * w, h), selected ? ink : QColor(200, 0, 0));
        break;
      case kMarkRight:
        break;  // drawn with its left half
      case kOpenFile:
        DrawOpenFile(*painter, cell, ink);
        painter->setPen(pen);
        break;
      default:
        // Each ordinary character is centred in its own cell, so text and glyphs share the same
        // columns.
        painter->drawText(cell, Qt::AlignCenter, QString(QChar::fromLatin1(c)));
        break;
    }
  }
  painter->restore();
}
