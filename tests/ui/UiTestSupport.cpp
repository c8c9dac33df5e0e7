/*
 * Implements the widget-test helpers: one QApplication made on demand on the offscreen platform
 * with the Fusion style; a watchdog for modal dialogs; an event pump with a time limit; posted key
 * and mouse events; widget rendering; and two layout checks over a window's direct children. Key
 * and mouse events are posted, so their effects appear only after something pumps the loop, such
 * as RunUntil.
 */
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace ui_test {

namespace {

// A modal dialog that no test action answers would wait for ever under CTest: one that
// stays the active modal widget for a minute fails the running test and is closed,
// so the test ends with its title in the failure instead of hanging.
void GuardUnansweredModals() {
  // The modal widget seen at the last tick, and how long it has been the active one.
  struct Watch {
    QPointer<QWidget> modal;
    QElapsedTimer since;
  };
  // Shared so the copy captured by the lambda keeps its state from tick to tick.
  auto watch = std::make_shared<Watch>();
  // Parented to the application, so it lives as long as the application does.
  auto* timer = new QTimer(QCoreApplication::instance());
  QObject::connect(timer, &QTimer::timeout, [watch] {
    QWidget* modal = QApplication::activeModalWidget();
    // Any change of active modal, including to none, restarts the minute.
    if (modal != watch->modal) {
      watch->modal = modal;
      watch->since.start();
      return;
    }
    // Checked every 500 ms, so an unanswered dialog is reported 60 to 60.5 seconds after it became
    // active.
    if (!modal || watch->since.elapsed() < 60000) return;
    ADD_FAILURE() << "A modal dialog was left unanswered: \"" << modal->windowTitle().toStdString() << "\" ("
                  << modal->metaObject()->className() << ")";
    // Restarted so a modal that survives the close is reported again only after another minute,
    // not at every tick.
    watch->since.start();
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->done(QDialog::Rejected);
    } else {
      modal->close();
    }
  });
  timer->start(500);
}

}  // namespace

void EnsureApp() {
  // Later calls return at once, so the watchdog is installed only once.
  if (QApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Static because QApplication requires argc and argv to stay valid for its whole lifetime.
  static int argc = 1;
  static char name[] = "ui_tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  // Fusion gives the same style on every platform.
  QApplication::setStyle(QStringLiteral("Fusion"));
  GuardUnansweredModals();
}

bool RunUntil(const std::function<bool()>& done) {
  QElapsedTimer guard;
  guard.start();
  // done() is checked first, so a condition that already holds returns true without handling any
  // events.
  while (!done()) {
    if (guard.elapsed() > 5000) return false;
    // Each call handles events for at most 20 ms before done() is checked again.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

void PostKey(QWidget* target, int key) {
  // Qt takes ownership of posted events and deletes them after delivery.
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

// The press has the left button held and the release has none, as in a real click; the global
// point is mapped from the widget point.
void PostClick(QWidget* target, QPoint at) {
  const QPointF local(at);
  const QPointF global(target->mapToGlobal(at));
  QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonPress, local, global, Qt::LeftButton,
                                                      Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonRelease, local, global,
                                                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

QImage Render(QWidget* widget) {
  // Sized in the widget's own pixels and filled transparent, so anything left unpainted reads as
  // alpha 0.
  QImage image(widget->size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  widget->render(&image);
  return image;
}

std::vector<std::string> ControlsCutByTheEdge(const QWidget* window) {
  std::vector<std::string> cut;
  // Direct children only: top-level windows, hidden controls and controls wholly inside the
  // window's rect are skipped.
  for (const QWidget* control : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (control->isWindow() || !control->isVisibleTo(window) || window->rect().contains(control->geometry()))
      continue;
    const QVariant id = control->property("controlId");
    const QVariant text = control->property("text");
    cut.push_back(id.isValid()     ? "control " + id.toString().toStdString()
                  : text.isValid() ? text.toString().toStdString()
                                   : std::string(control->metaObject()->className()));
  }
  return cut;
}

bool TitleFits(const QWidget* window) {
  QFont font = QApplication::font();
  font.setBold(true);
  // [pixels] the icon, three buttons and the margins of a usual title bar
  constexpr int kDecoration = 24 + 3 * 26 + 16;
  return QFontMetrics(font).horizontalAdvance(window->windowTitle()) + kDecoration <= window->width();
}

}  // namespace ui_test
