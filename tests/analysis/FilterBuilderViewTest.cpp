// The Filter Builder's view offscreen on a document of its own: insert mode (the nearest
// connector is hot however far the mouse is, a left click inserts there, a right click
// inserts nothing), the items' context menus in the editable, the no-delete and the
// browser's view, deleting through the menu's command, and the highlight of a running item.
#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <memory>

#include "analysis/FilterBuilderDoc.h"
#include "analysis/FilterBuilderView.h"
#include "analysis/FilterRegistry.h"
#include "platform/UserServices.h"
#include "tests/ui/UiTestSupport.h"

namespace {

class FilterBuilderViewTest : public ::testing::Test, public ui_test::AppFirst {
 protected:
  FilterBuilderViewTest() {
    doc.NewDefault();
    view = std::make_unique<CFilterBuilderView>();
    view->resize(400, 300);
    view->SetDocument(&doc);
    doc.SetUpdateViews([this] { view->OnUpdate(); });
    view->OnInitialUpdate();
    QObject::connect(view.get(), &CFilterBuilderView::insertEnded, [this] { ++insertEnds; });
  }

  CFilter& Filter() { return *doc.GetFilter(-1); }
  // The class names along the next links from the start.
  std::vector<std::string> Chain() {
    std::vector<std::string> names;
    for (int i = Filter().GetStart(); i >= 0; i = Filter().GetNext(i))
      names.push_back(Filter().GetItem(i)->GetClassName());
    return names;
  }
  void Move(QPoint at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(view->viewport()->mapToGlobal(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &move);
  }
  void LeftClick(QPoint at) {
    ui_test::PostClick(view->viewport(), at);
    QCoreApplication::processEvents();
  }
  void RightClick(QPoint at) {
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view->viewport(), &menu);
  }
  int FileItemBelowStart() { return Filter().GetNext(Filter().GetStart()); }

  plat::RecordingUserServices user;
  CFilterBuilderDoc doc;
  std::unique_ptr<CFilterBuilderView> view;
  int insertEnds = 0;
};

TEST_F(FilterBuilderViewTest, NearestConnectorIsHotAndLeftClickInsertsThere) {
  ASSERT_FALSE(view->BeginInsert(FindFilterClass("CFilterLowPass")));
  EXPECT_TRUE(view->IsInsertMode());
  // Far from the graph the only connector is still the hot one.
  Move(QPoint(2, 2));
  EXPECT_EQ(view->HotConnector(), FileItemBelowStart());
  LeftClick(QPoint(395, 295));
  EXPECT_FALSE(view->IsInsertMode());
  EXPECT_EQ(insertEnds, 1);
  EXPECT_EQ(Chain(), (std::vector<std::string>{"CFilterStart", "CFilterFile", "CFilterLowPass", "CFilterFile",
                                               "CFilterEnd"}));
  // The second file is now nearer to a point under the LowPass item.
  const int lowPass = Filter().GetNext(FileItemBelowStart());
  view->BeginInsert(FindFilterClass("CFilterMono"));
  Move(view->ItemPoint(lowPass) + QPoint(0, 14));
  EXPECT_EQ(view->HotConnector(), Filter().GetNext(lowPass));
  LeftClick(view->ItemPoint(lowPass) + QPoint(0, 14));
  EXPECT_EQ(Chain(), (std::vector<std::string>{"CFilterStart", "CFilterFile", "CFilterLowPass", "CFilterFile",
                                               "CFilterMono", "CFilterFile", "CFilterEnd"}));
}

TEST_F(FilterBuilderViewTest, RightClickInInsertModeInsertsNothing) {
  view->BeginInsert(FindFilterClass("CFilterDeClick"));
  Move(view->ItemPoint(FileItemBelowStart()));
  RightClick(view->ItemPoint(FileItemBelowStart()));
  EXPECT_FALSE(view->IsInsertMode());
  EXPECT_EQ(view->HotConnector(), -1);
  EXPECT_EQ(insertEnds, 1);
  EXPECT_EQ(Filter().GetItemCount(), 3);
  // Ending again does nothing and says so.
  EXPECT_EQ(view->EndInsert(), 0);
  EXPECT_EQ(insertEnds, 1);
}

TEST_F(FilterBuilderViewTest, ContextMenusByItemAndViewKind) {
  const int lowPass = Filter().InsertItemPair(FileItemBelowStart(), FindFilterClass("CFilterLowPass"));
  ASSERT_GT(lowPass, 0);
  view->OnUpdate();
  const auto actions = [this](int item) {
    std::vector<std::pair<unsigned, bool>> out;  // command, enabled
    std::unique_ptr<QMenu> menu(view->MakeContextMenu(view->ItemPoint(item)));
    if (!menu) return out;
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) out.emplace_back(a->data().toUInt(), a->isEnabled());
    return out;
  };
  using Menu = std::vector<std::pair<unsigned, bool>>;
  // Start, file and end items have no menu; a processing item has Properties and Delete.
  EXPECT_TRUE(actions(Filter().GetStart()).empty());
  EXPECT_TRUE(actions(FileItemBelowStart()).empty());
  EXPECT_TRUE(actions(Filter().GetEnd()).empty());
  EXPECT_EQ(actions(lowPass), (Menu{{40083, true}, {40082, true}}));
  view->deleteAllowed = false;
  EXPECT_EQ(actions(lowPass), (Menu{{40083, true}, {40082, false}}));
  view->editable = false;
  EXPECT_TRUE(actions(lowPass).empty());
  // Delete through the menu's command removes the item and its file.
  view->editable = view->deleteAllowed = true;
  std::unique_ptr<QMenu> menu(view->MakeContextMenu(view->ItemPoint(lowPass)));
  ASSERT_TRUE(menu);
  for (QAction* a : menu->actions())
    if (a->data().toUInt() == 40082) a->trigger();
  EXPECT_EQ(Chain(), (std::vector<std::string>{"CFilterStart", "CFilterFile", "CFilterEnd"}));
  EXPECT_EQ(view->hitItem, -1);
}

TEST_F(FilterBuilderViewTest, HighlightSelectsOneItemAtATime) {
  const int lowPass = Filter().InsertItemPair(FileItemBelowStart(), FindFilterClass("CFilterLowPass"));
  const int mono = Filter().InsertItemPair(lowPass + 1, FindFilterClass("CFilterMono"));
  view->OnUpdate();
  view->HighlightItem(lowPass, true);
  EXPECT_TRUE(Filter().IsSelected(lowPass));
  view->HighlightItem(mono, true);
  EXPECT_FALSE(Filter().IsSelected(lowPass));
  EXPECT_TRUE(Filter().IsSelected(mono));
  view->HighlightItem(-1, false);
  EXPECT_FALSE(Filter().IsSelected(mono));
  // A view too small for the graph scrolls the running item into sight.
  view->resize(120, 40);
  view->OnUpdate();
  view->HighlightItem(Filter().GetEnd(), true);
  const QPoint end = view->ItemPoint(Filter().GetEnd());
  EXPECT_TRUE(view->viewport()->rect().contains(end)) << end.x() << "," << end.y();
}

}  // namespace
