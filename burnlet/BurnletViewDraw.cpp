/*
 * Draws the rows of the browser's directory list and drive combo from the data roles their items
 * carry. kPictureRole names the bitmap, which is loaded again on each paint, and in the directory
 * list kIndentRole sets how far the row is pushed right. The text is drawn as given, left-aligned
 * and vertically centred, over the palette's highlight or base colour depending on selection.
 */
#include "burnlet/BurnletViewDraw.h"

#include <QPainter>

#include "ui/Resources.h"

void CBrowserItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  if (kind_ == kDrives && index.row() > 99) return;
  const bool selected = option.state & QStyle::State_Selected;
  const QRect r = option.rect;
  painter->save();
  painter->fillRect(r, selected ? option.palette.highlight() : option.palette.base());
  painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
  const QPixmap picture = LoadPlainBitmap(static_cast<unsigned>(index.data(kPictureRole).toInt()));
  const QString text = index.data(Qt::DisplayRole).toString();
  if (kind_ == kDirectories) {
    const int indent = index.data(kIndentRole).toInt();
    const int x = r.left() + 10 * indent;
    if (!picture.isNull()) painter->drawPixmap(x + 3, (r.top() + r.bottom()) / 2 - 6, picture);
    // The indent is 10 pixels a level, the picture 3 after it and the text 20 after it: at depth 2
    // the picture starts at left + 23 and the text at left + 40.
    painter->drawText(QRect(x + 20, r.top(), r.right() - x - 20, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                      text);
  } else {
    if (!picture.isNull()) painter->drawPixmap(r.left() + 3, (r.top() + r.bottom()) / 2 - 4, picture);
    painter->drawText(QRect(r.left() + 25, r.top(), r.width() - 25, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                      text);
  }
  painter->restore();
}

QSize CBrowserItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Rows are never lower than 16 pixels, whatever height the style and font give.
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  size.setHeight(std::max(size.height(), 16));
  return size;
}
