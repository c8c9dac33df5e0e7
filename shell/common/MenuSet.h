#pragma once
// CMenuSet: the Qt form of the command tables. One action per command id, owned here and
// added to the owner window so that its keys (the accelerator table, first binding of a key
// first) act while that window or one of its tool windows is active; the menu bars of the
// menu layouts, built once each and shown on demand; floating menus for the sound windows.
// Every triggered action is reported as commandTriggered(id). Owned by the main frame;
// user-interface thread only.

#include <QObject>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;
struct MenuItem;

class CMenuSet : public QObject {
  Q_OBJECT
 public:
  explicit CMenuSet(QWidget* owner);
  ~CMenuSet() override;

  // The action of a command id; null for an id the tables do not know.
  QAction* Action(unsigned id) const;
  const std::map<unsigned, QAction*>& Actions() const { return actions_; }

  // Puts the popups of the named layout into the bar (replacing what it showed).
  void ShowMenu(QMenuBar* bar, std::string_view name);
  const std::string& ShownMenu() const { return shown_; }
  // The popups of the layout shown now, left to right.
  const std::vector<QMenu*>& ShownPopups() const;
  // The shown layout's second-to-last popup, where the list of open windows goes.
  QMenu* WindowListPopup() const;

  // A new floating menu from the first popup of the named layout; the caller deletes it.
  QMenu* NewPopupMenu(std::string_view name, QWidget* parent) const;

 signals:
  void commandTriggered(unsigned id);
  // A popup of the shown menu bar is about to open.
  void menuAboutToShow(QMenu* popup);
  // The highlight of a menu bar's menus moved: onto a command item (its id; disabled when
  // the item is greyed), or onto a popup (opened from the bar or highlighted as a submenu).
  void menuItemHighlighted(unsigned id, bool disabled);
  void menuPopupHighlighted(QMenu* popup);
  // Every menu of the bar has closed.
  void menusClosed();

 public:
  // The command ids a popup holds itself (not those of its submenus), in menu order.
  static std::vector<unsigned> OwnCommands(const QMenu* popup);

 private:
  QMenu* BuildPopup(const MenuItem& popup, QWidget* parent) const;
  // Reports the highlight inside a popup of the bar and its submenus, and the close.
  void WatchHighlight(QMenu* barPopup);
  const std::vector<QMenu*>& BarPopups(std::string_view name);

  QWidget* owner_;
  std::map<unsigned, QAction*> actions_;
  std::map<std::string, std::vector<QMenu*>, std::less<>> bars_;
  std::string shown_;
};
