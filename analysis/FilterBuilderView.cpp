/*
 * Draws the document's current filter in the scroll area's viewport and turns mouse input into
 * edits of that filter. Relayout sizes the scroll ranges from the document's column and row
 * counts. OnUpdate then places the items in content coordinates (origin included, scroll not) and
 * repaints. paintEvent shifts by the scroll values and draws through QtFilterPainter. Insert mode
 * runs from BeginInsert, through mouse moves that set the hot connector, to EndInsert. Edits go
 * through hitItem: a hit test sets it, and OnDelete or OnProperties uses it and resets it to -1.
 */
#include "analysis/FilterBuilderView.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <vector>

#include "analysis/FilterBuilderDoc.h"
#include "analysis/FilterItemProperties.h"
#include "analysis/FilterPainter.h"
#include "analysis/FilterRegistry.h"
#include "ui/Resources.h"
#include "ui/SharedFonts.h"

namespace {

// The graph's drawing calls on a QPainter in view coordinates.
class QtFilterPainter : public IFilterPainter {
 public:
  // Holds a reference to the painter, so it is made and used only inside paintEvent.
  explicit QtFilterPainter(QPainter& painter) : painter_(painter) {}
  void Line(int x1, int y1, int x2, int y2) override { painter_.drawLine(x1, y1, x2, y2); }
  void Bitmap(int bitmapId, int left, int top) override {
    painter_.drawPixmap(left, top, LoadPlainBitmap(static_cast<unsigned>(bitmapId)));
  }
  // Centres the text on x, with y as the baseline: a string 40 pixels wide at x 100 starts at 80.
  // The bytes are read as Latin-1.
  void Text(const std::string& text, int x, int baselineY) override {
    const QString s = QString::fromLatin1(text.c_str());
    const int w = painter_.fontMetrics().horizontalAdvance(s);
    painter_.drawText(x - w / 2, baselineY, s);
  }

 private:
  QPainter& painter_;
};

// Sets the bold dialog font and a 2-pixel black pen with flat caps and miter joins. Transparent
// background mode keeps text from painting a box behind it.
void PreparePainter(QPainter& painter) {
  painter.setFont(GetDialogBoldFont());
  painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  painter.setBackgroundMode(Qt::TransparentMode);
}

}  // namespace

// Registers the artwork before any paint can need it. Mouse tracking is turned on so that
// mouseMoveEvent arrives with no button held, which the hot connector in insert mode depends on.
CFilterBuilderView::CFilterBuilderView(QWidget* parent) : QAbstractScrollArea(parent) {
  RegisterFilterBuilderArtwork();
  QPalette pal = viewport()->palette();
  pal.setColor(QPalette::Window, Qt::white);
  pal.setColor(QPalette::Base, Qt::white);
  viewport()->setPalette(pal);
  viewport()->setAutoFillBackground(true);
  viewport()->setMouseTracking(true);
  setFrameShape(QFrame::StyledPanel);
}

// Takes back the insert cursor that BeginInsert may have left on the viewport.
CFilterBuilderView::~CFilterBuilderView() {
  viewport()->unsetCursor();
}

CFilter* CFilterBuilderView::CurrentFilter() const {
  // Null when no document is set. Every caller checks the result for null before use.
  return document_ ? document_->GetFilter(-1) : nullptr;
}

QPoint CFilterBuilderView::Scroll() const {
  return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

// Example: 3 columns and 10 rows give 3*160+10 = 490 by 10*15+40 = 190. In a 600 by 300 viewport
// the origin is ((600-490)/2, (300-190)/2) = (55, 55) and both ranges are 0. When the graph is
// larger than the viewport, the origin stays 0 and the range is the excess. Both single steps are
// kCellHeight.
void CFilterBuilderView::Relayout() {
  const int columns = document_ ? document_->GetColumnCount() : 0;
  const int rows = document_ ? document_->GetRowCount() : 0;
  totalWidth_ = columns * kCellWidth + 2 * kMarginX;
  totalHeight_ = rows * kCellHeight + 2 * kMarginY;
  // Twice: the scroll bars that the sizes bring may narrow the viewport.
  for (int pass = 0; pass < 2; ++pass) {
    const QSize client = viewport()->size();
    originX_ = std::max(0, (client.width() - totalWidth_) / 2);
    originY_ = std::max(0, (client.height() - totalHeight_) / 2);
    horizontalScrollBar()->setRange(0, std::max(0, totalWidth_ - client.width()));
    horizontalScrollBar()->setPageStep(client.width());
    horizontalScrollBar()->setSingleStep(kCellHeight);
    verticalScrollBar()->setRange(0, std::max(0, totalHeight_ - client.height()));
    verticalScrollBar()->setPageStep(client.height());
    verticalScrollBar()->setSingleStep(kCellHeight);
  }
}

void CFilterBuilderView::OnUpdate() {
  Relayout();
  // The first cell's centre is origin + (80+5, 7+20). With origin (55, 55) that is (140, 82). The
  // cell size lets the filter place the rest.
  if (CFilter* filter = CurrentFilter())
    filter->SetPositions(originX_ + kCellWidth / 2 + kMarginX, originY_ + kCellHeight / 2 + kMarginY,
                         kCellWidth, kCellHeight);
  dirty = true;
  viewport()->update();
}

void CFilterBuilderView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  OnUpdate();
}

// Ignores dx and dy and repaints the whole viewport, since paintEvent recomputes the translation
// from the scroll bar values.
void CFilterBuilderView::scrollContentsBy(int, int) {
  viewport()->update();
}

void CFilterBuilderView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.fillRect(event->rect(), Qt::white);
  CFilter* filter = CurrentFilter();
  if (!filter) return;
  const QPoint s = Scroll();
  painter.translate(-s);
  PreparePainter(painter);
  QtFilterPainter adapter(painter);
  // The damaged rectangle is moved into content coordinates to act as the draw clip. One is added
  // to right and bottom because QRect's right and bottom are inclusive.
  const QRect visible = event->rect().translated(s);
  filter->Draw(&adapter, visible.left(), visible.top(), visible.right() + 1, visible.bottom() + 1, -1);
  // The hot connector is drawn last so it lies on top. Its index is checked against the item count
  // because it can be left over from before an edit.
  if (hotConnector_ >= 0 && hotConnector_ < filter->GetItemCount())
    filter->DrawConnectorOf(&adapter, hotConnector_, true);
}

// The cursor is set and the hot connector cleared only on entry. A second call while in insert
// mode just switches insertClass.
bool CFilterBuilderView::BeginInsert(const FilterClass* type) {
  const bool previous = insertMode_;
  if (!insertMode_) {
    viewport()->setCursor(FilterInsertCursor());
    insertMode_ = true;
    SetHotConnector(-1);
  }
  insertClass = type;
  return previous;
}

int CFilterBuilderView::EndInsert() {
  if (!insertMode_) return 0;
  viewport()->unsetCursor();
  // The hot connector is read before SetHotConnector(-1) clears it; that read index is where the
  // insert goes.
  const int at = hotConnector_;
  SetHotConnector(-1);
  insertMode_ = false;
  CFilter* filter = CurrentFilter();
  // The filter class stands for a whole copied filter and inserts clipFilter. Any other class
  // inserts an item pair. Nothing is inserted with no hot connector, and insertEnded is still
  // emitted.
  if (at >= 0 && filter && insertClass) {
    if (insertClass == FilterClassOfFilter())
      filter->InsertFilterCopy(at, clipFilter);
    else
      filter->InsertItemPair(at, insertClass);
    OnUpdate();
  }
  emit insertEnded();
  return 1;
}

// Repaints only on a real change, so mouse moves over the same connector cost nothing.
void CFilterBuilderView::SetHotConnector(int index) {
  if (index == hotConnector_) return;
  hotConnector_ = index;
  viewport()->update();
}

void CFilterBuilderView::HighlightItem(int index, bool scrollIntoView) {
  CFilter* filter = CurrentFilter();
  if (!filter) return;
  // Scrolls only when the item's point lies outside the view, using margins of 7 vertically and 80
  // horizontally. The item then lands about mid-view: y 500 in a 300-high view gives 500-7-150 =
  // 343.
  if (scrollIntoView && index >= 0 && index < filter->GetItemCount()) {
    const CFilterItem* item = filter->GetItem(index);
    const QPoint s = Scroll();
    const QSize client = viewport()->size();
    if (item->y + 7 > s.y() + client.height() || item->y < s.y())
      verticalScrollBar()->setValue(std::max(0, item->y - 7 - client.height() / 2));
    if (item->x + 80 > s.x() + client.width() || item->x < s.x())
      horizontalScrollBar()->setValue(std::max(0, item->x - 80 - client.width() / 2));
  }
  std::vector<FilterRect> changed;
  // An index at or beyond the item count becomes -1. The changed rectangles are repainted shifted
  // by the scroll and widened by one pixel for the 2-pixel pen.
  filter->SelectItem(index < filter->GetItemCount() ? index : -1, false, &changed);
  const QPoint s = Scroll();
  for (const FilterRect& r : changed)
    viewport()->update(
        QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)).translated(-s).adjusted(-1, -1, 1, 1));
}

int CFilterBuilderView::HitTestAt(QPoint at) const {
  const CFilter* filter = CurrentFilter();
  if (!filter) return -1;
  const QPoint s = Scroll();
  // Hands HitTest the offset from the first cell's centre. With origin (55, 55) and no scroll, a
  // click at (140, 82) becomes (0, 0).
  return filter->HitTest(at.x() + s.x() - originX_ - kMarginX - kCellWidth / 2,
                         at.y() + s.y() - originY_ - kMarginY - kCellHeight / 2);
}

QPoint CFilterBuilderView::ItemPoint(int index) const {
  const CFilter* filter = CurrentFilter();
  // Answers (0, 0) for a bad index or no filter.
  if (!filter || index < 0 || index >= filter->GetItemCount()) return {};
  const CFilterItem* item = filter->GetItem(index);
  return QPoint(item->x, item->y) - Scroll();
}

void CFilterBuilderView::mousePressEvent(QMouseEvent* event) {
  // While locked, every button's press is dropped, not only the left one.
  if (runLocked_) return;
  if (event->button() == Qt::LeftButton) {
    if (insertMode_) {
      // The hot connector follows the mouse; a click without a move before takes the
      // connector nearest to the click.
      if (CFilter* filter = CurrentFilter()) {
        const QPoint p = event->position().toPoint() + Scroll();
        SetHotConnector(filter->FindNearestConnector(p.x(), p.y()));
      }
      EndInsert();
      return;
    }
    // Outside insert mode a left press only records the item under the mouse.
    hitItem = HitTestAt(event->position().toPoint());
    return;
  }
  QAbstractScrollArea::mousePressEvent(event);
}

void CFilterBuilderView::mouseDoubleClickEvent(QMouseEvent* event) {
  // OnProperties itself ignores a miss, since hitItem is then -1.
  if (!editable || runLocked_ || insertMode_ || event->button() != Qt::LeftButton) return;
  hitItem = HitTestAt(event->position().toPoint());
  OnProperties();
}

void CFilterBuilderView::mouseMoveEvent(QMouseEvent* event) {
  if (!insertMode_) return;
  CFilter* filter = CurrentFilter();
  if (!filter) return;
  const QPoint p = event->position().toPoint() + Scroll();
  SetHotConnector(filter->FindNearestConnector(p.x(), p.y()));
}

QMenu* CFilterBuilderView::MakeContextMenu(QPoint at) {
  if (!editable || runLocked_ || insertMode_) return nullptr;
  CFilter* filter = CurrentFilter();
  if (!filter) return nullptr;
  hitItem = HitTestAt(at);
  // No menu when the click misses every item or the item's menu id is negative. Properties is
  // offered only for kMenuItemProperties, while Delete is always present and greyed when
  // deleteAllowed is off. Each action's data carries its command number.
  if (hitItem < 0) return nullptr;
  const int menuId = filter->GetItem(hitItem)->GetContextMenuId();
  if (menuId < 0) return nullptr;
  auto* menu = new QMenu(this);
  if (menuId == kMenuItemProperties) {
    QAction* properties = menu->addAction(QStringLiteral("&Properties"), this, [this] { OnProperties(); });
    properties->setData(kPropertiesCommand);
    menu->addSeparator();
  }
  QAction* remove = menu->addAction(QStringLiteral("&Delete"), this, [this] { OnDelete(); });
  remove->setData(kDeleteCommand);
  remove->setEnabled(deleteAllowed);
  return menu;
}

void CFilterBuilderView::contextMenuEvent(QContextMenuEvent* event) {
  if (runLocked_) return;
  if (insertMode_ || !editable) {
    // A right click ends insert mode and inserts nothing.
    SetHotConnector(-1);
    EndInsert();
    return;
  }
  QMenu* menu = MakeContextMenu(event->pos());
  if (!menu) return;
  menu->exec(event->globalPos());
  // The menu is parented to the view and removed with deleteLater once exec has returned.
  menu->deleteLater();
}

void CFilterBuilderView::OnDelete() {
  // The run lock yields a null filter, so nothing is removed. hitItem is reset whether or not the
  // removal happened.
  CFilter* filter = runLocked_ ? nullptr : CurrentFilter();
  if (hitItem >= 0 && filter && hitItem < filter->GetItemCount()) {
    filter->RemoveItemPair(hitItem);
    hitItem = -1;
    OnUpdate();
  }
  hitItem = -1;
}

void CFilterBuilderView::OnProperties() {
  CFilter* filter = runLocked_ ? nullptr : CurrentFilter();
  if (hitItem >= 0 && filter && hitItem < filter->GetItemCount()) {
    // Repaints only when the properties editor answers 1. The layout is not redone, since the
    // graph's shape is unchanged.
    if (EditFilterItemProperties(*filter->GetItem(hitItem), this) == 1) {
      dirty = true;
      viewport()->update();
    }
  }
  hitItem = -1;
}
