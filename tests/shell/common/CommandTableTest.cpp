// The command tables, the menus and keys built from them, and dispatch by command id.

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <set>

#include "platform/StringTable.h"
#include "shell/common/CommandIds.h"
#include "shell/common/CommandTable.h"
#include "shell/common/MenuSet.h"
#include "tests/shell/FakeSoundWindow.h"
#include "tests/ui/UiTestSupport.h"

namespace shell_test {
namespace {

// Every id of the frame's message map.
const unsigned kFrameMapIds[] = {
    101,   102,   199,   209,   217,   218,   219,   220,   221,   225,   501,   502,   503,   504,   505,
    506,   507,   508,   509,   601,   602,   603,   604,   702,   703,   806,   807,   808,   57649, 901,
    902,   903,   910,   905,   999,   1001,  1002,  1003,  1005,  1004,  1201,  40004, 40005, 40011, 40013,
    40016, 40018, 40052, 40020, 40022, 40025, 40027, 40028, 40029, 40032, 40033, 40036, 40037, 40038, 40057,
    40039, 40041, 40048, 40051, 40049, 40050, 40054, 40047, 40053, 40055, 40056, 40068, 40069, 40072, 40073,
    40074, 40075, 40080, 40081, 40084, 40088, 40089, 40085, 40086, 40087, 40090,
};

std::set<unsigned> MenuIds(const char* name) {
  const MenuLayout* layout = FindMenuLayout(name);
  EXPECT_NE(layout, nullptr) << name;
  if (!layout) return {};
  const std::vector<unsigned> ids = MenuCommandIds(*layout);
  return {ids.begin(), ids.end()};
}

// Checks three things: each id in the frame's message map has a table row, each menu item resolves
// to a row that has a text, and no id appears twice in the table.
TEST(CommandTableTest, EveryFrameCommandAndEveryMenuItemHasARow) {
  for (unsigned id : kFrameMapIds) EXPECT_NE(FindCommand(id), nullptr) << id;
  for (const MenuLayout& layout : MenuLayouts()) {
    for (unsigned id : MenuCommandIds(layout)) {
      const CommandInfo* command = FindCommand(id);
      ASSERT_NE(command, nullptr) << layout.name << " " << id;
      EXPECT_NE(command->text, nullptr) << layout.name << " shows " << id << " without a text";
    }
  }
  std::set<unsigned> seen;
  // `insert().second` is false when the id is already in the set, so each repeat of an id is
  // reported once with that id.
  for (const CommandInfo& command : CommandTable()) EXPECT_TRUE(seen.insert(command.id).second) << command.id;
}

// Takes the union over all six layouts, floating ones included, so a command may show in any one
// of them; rows with a null text are exempt, since they are reached by key only.
TEST(CommandTableTest, MenusHoldEveryCommandThatHasAText) {
  std::set<unsigned> shown;
  for (const char* name :
       {kMenuInit, kMenuWave, kMenuBinary, kMenuBinarySync, kMenuFloatingWave, kMenuFloatingBinary}) {
    const std::set<unsigned> ids = MenuIds(name);
    shown.insert(ids.begin(), ids.end());
  }
  for (const CommandInfo& command : CommandTable()) {
    if (command.text) {
      EXPECT_TRUE(shown.count(command.id)) << command.id << " " << command.text;
    }
  }
}

// The window-list popup is the one before the last on each bar, and it must begin with command
// 807.
TEST(CommandTableTest, WindowListIsTheSecondToLastPopupOfEachBar) {
  for (const char* name : {kMenuInit, kMenuWave, kMenuBinary, kMenuBinarySync}) {
    const MenuLayout* layout = FindMenuLayout(name);
    ASSERT_GE(layout->popups.size(), 2u);
    const MenuItem& window = layout->popups[layout->popups.size() - 2];
    ASSERT_FALSE(window.items.empty());
    EXPECT_EQ(window.items.front().id, 807u) << name;
  }
  // The index of the window popup is `popups.size() - 2`: if the wave bar has 10 popups, the
  // window popup sits at index 8.
  EXPECT_EQ(FindMenuLayout(kMenuWave)->popups.size() - 2, 8u);
  EXPECT_EQ(FindMenuLayout(kMenuBinary)->popups.size() - 2, 5u);
  EXPECT_EQ(FindMenuLayout(kMenuBinarySync)->popups.size() - 2, 8u);
  // With no window open, the restoration popup leads with a popup of its own.
  const MenuLayout* init = FindMenuLayout(kMenuInit);
  // The restoration popup is found by its full text, `&` marker included, so a changed mnemonic
  // breaks this lookup.
  const auto restore = std::find_if(init->popups.begin(), init->popups.end(),
                                    [](const MenuItem& p) { return std::string(p.text) == "Re&store"; });
  ASSERT_NE(restore, init->popups.end());
  EXPECT_EQ(restore->items.front().kind, MenuItem::Kind::Popup);
}

// The letter after '&' in a menu text, lower-cased (0 when there is none).
char Mnemonic(const char* text) {
  // Only the first `&` counts. For example, "Re&store" gives 's', and a trailing `&` gives 0. The
  // cast to `unsigned char` keeps `tolower` defined for bytes above 127.
  const char* amp = std::strchr(text, '&');
  return amp && amp[1] ? static_cast<char>(std::tolower(static_cast<unsigned char>(amp[1]))) : 0;
}

// A repeated letter fails the insert. Titles with no `&` all yield 0, so two such titles on one
// bar also collide.
TEST(CommandTableTest, EachBarsTitlesHaveLettersOfTheirOwn) {
  for (const char* name : {kMenuInit, kMenuWave, kMenuBinary, kMenuBinarySync}) {
    std::set<char> letters;
    for (const MenuItem& popup : FindMenuLayout(name)->popups)
      EXPECT_TRUE(letters.insert(Mnemonic(popup.text)).second) << name << " " << popup.text;
  }
}

// Filter builder and MyFilter close the restoration popup (DeClick still first where a
// window is open), MyFilter's test run sits in its test-run popup, and the full Filter
// Builder has its key only.
TEST(CommandTableTest, FilterBuilderCommandsBelongToTheRestorationPopup) {
  EXPECT_STREQ(FindCommand(40081)->text, "Filter &builder");
  EXPECT_STREQ(FindCommand(40084)->text, "&MyFilter");
  EXPECT_STREQ(FindCommand(40088)->text, "&MyFilter");
  EXPECT_EQ(FindCommand(40089)->text, nullptr);
  for (const char* name : {kMenuInit, kMenuWave, kMenuBinary, kMenuBinarySync}) {
    SCOPED_TRACE(name);
    const MenuLayout* layout = FindMenuLayout(name);
    for (const MenuItem& popup : layout->popups) {
      // Wrapping the single popup in a temporary layout makes `MenuCommandIds` flatten just that
      // popup, nested test-run popup included.
      const std::vector<unsigned> ids = MenuCommandIds(MenuLayout{"", {popup}});
      const bool restore = std::string(popup.text) == "Re&store";
      for (unsigned id : {40081u, 40084u, 40088u})
        EXPECT_EQ(std::count(ids.begin(), ids.end(), id), restore ? 1 : 0) << popup.text << " " << id;
      EXPECT_EQ(std::count(ids.begin(), ids.end(), 40089u), 0) << popup.text;
      if (!restore) continue;
      // Guards the `size() - 2` index used next.
      ASSERT_GE(popup.items.size(), 2u);
      EXPECT_EQ(popup.items[popup.items.size() - 2].id, 40081u);
      EXPECT_EQ(popup.items.back().id, 40084u);
      // The init bar is exempt because, with no window open, its restoration popup starts with a
      // popup instead of 40048 (see the check above).
      if (std::string(name) != kMenuInit) {
        EXPECT_EQ(popup.items.front().id, 40048u);
      }
      // The first nested popup in the restoration popup is taken as the test-run popup.
      const auto test = std::find_if(popup.items.begin(), popup.items.end(),
                                     [](const MenuItem& i) { return i.kind == MenuItem::Kind::Popup; });
      ASSERT_NE(test, popup.items.end());
      EXPECT_EQ(test->items.back().id, 40088u);
    }
  }
  // 40089 has no text and no menu item; it must still be bound to Shift+F12.
  const auto shift12 = std::find_if(AcceleratorTable().begin(), AcceleratorTable().end(),
                                    [](const AcceleratorEntry& e) { return std::string(e.key) == "Shift+F12"; });
  ASSERT_NE(shift12, AcceleratorTable().end());
  EXPECT_EQ(shift12->id, 40089u);
}

class MenuFixture : public FrameFixture {
 protected:
  // Scripting every table id lets the fake windows accept any command. Waiting for activation
  // makes later key clicks reach the frame's shortcuts.
  MenuFixture() {
    factory.script.commands = AllIds();
    frame->show();
    frame->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  }
  static std::set<unsigned> AllIds() {
    std::set<unsigned> ids;
    for (const CommandInfo& c : CommandTable()) ids.insert(c.id);
    return ids;
  }
  // Presses the key on the frame's focus and answers the commands the active window ran.
  std::vector<unsigned> Press(FakeSoundWindow* window, const QKeySequence& key) {
    window->commandsRun.clear();
    // Clicks on whatever has focus so that shortcut contexts apply as for a real key press,
    // falling back to the frame when nothing has focus.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : frame.get();
    // Only the first key combination of the sequence is clicked.
    const QKeyCombination combination = key[0];
    QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
    return window->commandsRun;
  }
};

TEST_F(MenuFixture, TheShownBarFollowsTheActiveWindow) {
  // Walks the real `QMenuBar` recursively and maps each leaf action back to its id by pointer
  // comparison against `Menus().Actions()`. Submenu entries and actions outside that map add
  // nothing.
  const auto barIds = [&] {
    std::set<unsigned> ids;
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
      for (QAction* action : menu->actions()) {
        if (action->menu()) {
          walk(action->menu());
        } else {
          for (const auto& [id, a] : frame->Menus().Actions()) {
            if (a == action) ids.insert(id);
          }
        }
      }
    };
    for (QAction* top : frame->menuBar()->actions()) walk(top->menu());
    return ids;
  };
  EXPECT_EQ(frame->Menus().ShownMenu(), kMenuInit);
  EXPECT_EQ(barIds(), MenuIds(kMenuInit));
  FakeSoundWindow* wave = Open(File("a.wav"));
  ASSERT_EQ(frame->ActiveSoundWindow(), wave);
  EXPECT_EQ(frame->Menus().ShownMenu(), kMenuWave);
  EXPECT_EQ(barIds(), MenuIds(kMenuWave));
  // Opening a .det file switches the bar to the binary layout.
  Open(File("a.det"), true);
  EXPECT_EQ(frame->Menus().ShownMenu(), kMenuBinary);
  EXPECT_EQ(barIds(), MenuIds(kMenuBinary));
}

TEST_F(MenuFixture, EachAcceleratorRunsItsCommand) {
  FakeSoundWindow* window = Open(File("a.wav"));
  ASSERT_EQ(frame->ActiveSoundWindow(), window);
  std::set<std::string> seen;
  for (const AcceleratorEntry& entry : AcceleratorTable()) {
    // `PortableText` parses the table's spelling, such as "Shift+F12", independently of the
    // locale.
    const QKeySequence key =
        QKeySequence::fromString(QString::fromLatin1(entry.key), QKeySequence::PortableText);
    ASSERT_FALSE(key.isEmpty()) << entry.key;
    // A key bound twice acts with its first binding only.
    if (!seen.insert(key.toString().toStdString()).second) continue;
    QAction* action = frame->Menus().Action(entry.id);
    ASSERT_NE(action, nullptr) << entry.key;
    EXPECT_TRUE(action->shortcuts().contains(key)) << entry.key;
    // `ElementsAre` demands that exactly one command ran and that it is the entry's.
    EXPECT_THAT(Press(window, key), ::testing::ElementsAre(entry.id)) << entry.key;
  }
}

TEST_F(MenuFixture, CommandsWithoutAHandlerAreDisabled) {
  // No window: only the frame's own commands act (the tools' hooks are empty here).
  for (const auto& [id, action] : frame->Menus().Actions()) {
    // With no sound window, only these ids are handled by the frame itself; every other action
    // must be disabled.
    const bool frameCommand = id == 101 || id == 102 || id == 199 || (id >= 601 && id <= 604) ||
                              (id >= 806 && id <= 808) || id == 57649 || id == 40039 || (id >= 501 && id <= 509) ||
                              id == 702 || id == 703 || id == 40080 || (id >= 901 && id <= 910) || id == 999 ||
                              id == 40027 || id == 40090 || id == 1004 || id == 40011 || id == 40068;
    EXPECT_EQ(action->isEnabled(), frameCommand) << id;
  }
  // The kinds the program cannot make disable the commands that open them.
  factory.makes.clear();
  frame->RefreshCommandStates();
  EXPECT_FALSE(frame->Menus().Action(101)->isEnabled());
  EXPECT_FALSE(frame->Menus().Action(102)->isEnabled());
  EXPECT_FALSE(frame->Menus().Action(1004)->isEnabled());
  EXPECT_FALSE(frame->Menus().Action(40011)->isEnabled());
  // A window's commands act while it is active.
  factory.makes = {'W', 'B'};
  factory.script.commands = {1001};
  FakeSoundWindow* window = Open(File("a.wav"));
  EXPECT_TRUE(frame->Menus().Action(1001)->isEnabled());
  EXPECT_FALSE(frame->Menus().Action(1002)->isEnabled());
  // W runs nothing, while plain A reaches 1001 through its accelerator.
  EXPECT_TRUE(Press(window, QKeySequence(Qt::Key_W)).empty());
  EXPECT_THAT(Press(window, QKeySequence(Qt::Key_A)), ::testing::ElementsAre(1001u));
}

TEST_F(MenuFixture, TypingInAToolWindowTextFieldTakesNoAccelerator) {
  FakeSoundWindow* window = Open(File("a.wav"));
  // A tool dialog owned by the frame, holding a text field and a plain widget that can take focus.
  QDialog tool(frame.get(), Qt::Tool);
  auto* layout = new QVBoxLayout(&tool);
  auto* field = new QLineEdit(&tool);
  auto* plain = new QWidget(&tool);
  plain->setFocusPolicy(Qt::StrongFocus);
  layout->addWidget(field);
  layout->addWidget(plain);
  tool.show();
  tool.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&tool));
  // Neither the text field nor the plain widget lets unmodified keys through as accelerators. The
  // field keeps the typed text, giving "a " after both rounds.
  for (QWidget* focus : {static_cast<QWidget*>(field), plain}) {
    focus->setFocus();
    window->commandsRun.clear();
    QTest::keyClick(focus, Qt::Key_A);
    QTest::keyClick(focus, Qt::Key_Space);
    EXPECT_TRUE(window->commandsRun.empty());
  }
  EXPECT_EQ(field->text(), QStringLiteral("a "));
  // Keys with Ctrl and function keys still reach the frame from the tool window.
  field->setFocus();
  window->commandsRun.clear();
  // F2 still goes to the frame's shortcut from the tool window and runs 40048 in the active
  // window.
  QTest::keyClick(field, Qt::Key_F2);
  EXPECT_THAT(window->commandsRun, ::testing::ElementsAre(40048u));
}

TEST_F(MenuFixture, TypingInATextFieldOfTheFrameTakesNoAccelerator) {
  FakeSoundWindow* window = Open(File("a.wav"));
  // A field in the frame's own toolbar area; the letter goes into the field instead of triggering
  // a command.
  auto* field = new QLineEdit(frame->ToolBarPlace());
  field->show();
  field->setFocus();
  window->commandsRun.clear();
  QTest::keyClick(field, Qt::Key_B);
  EXPECT_TRUE(window->commandsRun.empty());
  EXPECT_EQ(field->text(), QStringLiteral("b"));
}

TEST_F(MenuFixture, OutOfMemoryInACommandIsReported) {
  factory.script.commands = {1001};
  FakeSoundWindow* window = Open(File("a.wav"));
  // The window's handler throws `bad_alloc`. `OnCommand` must turn this into exactly one user
  // message, and the command depth must be back at 0 afterwards.
  window->onCommand = [](unsigned) { throw std::bad_alloc(); };
  frame->OnCommand(1001);
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, plat::LoadString(5281));
  EXPECT_EQ(frame->CommandDepth(), 0);
}

TEST_F(MenuFixture, TheActiveWindowComesBeforeTheFrame) {
  // `kTile` is scripted for the window, so the window takes it first and is recorded as its
  // runner.
  factory.script.commands = {cmd::kTile};
  FakeSoundWindow* window = Open(File("a.wav"));
  frame->OnCommand(cmd::kTile);
  EXPECT_THAT(window->commandsRun, ::testing::ElementsAre(cmd::kTile));
}

TEST_F(MenuFixture, WindowPopupListsTheOpenWindows) {
  Open(File("a.wav"));
  Open(File("b.wav"));
  QMenu* popup = frame->Menus().WindowListPopup();
  ASSERT_NE(popup, nullptr);
  // Emitting `aboutToShow` fills the list as it would be on opening, without showing the menu.
  emit popup->aboutToShow();
  QStringList titles;
  for (QAction* action : popup->actions()) {
    // The pattern keeps only numbered window entries such as "&1 a.wav" and skips the popup's
    // other items.
    if (action->text().contains(QRegularExpression(QStringLiteral("^&\\d+ ")))) titles << action->text();
  }
  EXPECT_EQ(titles, QStringList({QStringLiteral("&1 a.wav"), QStringLiteral("&2 b.wav")}));
}

}  // namespace
}  // namespace shell_test
