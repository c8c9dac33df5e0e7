/*
 * Filters every event of the application while it lives: it installs itself on qApp in the
 * constructor and removes itself in the destructor. Spontaneous close requests are refused unless
 * they are for a modal window that came up after the gate. User input is checked in order: input
 * for such a modal window passes, then the interceptor may take the event, then input whose widget
 * or one of its ancestors is allowed passes, and the rest is dropped. Allowed windows and the
 * starting modal window are guarded pointers, so deleted windows simply stop matching.
 */
#include "ui/InputGate.h"

#include <QApplication>
#include <QWindow>

CInputGate::CInputGate(std::initializer_list<QWidget*> allowed, Interceptor interceptor)
    : CInputGate(std::vector<QWidget*>(allowed), std::move(interceptor)) {}

CInputGate::CInputGate(const std::vector<QWidget*>& allowed, Interceptor interceptor)
    : interceptor_(std::move(interceptor)) {
  for (QWidget* w : allowed) {
    // Null entries are skipped; entries whose widget is deleted later become null and match
    // nothing in IsAllowed.
    if (w) allowed_.emplace_back(w);
  }
  // Remembered so that the modal window already in front when the gate goes up stays blocked.
  modalAtStart_ = QApplication::activeModalWidget();
  qApp->installEventFilter(this);
}

CInputGate::~CInputGate() {
  if (qApp) qApp->removeEventFilter(this);
}

// Events not listed (painting, focus changes, timers) are not input and pass the gate; spontaneous
// Close is handled on its own in eventFilter.
bool CInputGate::IsUserInput(const QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
      return true;
    default:
      return false;
  }
}

// The widget an event is for: the widget itself, the top-level widget of a window, the
// widget that owns a shortcut or action.
static QWidget* WidgetOf(QObject* receiver) {
  // For a QWindow, the top-level widget owning it is searched for. A window with no widget gives
  // null, which is neither allowed nor modal, so its input is dropped unless the interceptor takes
  // it.
  if (auto* widget = qobject_cast<QWidget*>(receiver)) return widget;
  if (auto* window = qobject_cast<QWindow*>(receiver)) {
    const auto topLevels = QApplication::topLevelWidgets();
    for (QWidget* w : topLevels) {
      if (w->windowHandle() == window) return w;
    }
    return nullptr;
  }
  for (QObject* o = receiver ? receiver->parent() : nullptr; o; o = o->parent()) {
    if (auto* widget = qobject_cast<QWidget*>(o)) return widget;
  }
  return nullptr;
}

bool CInputGate::IsAllowed(QObject* receiver) const {
  // Ancestors are walked, so every child of an allowed window is allowed too.
  for (QWidget* w = WidgetOf(receiver); w; w = w->parentWidget()) {
    for (const QPointer<QWidget>& allowed : allowed_) {
      if (allowed == w) return true;
    }
  }
  return false;
}

bool CInputGate::InNewModalWindow(QObject* receiver) const {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || modal == modalAtStart_) return false;
  // Its child windows (a combo box's list) belong to it as well.
  for (QWidget* w = WidgetOf(receiver); w; w = w->parentWidget()) {
    if (w == modal) return true;
  }
  return false;
}

bool CInputGate::eventFilter(QObject* receiver, QEvent* event) {
  // A spontaneous Close comes from the window system (the close box), not from close() in code;
  // ignoring it keeps the window open, while the program's own closes go through.
  if (event->type() == QEvent::Close && event->spontaneous()) {
    if (InNewModalWindow(receiver)) return false;
    event->ignore();
    return true;
  }
  if (!IsUserInput(event)) return false;
  if (InNewModalWindow(receiver)) return false;
  // Runs before the allowed check, so it also sees input for allowed windows, but not input for a
  // new modal window.
  if (interceptor_ && interceptor_(receiver, event)) return true;
  if (IsAllowed(receiver)) return false;
  // An accepted ShortcutOverride makes Qt send the key as a key press instead of firing a
  // shortcut, and the filter then drops that key press too.
  if (event->type() == QEvent::ShortcutOverride) event->accept();  // no shortcut of another window fires
  return true;
}
