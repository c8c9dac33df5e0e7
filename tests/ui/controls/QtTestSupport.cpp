/*
 * Creates one QApplication on the offscreen platform for the whole test run, through a global
 * Google Test environment that is registered when the program starts. The helpers send synthetic
 * mouse and key events straight to a widget and read its rendered pixels. The mouse functions all
 * go through SendMouse. Grab converts to RGB32, so Rgb and CountColour compare plain 0xRRGGBB
 * values.
 */
#include "tests/ui/controls/QtTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace {

class QtApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The platform is set only when none was given, so a run can still choose another one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // These are static because QApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "ui_controls_tests";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  QApplication* app_ = nullptr;
};

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

void SendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  const QPointF local(at);
  // Move events name no changing button; press and release name the left button. buttons is the
  // set that is held after the event.
  QMouseEvent event(type, local, w->mapToGlobal(local),
                    type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

}  // namespace

namespace ui_test {

void Press(QWidget* w, QPoint at) {
  SendMouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
}
void MoveWithButton(QWidget* w, QPoint at) {
  SendMouse(w, QEvent::MouseMove, at, Qt::LeftButton);
}
void Release(QWidget* w, QPoint at) {
  SendMouse(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

void Click(QWidget* w, QPoint at) {
  Press(w, at);
  Release(w, at);
}

// Sends only the press; no release follows.
void Key(QWidget* w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

QImage Grab(QWidget* w) {
  return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A negative x1 or y1 means up to the last column or row. Both bounds are inclusive and are
// clamped to the image.
int CountColour(const QImage& image, QRgb rgb, int x0, int y0, int x1, int y1) {
  if (x1 < 0) x1 = image.width() - 1;
  if (y1 < 0) y1 = image.height() - 1;
  int n = 0;
  for (int y = std::max(0, y0); y <= std::min(y1, image.height() - 1); ++y)
    for (int x = std::max(0, x0); x <= std::min(x1, image.width() - 1); ++x)
      if (Rgb(image, x, y) == rgb) ++n;
  return n;
}

}  // namespace ui_test
