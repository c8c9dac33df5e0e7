// Help, hints and about boxes: every topic has its page and every link leads somewhere,
// F1 opens the right topic from menus and dialogs, the hint line follows the menus and the
// toolbar, the about boxes open and close, and the guided tour starts or is reported missing.

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <set>

#include "platform/StringTable.h"
#include "shell/dialogs/AboutPictureDlg.h"
#include "shell/dialogs/AboutTextDlg.h"
#include "shell/dialogs/AuthorsDlg.h"
#include "shell/common/CommandIds.h"
#include "shell/common/CommandTable.h"
#include "shell/common/HelpTables.h"
#include "shell/frame/HintWnd.h"
#include "shell/common/MenuSet.h"
#include "shell/dialogs/SetupDlg.h"
#include "tests/shell/FakeSoundWindow.h"
#include "ui/DialogTemplate.h"
#include "ui/HelpWindow.h"
#include "ui/MainToolBar.h"
#include "ui/SkinDialog.h"

namespace shell_test {
namespace {

// Root of the help pages in the Qt resource system; topics and every href are resolved against it,
// so a page placed elsewhere counts as missing.
const QString kRoot = QStringLiteral(":/help/sonrest");

// Reads a topic's page as UTF-8 through CHelpWindow::PagePath; a page that cannot be opened gives
// an empty string, which the tests take as a missing topic.
QString PageText(const QString& topic) {
  QFile file(CHelpWindow::PagePath(kRoot, topic));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

// Gives the topic only while the help window is visible, else an empty string, so a hidden
// leftover window reads as no topic shown.
QString ShownTopic() {
  CHelpWindow* help = CHelpWindow::Current();
  return help && help->isVisible() ? help->CurrentTopic() : QString();
}

class HelpTest : public FrameFixture {
 protected:
  // Deletes any help window an earlier test left and zeroes the global help context, so each test
  // starts with no topic shown and F1 resolving from nothing.
  HelpTest() {
    if (CHelpWindow* help = CHelpWindow::Current()) delete help;
    g_helpContextKind = 0;
    g_helpContextId = 0;
  }
  // Deleting again at teardown keeps a help window, which outlives dialogs, out of the next test's
  // ShownTopic.
  ~HelpTest() override {
    if (CHelpWindow* help = CHelpWindow::Current()) delete help;
  }
  std::string HintText() const {
    CHintWnd* hint = frame->HintWindow();
    return hint ? hint->Text() : std::string("<none>");
  }
  // Shows, activates and pumps so activation-dependent hints can run; callers must still check
  // isActiveWindow, since some platforms refuse activation.
  void Activate() {
    frame->show();
    frame->activateWindow();
    QApplication::setActiveWindow(frame.get());
    Pump();
  }
};

TEST_F(HelpTest, EveryTopicHasAPageAndEveryLinkResolves) {
  // Fixed topics opened by the help commands, then every context of the help table, then the
  // dialog topics below; the set drops any duplicates among them.
  std::set<QString> topics = {"index", "restoring", "using-help", "1", "2", "20051"};
  for (int context : HelpTableContexts()) topics.insert(QString::number(context));
  // Dialog topics come from no table the test can read, so they are listed by hand.
  for (int dialog : {4,     7,     20028, 20030, 20036, 20037, 20044, 20049, 20050, 20101, 20102, 20103,
                     20109, 20114, 20115, 20116, 20117, 20118, 20119, 20120, 20121, 20122, 20131, 20134,
                     20146, 20147, 20148, 20149, 20150, 20151, 20155, 20156, 20157, 20168, 20170})
    topics.insert(QString::number(dialog));
  for (const QString& topic : topics) EXPECT_FALSE(PageText(topic).isEmpty()) << topic.toStdString();

  // Each captured href is checked as a file path relative to kRoot, so every link must name a file
  // under the root.
  const QRegularExpression link(QStringLiteral("href=\"([^\"]+)\""));
  const QStringList pages = QDir(kRoot).entryList({QStringLiteral("*.html")});
  // Extra pages beyond the required topics are allowed, but the loop still requires each of them
  // to have a title and working links.
  EXPECT_GE(pages.size(), static_cast<int>(topics.size()));
  for (const QString& page : pages) {
    // chopped(5) drops ".html" to turn the file name back into a topic, e.g. "20051.html" gives
    // "20051".
    const QString text = PageText(page.chopped(5));
    EXPECT_TRUE(text.contains(QStringLiteral("<title>"))) << page.toStdString();
    for (const auto& match : link.globalMatch(text)) {
      EXPECT_TRUE(QFile::exists(kRoot + QLatin1Char('/') + match.captured(1)))
          << page.toStdString() << " links to " << match.captured(1).toStdString();
    }
  }
}

TEST_F(HelpTest, TheKeyboardPageNamesEveryAcceleratorAndMenuCommandsHaveDescriptions) {
  const QString keys = PageText(QStringLiteral("20051"));
  for (const AcceleratorEntry& entry : AcceleratorTable()) {
    // Keys are HTML-escaped before matching because the page holds them as cell text in HTML.
    const QString key = QString::fromLatin1(entry.key).toHtmlEscaped();
    EXPECT_TRUE(keys.contains(QStringLiteral("<td>") + key + QStringLiteral("</td>"))) << entry.key;
    const CommandInfo* command = FindCommand(entry.id);
    if (command && command->text) {
      // Menu text up to the tab with mnemonic ampersands removed, e.g. "&Open\tCtrl+O" gives
      // "Open"; commands without text are not checked.
      const QString name = QString::fromUtf8(command->text).section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
      EXPECT_TRUE(keys.contains(name.toHtmlEscaped())) << entry.key;
    }
  }
  for (const MenuLayout& layout : MenuLayouts()) {
    // Every menu command needs a non-empty string under its own id, since the hint line shows that
    // string when the item is highlighted.
    for (unsigned id : MenuCommandIds(layout)) EXPECT_FALSE(plat::LoadString(id).empty()) << id;
  }
}

TEST_F(HelpTest, HelpCommandsOpenTheirTopics) {
  struct Case {
    unsigned command;
    const char* topic;
  };
  // kHelpStart opens "1" while no sound window is open and "2" once one is, as the second half
  // checks.
  const Case cases[] = {{cmd::kHelpIndex, "index"},  {cmd::kHelpKeyboard, "20051"}, {cmd::kHelpKeyword, "restoring"},
                        {cmd::kHelpUsing, "using-help"}, {cmd::kHelpStart, "1"}};
  for (const Case& c : cases) {
    frame->OnCommand(c.command);
    EXPECT_EQ(ShownTopic(), QString::fromLatin1(c.topic)) << c.command;
  }
  Open(File("a.wav"));
  frame->OnCommand(cmd::kHelpStart);
  EXPECT_EQ(ShownTopic(), QStringLiteral("2"));
  // A link inside the window leads to its topic; Back returns.
  CHelpWindow* help = CHelpWindow::Current();
  // setSource with a relative page name moves the browser as a link would, so CurrentTopic must
  // follow the browser, and backward must restore "2".
  help->Browser()->setSource(QUrl(QStringLiteral("20027.html")));
  EXPECT_EQ(help->CurrentTopic(), QStringLiteral("20027"));
  help->Browser()->backward();
  EXPECT_EQ(help->CurrentTopic(), QStringLiteral("2"));
}

TEST_F(HelpTest, F1InMenusOpensTheHighlightedItemsTopic) {
  // The Strip item, enabled or not.
  for (unsigned flags : {0u, CMainMDIFrame::kMenuDisabled}) {
    // A disabled item gives an empty hint, yet F1 still opens its topic: the help context is kept
    // where the hint is not shown.
    frame->OnMenuSelect(cmd::kStrip, flags, {});
    EXPECT_EQ(HintText(), flags ? std::string() : plat::LoadString(cmd::kStrip));
    frame->OnHelp();
    EXPECT_EQ(ShownTopic(), QStringLiteral("20027"));
    CHelpWindow::Current()->close();
    // Closing and pumping lets the window hide, so the next ShownTopic cannot read the old topic.
    Pump();
  }
  // A popup that leads with a popup of its own is known by its first command that the table
  // knows; one that names none gives no hint and no topic.
  frame->OnMenuSelect(0, CMainMDIFrame::kMenuPopup, {40048, 40049});
  // Both the hint string and the topic come from the command that names this popup; the next popup
  // lists none the table knows, so it gets an empty hint and no topic.
  EXPECT_EQ(HintText(), plat::LoadString(56));
  frame->OnHelp();
  EXPECT_EQ(ShownTopic(), QStringLiteral("20031"));
  CHelpWindow::Current()->close();
  Pump();
  frame->OnMenuSelect(0, CMainMDIFrame::kMenuPopup, {40033, 40081, 40089});
  EXPECT_EQ(HintText(), std::string());
  frame->OnHelp();
  EXPECT_EQ(ShownTopic(), QString());
  // In the toolbar's hint state F1 does nothing.
  frame->OnMenuSelect(0, CMainMDIFrame::kMenuClosed, {});
  EXPECT_EQ(HintText(), "<none>");
  // After kMenuClosed has removed the hint window, kind 4 is set by hand to put the frame in the
  // toolbar's hint state, where OnHelp must open nothing.
  g_helpContextKind = 4;
  g_helpContextId = CMainToolBar::kPlay;
  frame->OnHelp();
  EXPECT_EQ(ShownTopic(), QString());
}

TEST_F(HelpTest, TheRealPlayMenuGivesItsHintAndF1Topic) {
  Open(File("a.wav"));
  QMenu* play = nullptr;
  for (QMenu* popup : frame->Menus().ShownPopups())
    if (popup->title() == QStringLiteral("&Play")) play = popup;
  // The Play popup is among the shown menus only once a sound window is open, hence the Open
  // above.
  ASSERT_NE(play, nullptr);
  play->popup(frame->mapToGlobal(QPoint(40, 40)));
  Pump();
  // The popup with nothing highlighted sets context kind 2 and id 3, and F1 on it opens the
  // popup's own topic.
  EXPECT_EQ(g_helpContextKind, 2);
  EXPECT_EQ(g_helpContextId, 3);
  EXPECT_EQ(HintText(), plat::LoadString(53));
  QTest::keyClick(play, Qt::Key_F1);
  EXPECT_EQ(ShownTopic(), QStringLiteral("20107"));
  CHelpWindow::Current()->close();
  Pump();
  // Moving the highlight onto an item shows its description; F1 opens its topic.
  play->popup(frame->mapToGlobal(QPoint(40, 40)));
  Pump();
  // One Down highlights the first enabled item; the context id becomes that command's id, so F1
  // now opens the item's topic instead of the popup's.
  QTest::keyClick(play, Qt::Key_Down);
  // The fake window plays nothing, so the first item that takes the highlight is Play mix.
  ASSERT_EQ(play->activeAction(), frame->Menus().Action(cmd::kPlayMix));
  EXPECT_EQ(HintText(), plat::LoadString(cmd::kPlayMix));
  EXPECT_EQ(g_helpContextId, static_cast<int>(cmd::kPlayMix));
  QTest::keyClick(play, Qt::Key_F1);
  EXPECT_EQ(ShownTopic(), QStringLiteral("20001"));
  // Hiding the popup ends the menu context: the hint window goes and the kind returns to 0.
  play->hide();
  Pump();
  EXPECT_EQ(HintText(), "<none>");
  EXPECT_EQ(g_helpContextKind, 0);
}

TEST_F(HelpTest, F1InSetupOpensItsTopicInAWindowThatTakesClicks) {
  QString topic;
  QString afterClick;
  bool setupStillOpen = false;
  // Runs inside Setup's modal loop, so the help window must accept input while Setup is open; the
  // captured values are checked after the dialog returns.
  WhenModalShows([&](QWidget* dialog) {
    QTest::keyClick(dialog, Qt::Key_F1);
    CHelpWindow* help = CHelpWindow::Current();
    topic = ShownTopic();
    if (help) {
      // The Contents button, clicked as the user would.
      for (QToolButton* button : help->findChildren<QToolButton*>()) {
        // Clicked with the mouse rather than by calling a slot, so the test fails if modality
        // blocks the help window.
        if (button->text() == QStringLiteral("&Contents")) QTest::mouseClick(button, Qt::LeftButton);
      }
      afterClick = help->CurrentTopic();
    }
    setupStillOpen = dialog->isVisible();
    QTest::keyClick(dialog, Qt::Key_Escape);
    return true;
  });
  frame->OnCommand(cmd::kSetup);
  EXPECT_EQ(topic, QStringLiteral("20030"));
  EXPECT_EQ(afterClick, QStringLiteral("index"));
  EXPECT_TRUE(setupStillOpen);
  // The help window outlives the dialog.
  Pump();
  EXPECT_EQ(ShownTopic(), QStringLiteral("index"));
}

TEST_F(HelpTest, ToolbarHintsFollowTheMouseAndEndOnLeaveCloseAndDeactivation) {
  Activate();
  // Hover hints depend on the frame being active, so the test is skipped where the window system
  // will not activate it.
  if (!frame->isActiveWindow()) GTEST_SKIP() << "the platform does not activate windows";
  CMainToolBar* bar = frame->ToolBar();
  // Emitting the toolbar's signals stands in for mouse hover; the frame keeps one hint window
  // across fields and only changes its text.
  emit bar->hoverEntered(CMainToolBar::kResolutionField);
  CHintWnd* hint = frame->HintWindow();
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->Text(), plat::LoadString(65));
  emit bar->hoverEntered(CMainToolBar::kMultiplierField);
  EXPECT_EQ(frame->HintWindow(), hint);
  EXPECT_EQ(hint->Text(), plat::LoadString(66));
  EXPECT_EQ(g_helpContextKind, 4);
  // Leaving a field other than the hinted one is ignored; only leaving the hinted field closes the
  // hint and clears the context kind.
  emit bar->hoverLeft(CMainToolBar::kResolutionField);  // not the hinted one
  EXPECT_EQ(frame->HintWindow(), hint);
  emit bar->hoverLeft(CMainToolBar::kMultiplierField);
  EXPECT_EQ(frame->HintWindow(), nullptr);
  EXPECT_EQ(g_helpContextKind, 0);

  emit bar->hoverEntered(CMainToolBar::kInfo);
  EXPECT_EQ(HintText(), plat::LoadString(130));
  // Deactivating the application also ends a toolbar hint and its context.
  frame->OnActivateApp(false);
  EXPECT_EQ(frame->HintWindow(), nullptr);
  EXPECT_EQ(g_helpContextKind, 0);
  // The hint line lies along the bottom of the frame's client area.
  frame->OnMenuSelect(cmd::kStrip, 0, {});
  ASSERT_NE(frame->HintWindow(), nullptr);
  EXPECT_EQ(frame->HintWindow()->geometry().bottom(), frame->centralWidget()->geometry().bottom());
}

TEST_F(HelpTest, AboutWaitsForAKeyAndAboutAuthorsOpensItsDialogs) {
  // The About command waits in its own loop for a key; the Space posted from this timer ends it,
  // and without it OnCommand would not return.
  QTimer::singleShot(50, frame.get(), [this] {
    QCoreApplication::postEvent(frame.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier));
  });
  frame->OnCommand(cmd::kAbout);  // returns once the key has come

  std::vector<std::string> seen;
  // Each handler registers the one for the dialog it opens before clicking the button that opens
  // it, since that click blocks in the nested modal loop until that dialog closes.
  WhenModalShows([&seen](QWidget* dialog) {
    if (!dynamic_cast<CAuthorsDlg*>(dialog)) return false;
    seen.push_back("authors");
    WhenNestedModalShows([&seen](QWidget* picture) {
      if (!dynamic_cast<CAboutPictureDlg*>(picture)) return false;
      seen.push_back("picture");
      WhenNestedModalShows([&seen](QWidget* text) {
        if (!dynamic_cast<CAboutTextDlg*>(text)) return false;
        seen.push_back("text");
        qobject_cast<QAbstractButton*>(FindControl(text, IDOK))->click();
        return true;
      });
      qobject_cast<QAbstractButton*>(FindControl(picture, CAboutPictureDlg::kInfo))->click();
      qobject_cast<QAbstractButton*>(FindControl(picture, IDOK))->click();
      return true;
    });
    qobject_cast<QAbstractButton*>(FindControl(dialog, CAuthorsDlg::kPictureButton))->click();
    qobject_cast<QAbstractButton*>(FindControl(dialog, IDOK))->click();
    return true;
  });
  frame->OnCommand(cmd::kAboutAuthors);
  // The order in seen shows that each dialog opened from inside the previous one.
  EXPECT_EQ(seen, (std::vector<std::string>{"authors", "picture", "text"}));
}

TEST_F(HelpTest, GuidedTourStartsTheProgramBesideTheExecutableOrSaysItIsMissing) {
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/tour");
  // Removing the tour folder makes the missing case certain; exactly one message, string 5364, is
  // expected.
  QDir(folder).removeRecursively();
  frame->OnCommand(cmd::kGuidedTour);
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, plat::LoadString(5364));

  // A stand-in tour that leaves a mark.
  const std::string mark = dir.File("toured");
  ASSERT_TRUE(QDir().mkpath(folder));
  QFile script(folder + QStringLiteral("/tour"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  // The tour is a shell script that only touches the mark file, so the test can see that the
  // program was started.
  script.write(("#!/bin/sh\ntouch '" + mark + "'\n").c_str());
  script.close();
  // Owner execute permission lets the frame start the script.
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  frame->OnCommand(cmd::kGuidedTour);
  // Still one message: a started tour adds none.
  EXPECT_EQ(user.Messages().size(), 1u);
  QElapsedTimer waited;
  waited.start();
  while (!QFile::exists(QString::fromStdString(mark)) && waited.elapsed() < 20000) QTest::qWait(20);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(mark)));
  QDir(folder).removeRecursively();
}

}  // namespace
}  // namespace shell_test
