#include "shell/common/AcceleratorGuard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

// A key that types a character: no Ctrl, Alt or Meta, and a printable text.
bool IsTypingKey(const QKeyEvent& key) {
  if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QString text = key.text();
  return text.size() == 1 && text.at(0).isPrint();
}

}  // namespace

CAcceleratorGuard::CAcceleratorGuard(QWidget* mainWindow) : QObject(mainWindow), mainWindow_(mainWindow) {
  qApp->installEventFilter(this);
}

CAcceleratorGuard::~CAcceleratorGuard() {
  qApp->removeEventFilter(this);
}

bool CAcceleratorGuard::KeepsKey(const QKeyEvent& key, const QWidget* focusWidget) const {
  if (!IsTypingKey(key) || !focusWidget) return false;
  if (focusWidget->testAttribute(Qt::WA_InputMethodEnabled)) return true;
  return focusWidget->window() != mainWindow_;
}

bool CAcceleratorGuard::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType()) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (KeepsKey(*key, static_cast<QWidget*>(watched))) {
      // Accepting the override tells the shortcut system that the widget wants the key.
      key->accept();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}
