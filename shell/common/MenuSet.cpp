/*
 * Turns the command tables into Qt objects. Each command row gets one QAction with its keys from
 * the accelerator table, and QMenu trees built from the layouts reuse those actions, so a command
 * triggers the same way from a key, a bar or a floating menu. Bar popups are built once per layout
 * name, cached in bars_ and re-added to a bar by ShowMenu. shown_ keeps the name of the layout on
 * show for ShownPopups and WindowListPopup. Every popup stores its direct command ids as a
 * property that OwnCommands reads back.
 */
#include "shell/common/MenuSet.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <set>

#include "shell/common/CommandTable.h"

namespace {

// The property of a popup that lists its own command ids.
constexpr char kOwnCommandsProperty[] = "ownCommands";

}  // namespace

CMenuSet::CMenuSet(QWidget* owner) : QObject(owner), owner_(owner) {
  for (const CommandInfo& command : CommandTable()) {
    // A row with a null text gets an action with empty text; it has no place in a menu but can
    // still hold keys and be triggered.
    auto* action = new QAction(QString::fromUtf8(command.text ? command.text : ""), owner);
    action->setShortcutContext(Qt::WindowShortcut);
    const unsigned id = command.id;
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] { emit commandTriggered(id); });
    actions_[id] = action;
  }
  // A key bound twice keeps its first binding.
  std::set<QKeySequence> bound;
  for (const AcceleratorEntry& entry : AcceleratorTable()) {
    const QKeySequence key =
        QKeySequence::fromString(QString::fromLatin1(entry.key), QKeySequence::PortableText);
    QAction* action = Action(entry.id);
    // Skips an id that has no action, a key text that does not parse, and a key bound before. A
    // command can still collect several keys, as "." and ">" do.
    if (!action || key.isEmpty() || !bound.insert(key).second) continue;
    QList<QKeySequence> keys = action->shortcuts();
    keys.append(key);
    action->setShortcuts(keys);
  }
  // Adding each action to the owner makes its keys work even while no menu shows the command.
  for (const auto& [id, action] : actions_) owner->addAction(action);
}

CMenuSet::~CMenuSet() = default;

std::vector<unsigned> CMenuSet::OwnCommands(const QMenu* popup) {
  std::vector<unsigned> ids;
  if (!popup) return ids;
  for (const QVariant& id : popup->property(kOwnCommandsProperty).toList()) ids.push_back(id.toUInt());
  return ids;
}

void CMenuSet::WatchHighlight(QMenu* barPopup) {
  connect(barPopup, &QMenu::aboutToShow, this, [this, barPopup] { emit menuPopupHighlighted(barPopup); });
  connect(barPopup, &QMenu::aboutToHide, this, [this] {
    // Moving from one popup of the bar to the next hides one and shows the other: the menu
    // has closed only when no popup is left open.
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (!QApplication::activePopupWidget()) emit menusClosed();
        },
        Qt::QueuedConnection);
  });
  // BuildPopup parents each submenu to its popup, so findChildren reaches submenus at every depth.
  QList<QMenu*> menus = barPopup->findChildren<QMenu*>();
  menus.prepend(barPopup);
  for (QMenu* menu : menus) {
    connect(menu, &QMenu::hovered, this, [this](QAction* action) {
      if (action->isSeparator()) return;
      if (QMenu* sub = action->menu()) {
        emit menuPopupHighlighted(sub);
      } else {
        emit menuItemHighlighted(action->data().toUInt(), !action->isEnabled());
      }
    });
  }
}

QAction* CMenuSet::Action(unsigned id) const {
  const auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

QMenu* CMenuSet::BuildPopup(const MenuItem& popup, QWidget* parent) const {
  auto* menu = new QMenu(QString::fromUtf8(popup.text), parent);
  QVariantList own;
  // The list holds each command id of the popup, even one for which Action finds no action.
  for (const MenuItem& item : popup.items)
    if (item.kind == MenuItem::Kind::Command) own.append(item.id);
  menu->setProperty(kOwnCommandsProperty, own);
  for (const MenuItem& item : popup.items) {
    switch (item.kind) {
      case MenuItem::Kind::Command:
        if (QAction* action = Action(item.id)) menu->addAction(action);
        break;
      case MenuItem::Kind::Separator:
        menu->addSeparator();
        break;
      case MenuItem::Kind::Popup:
        menu->addMenu(BuildPopup(item, menu));
        break;
    }
  }
  return menu;
}

const std::vector<QMenu*>& CMenuSet::BarPopups(std::string_view name) {
  // An unknown name caches an empty list, so showing it just clears the bar.
  auto it = bars_.find(name);
  if (it != bars_.end()) return it->second;
  std::vector<QMenu*> popups;
  if (const MenuLayout* layout = FindMenuLayout(name)) {
    for (const MenuItem& item : layout->popups) {
      QMenu* popup = BuildPopup(item, owner_);
      connect(popup, &QMenu::aboutToShow, this, [this, popup] { emit menuAboutToShow(popup); });
      WatchHighlight(popup);
      popups.push_back(popup);
    }
  }
  return bars_.emplace(std::string(name), std::move(popups)).first->second;
}

void CMenuSet::ShowMenu(QMenuBar* bar, std::string_view name) {
  // Checking the bar's actions rebuilds a bar that was cleared elsewhere while shown_ still names
  // the layout.
  if (shown_ == name && !bar->actions().isEmpty()) return;
  // This only takes the previous popups off the bar; they are parented to owner_ and stay in bars_
  // for reuse.
  bar->clear();
  for (QMenu* popup : BarPopups(name)) bar->addMenu(popup);
  shown_ = std::string(name);
}

const std::vector<QMenu*>& CMenuSet::ShownPopups() const {
  static const std::vector<QMenu*> none;
  const auto it = bars_.find(shown_);
  return it == bars_.end() ? none : it->second;
}

QMenu* CMenuSet::WindowListPopup() const {
  const std::vector<QMenu*>& popups = ShownPopups();
  // Example: MENU_WAVE has 10 popups, so this answers index 8, its Window popup; MENU_INIT has 8,
  // so index 6.
  return popups.size() >= 2 ? popups[popups.size() - 2] : nullptr;
}

QMenu* CMenuSet::NewPopupMenu(std::string_view name, QWidget* parent) const {
  const MenuLayout* layout = FindMenuLayout(name);
  if (!layout || layout->popups.empty()) return nullptr;
  // Built fresh on each call and neither cached nor watched, so its highlights and its closing are
  // not reported.
  return BuildPopup(layout->popups.front(), parent);
}
