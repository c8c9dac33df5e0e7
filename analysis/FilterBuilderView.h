#pragma once
// CFilterBuilderView: the Filter Builder's graph area. Shows the current filter of its
// document as items on a grid of 160 x 15-pixel cells (5 pixels of margin left and right,
// 20 above and below), centred when it fits and scrollable when it does not. In insert mode
// (a tool or a whole copied filter chosen in the dialog) the cursor is the insert cursor, the
// connector nearest to the mouse is drawn hot, and the next left click inserts there; a
// right click ends insert mode without inserting. Outside insert mode a processing item's
// context menu offers "&Properties" (40083) and "&Delete" (40082), a double click opens the
// properties. During a run the dialog highlights the running item.
//
// The view does not own its document. editable off (the filter browser) allows no menus
// and no double click; deleteAllowed off greys "&Delete"; the run lock refuses every edit.
// User-interface thread only.

#include <QAbstractScrollArea>
#include <QPoint>

#include "analysis/Filter.h"

class CFilterBuilderDoc;
class QMenu;
struct FilterClass;

class CFilterBuilderView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  static constexpr int kMarginX = 5;   // [pixels]
  static constexpr int kMarginY = 20;  // [pixels]
  static constexpr int kCellWidth = 160;
  static constexpr int kCellHeight = 15;
  static constexpr unsigned kDeleteCommand = 40082;
  static constexpr unsigned kPropertiesCommand = 40083;
  static constexpr int kInsertCursorId = 104;

  explicit CFilterBuilderView(QWidget* parent = nullptr);
  ~CFilterBuilderView() override;

  void SetDocument(CFilterBuilderDoc* document) { document_ = document; }
  CFilterBuilderDoc* Document() const { return document_; }
  CFilter* CurrentFilter() const;

  // Relayout after any change of the document or the graph: scroll sizes, centring, the
  // items' positions; marks the graph dirty and repaints.
  void OnUpdate();
  void OnInitialUpdate() { OnUpdate(); }

  // Insert mode: answers whether it was on before.
  bool BeginInsert(const FilterClass* type);
  // Leaves insert mode, inserting at the hot connector when there is one. Answers 1 when
  // insert mode was on, else 0.
  int EndInsert();
  bool IsInsertMode() const { return insertMode_; }
  void SetHotConnector(int index);
  int HotConnector() const { return hotConnector_; }
  // Selects the item (-1 removes the highlight), scrolling it into sight when asked.
  void HighlightItem(int index, bool scrollIntoView);

  // While a run goes on the view takes no edit: no insert, no context menu, no properties,
  // no delete (the run works on the current filter's items). Scrolling stays.
  void SetRunLocked(bool locked) { runLocked_ = locked; }
  bool IsRunLocked() const { return runLocked_; }

  void OnDelete();
  void OnProperties();
  // The context menu of the item under the point (view pixels), or null when it has none
  // or the view is not editable. The caller owns it.
  QMenu* MakeContextMenu(QPoint at);

  // The item under a point of the viewport, or -1.
  int HitTestAt(QPoint at) const;
  // The viewport point of an item's centre.
  QPoint ItemPoint(int index) const;

  int hitItem = -1;
  bool editable = true;
  bool deleteAllowed = true;
  const FilterClass* insertClass = nullptr;
  CFilter clipFilter;
  bool dirty = false;

  int TotalWidth() const { return totalWidth_; }
  int TotalHeight() const { return totalHeight_; }
  int OriginX() const { return originX_; }
  int OriginY() const { return originY_; }

 signals:
  // Insert mode ended (by a click, a right click or the dialog): the tool mode returns to
  // Modify.
  void insertEnded();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void Relayout();
  QPoint Scroll() const;
  CFilterBuilderDoc* document_ = nullptr;
  int totalWidth_ = 0;
  int totalHeight_ = 0;
  int originX_ = 0;
  int originY_ = 0;
  int hotConnector_ = -1;
  bool insertMode_ = false;
  bool runLocked_ = false;
};

// The insert cursor (cursor resource 104), drawn by code.
QCursor FilterInsertCursor();
// Registers the Filter Builder's bitmaps (317..324, 330, 333..338) with the program's
// pictures; called by the view and the dialog before they draw.
void RegisterFilterBuilderArtwork();
