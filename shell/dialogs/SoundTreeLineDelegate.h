#pragma once
// CSoundTreeLineDelegate: paints the lines of the soundtree dialog's list. A line holds the
// 8-bit text that CSoundTree::FormatLines writes (kept in the item's kLineRole) with the
// glyph codes of the soundtree font among ordinary characters; this delegate draws those
// glyphs itself (lines, branch corners, mark pairs, the open-file sign) in fixed-width
// cells, so that no font file is needed. User-interface thread only.

#include <QByteArray>
#include <QString>
#include <QStyledItemDelegate>

class CSoundTreeLineDelegate : public QStyledItemDelegate {
 public:
  // The item data role that holds the line's 8-bit text (a QByteArray).
  static constexpr int kLineRole = Qt::UserRole + 1;
  // Glyph codes of the lines.
  static constexpr char kVertical = '\x81';
  static constexpr char kBranch = '\x82';
  static constexpr char kLastBranch = '\x83';
  static constexpr char kMarkLeft = '\x84';
  static constexpr char kMarkRight = '\x85';
  static constexpr char kOpenFile = '\x86';
  static constexpr char kHorizontal = '\x87';

  explicit CSoundTreeLineDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // A readable form of a line (glyphs as box-drawing characters), for the item's text.
  static QString ReadableText(const QByteArray& line);
  // Width of the line's cells at the font [pixels].
  static int LineWidth(const QByteArray& line, const QFont& font);
};
