#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <vector>

#include "UiTestSupport.h"
#include "ui/DialogTemplate.h"
#include "ui/MainToolBar.h"
#include "ui/Resources.h"

using ui_test::EnsureApp;

namespace {

// Records every signal of a toolbar.
struct Recorder {
  std::vector<unsigned> commands;
  std::vector<int> local, entered, left;
  explicit Recorder(CMainToolBar& bar) {
    QObject::connect(&bar, &CMainToolBar::commandClicked, [this](unsigned c) { commands.push_back(c); });
    QObject::connect(&bar, &CMainToolBar::buttonClicked, [this](int id) { local.push_back(id); });
    QObject::connect(&bar, &CMainToolBar::hoverEntered, [this](int id) { entered.push_back(id); });
    QObject::connect(&bar, &CMainToolBar::hoverLeft, [this](int id) { left.push_back(id); });
  }
};

void MouseClick(QWidget* w) {
  const QPointF at(5, 5);
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(w, &release);
}

QAbstractButton* ButtonOf(const CMainToolBar& bar, int id) {
  return qobject_cast<QAbstractButton*>(FindControl(&bar, id));
}

TEST(MainToolBar, EveryControlIsPresentWithItsPicture) {
  EnsureApp();
  CMainToolBar bar;
  for (int id : {102, 101, 107, 108, 110, 111, 115, 116, 117, 114, 112, 109, 113}) {
    QAbstractButton* button = ButtonOf(bar, id);
    ASSERT_NE(button, nullptr) << id;
    EXPECT_FALSE(button->icon().isNull()) << id;
  }
  for (int id : {1001, 104, 1002, 105}) EXPECT_NE(FindControl(&bar, id), nullptr) << id;
  for (const char* name : {"BMP_OPENFILE", "BMP_BTNSYNCHRO", "BMP_BTNSYNCHROA", "BMP_RECORD", "BMP_BTNLEFT1",
                           "BMP_BTNLEFT1A", "BMP_BTNRIGHT1", "BMP_BTNRIGHT1A", "BMP_LED", "BMP_SPECTRUM2",
                           "BMP_SPECTRUM3DD", "BMP_BTNT", "BMP_BTNTREE", "BMP_BTNHELP"})
    EXPECT_FALSE(LoadBitmapImage(QString::fromLatin1(name)).isNull()) << name;
}

TEST(MainToolBar, ClickSendsTheButtonsCommand) {
  EnsureApp();
  CMainToolBar bar;
  Recorder r(bar);
  const struct {
    int id;
    unsigned command;
  } cases[] = {{102, 102},   {107, 209},   {108, 1004}, {116, 40042}, {117, 40070},
               {114, 40039}, {112, 40011}, {109, 130},  {113, 901}};
  for (const auto& c : cases) {
    r.commands.clear();
    ButtonOf(bar, c.id)->click();
    ASSERT_EQ(r.commands.size(), 1) << c.id;
    EXPECT_EQ(r.commands.at(0), c.command) << c.id;
  }
  r.commands.clear();
  ButtonOf(bar, 101)->click();
  EXPECT_TRUE(r.commands.empty());
  EXPECT_EQ(r.local, std::vector<int>{101});
}

TEST(MainToolBar, ButtonThatIsNotClickableSwallowsPressesButStillHovers) {
  EnsureApp();
  CMainToolBar bar;
  bar.show();
  Recorder r(bar);
  bar.SetButtonClickable(107, false);
  QAbstractButton* play = ButtonOf(bar, 107);
  MouseClick(play);
  play->click();
  EXPECT_TRUE(r.commands.empty());
  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(play, &enter);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(play, &leave);
  EXPECT_EQ(r.entered, std::vector<int>{107});
  EXPECT_EQ(r.left, std::vector<int>{107});

  bar.SetButtonClickable(107, true);
  MouseClick(play);
  ASSERT_EQ(r.commands.size(), 1);
  EXPECT_EQ(r.commands.at(0), 209u);
  // The LED stays unclickable.
  bar.SetButtonClickable(115, true);
  EXPECT_FALSE(bar.IsButtonClickable(115));
}

}  // namespace
