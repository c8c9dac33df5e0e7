/*
 * Checks the main toolbar through its public surface only. Each test calls EnsureApp before
 * creating any widget, builds a CMainToolBar, and attaches a Recorder or Requests to its signals.
 * It then drives the toolbar with button clicks, synthetic mouse and hover events,
 * UpdateFromWindow, OnSpin and OnFieldEntered. Controls are looked up by numeric id through
 * FindControl, and the test compares what the signals carried and how those controls look against
 * fixed values.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <vector>

#include "UiTestSupport.h"
#include "ui/DialogTemplate.h"
#include "ui/MainToolBar.h"
#include "ui/Resources.h"
#include "ui/SpinControl.h"

using ui_test::EnsureApp;

namespace {

// Records every signal of a toolbar.
struct Recorder {
  // commands collects commandClicked values; local collects buttonClicked ids, which is what
  // button 101 emits instead of a command.
  std::vector<unsigned> commands;
  std::vector<int> local, entered, left;
  // The lambdas capture this, so a Recorder must stay where it was built while the toolbar can
  // still emit.
  explicit Recorder(CMainToolBar& bar) {
    QObject::connect(&bar, &CMainToolBar::commandClicked, [this](unsigned c) { commands.push_back(c); });
    QObject::connect(&bar, &CMainToolBar::buttonClicked, [this](int id) { local.push_back(id); });
    QObject::connect(&bar, &CMainToolBar::hoverEntered, [this](int id) { entered.push_back(id); });
    QObject::connect(&bar, &CMainToolBar::hoverLeft, [this](int id) { left.push_back(id); });
  }
};

// The press and release are sent synchronously through the widget's own mouse handling, unlike
// QAbstractButton::click. The non-clickable test needs both paths. The release reports NoButton
// because nothing is held after it.
void MouseClick(QWidget* w) {
  const QPointF at(5, 5);
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(w, &release);
}

// qobject_cast yields null when the control with that id is missing or is not a button, which the
// tests then assert on.
QAbstractButton* ButtonOf(const CMainToolBar& bar, int id) {
  return qobject_cast<QAbstractButton*>(FindControl(&bar, id));
}

TEST(MainToolBar, EveryControlIsPresentWithItsPicture) {
  EnsureApp();
  CMainToolBar bar;
  // These thirteen ids must be buttons carrying a non-null icon.
  for (int id : {102, 101, 107, 108, 110, 111, 115, 116, 117, 114, 112, 109, 113}) {
    QAbstractButton* button = ButtonOf(bar, id);
    ASSERT_NE(button, nullptr) << id;
    EXPECT_FALSE(button->icon().isNull()) << id;
  }
  // These ids only have to exist; they need not be buttons.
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
  // Each id is paired with the command its click must emit; 102 sends its own id, while 107, for
  // example, sends 209.
  const struct {
    int id;
    unsigned command;
  } cases[] = {{102, 102},   {107, 209},   {108, 1004}, {116, 40042}, {117, 40070},
               {114, 40039}, {112, 40011}, {109, 130},  {113, 901}};
  for (const auto& c : cases) {
    // Clearing before each click lets the size check prove that exactly one command came from that
    // click.
    r.commands.clear();
    ButtonOf(bar, c.id)->click();
    ASSERT_EQ(r.commands.size(), 1) << c.id;
    EXPECT_EQ(r.commands.at(0), c.command) << c.id;
  }
  r.commands.clear();
  // Button 101 reports only its own id through buttonClicked and sends no command.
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
  // Neither a real mouse press nor a programmatic click may produce a command while the button is
  // not clickable.
  MouseClick(play);
  play->click();
  EXPECT_TRUE(r.commands.empty());
  // Enter and Leave still raise hoverEntered and hoverLeft with the button's id.
  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(play, &enter);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(play, &leave);
  EXPECT_EQ(r.entered, std::vector<int>{107});
  EXPECT_EQ(r.left, std::vector<int>{107});

  bar.SetButtonClickable(107, true);
  // Once clickable again, the real mouse click sends 209, the same command as in the click table.
  MouseClick(play);
  ASSERT_EQ(r.commands.size(), 1);
  EXPECT_EQ(r.commands.at(0), 209u);
  // The LED stays unclickable.
  bar.SetButtonClickable(115, true);
  EXPECT_FALSE(bar.IsButtonClickable(115));
}

// The values the toolbar asks the frame for.
struct Requests {
  std::vector<int> resolutions, multipliers;
  explicit Requests(CMainToolBar& bar) {
    QObject::connect(&bar, &CMainToolBar::resolutionRequested, [this](int r) { resolutions.push_back(r); });
    QObject::connect(&bar, &CMainToolBar::multiplierRequested, [this](int m) { multipliers.push_back(m); });
  }
};

// Builds a present stereo wave view; the caller picks the channel shown and the numbers the fields
// should display.
CMainToolBar::WindowView StereoWave(int resolution, int multiplier, int shownChannel) {
  CMainToolBar::WindowView view;
  view.present = true;
  view.wave = true;
  view.stereo = true;
  view.shownChannel = shownChannel;
  view.resolution = resolution;
  view.multiplier = multiplier;
  return view;
}

TEST(MainToolBar, FieldsAndChannelButtonsFollowTheWindow) {
  EnsureApp();
  CMainToolBar bar;
  // No window: empty, disabled fields and spins.
  bar.UpdateFromWindow({}, true);
  for (int id : {103, 104, 105, 106}) EXPECT_FALSE(FindControl(&bar, id)->isEnabled()) << id;
  EXPECT_TRUE(bar.FieldText(104).isEmpty());
  EXPECT_FALSE(bar.IsButtonAlternate(101));

  // A stereo wave window showing the right channel only: the left button is marked off.
  bar.UpdateFromWindow(StereoWave(100, 4, 1), true);
  EXPECT_EQ(bar.FieldText(104), "100");
  EXPECT_EQ(bar.FieldText(105), "4");
  for (int id : {103, 104, 105, 106}) EXPECT_TRUE(FindControl(&bar, id)->isEnabled()) << id;
  // With one channel shown, only button 110 takes the alternate picture and it stays clickable.
  EXPECT_TRUE(bar.IsButtonAlternate(110));
  EXPECT_FALSE(bar.IsButtonAlternate(111));
  EXPECT_TRUE(bar.IsButtonClickable(110));

  // A mono window: normal pictures, channel buttons not clickable; a window without a
  // multiplier leaves that field empty and disabled.
  CMainToolBar::WindowView mono = StereoWave(10, 1, 0);
  mono.stereo = false;
  bar.UpdateFromWindow(mono, true);
  EXPECT_FALSE(bar.IsButtonAlternate(110));
  EXPECT_FALSE(bar.IsButtonClickable(110));
  EXPECT_FALSE(bar.IsButtonClickable(111));
  // A view without wave leaves the multiplier field 105 empty and disabled.
  mono.wave = false;
  bar.UpdateFromWindow(mono, true);
  EXPECT_TRUE(bar.FieldText(105).isEmpty());
  EXPECT_FALSE(FindControl(&bar, 105)->isEnabled());

  // Synchronisation off shows the alternate picture, unless the button is held.
  bar.UpdateFromWindow(mono, false);
  EXPECT_TRUE(bar.IsButtonAlternate(101));
  // While held, 101 keeps the alternate picture even with synchronisation on.
  bar.HoldSynchroButton(true);
  bar.UpdateFromWindow(mono, true);
  EXPECT_TRUE(bar.IsButtonAlternate(101));
  bar.HoldSynchroButton(false);
  bar.HoldSynchroButton(false);  // not below 0
  bar.UpdateFromWindow(mono, true);
  EXPECT_FALSE(bar.IsButtonAlternate(101));
}

TEST(MainToolBar, SpinsDoubleAndHalveAndFieldsRefuseNonPositiveValues) {
  EnsureApp();
  CMainToolBar bar;
  Requests asked(bar);
  bar.OnSpin(103, SB_LINEUP);  // no window: nothing
  EXPECT_TRUE(asked.resolutions.empty());

  // Each spin works from the window's resolution of 3, not from the value asked before: up gives
  // 3*2=6 and down gives 3/2=1, hence {6, 1}.
  bar.UpdateFromWindow(StereoWave(3, 4, 0), true);
  bar.OnSpin(103, SB_LINEUP);
  bar.OnSpin(103, SB_LINEDOWN);  // integer halving
  EXPECT_EQ(asked.resolutions, (std::vector<int>{6, 1}));
  auto* spin = qobject_cast<CSpinControl*>(FindControl(&bar, 106));
  ASSERT_NE(spin, nullptr);
  // Stepping the multiplier spin doubles the window's 4 to 8, and the spin counts one
  // acknowledgement.
  spin->Step(SB_LINEUP);
  EXPECT_EQ(asked.multipliers, std::vector<int>{8});
  EXPECT_EQ(spin->AcknowledgeCount(), 1);

  auto* multiplier = qobject_cast<QLineEdit*>(FindControl(&bar, 105));
  // Zero, negative, non-numeric and empty text raise no request.
  for (const char* typed : {"0", "-3", "abc", ""}) {
    multiplier->setText(QString::fromLatin1(typed));
    bar.OnFieldEntered(105);
    EXPECT_EQ(multiplier->text(), QString::fromLatin1(typed));  // left as typed
  }
  // The text is compared with the window's 4, not the 8 asked for earlier, because no
  // UpdateFromWindow came in between.
  multiplier->setText("4");  // unchanged: nothing to ask
  bar.OnFieldEntered(105);
  EXPECT_EQ(asked.multipliers, std::vector<int>{8});
  multiplier->setText("16");
  bar.OnFieldEntered(105);
  EXPECT_EQ(asked.multipliers, (std::vector<int>{8, 16}));
  // The resolution field sends any positive value typed, here 250.
  qobject_cast<QLineEdit*>(FindControl(&bar, 104))->setText("250");
  bar.OnFieldEntered(104);
  EXPECT_EQ(asked.resolutions, (std::vector<int>{6, 1, 250}));
}

}  // namespace
