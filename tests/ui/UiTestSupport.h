#pragma once
// Helpers of the widget tests: the one application object (offscreen unless the caller
// chose a platform), events sent as the window system would, and rendering of widgets.

#include <QImage>
#include <QPoint>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace ui_test {

// Makes the application object on first use.
void EnsureApp();
// A base of fixtures whose members are widgets: the application exists before them.
struct AppFirst {
  AppFirst() { EnsureApp(); }
};

// Handles events until done() is true or the guard of a few seconds ends (the guard keeps a
// broken test from hanging; it is never what a test checks).
bool RunUntil(const std::function<bool()>& done);

// Posts a press of the key to the widget (handled at the next pump).
void PostKey(QWidget* target, int key);
// Posts a left click at the point (widget coordinates).
void PostClick(QWidget* target, QPoint at);

// The widget as painted, at one device pixel per pixel.
QImage Render(QWidget* widget);

// The controls of a window that do not lie wholly inside it (cut by its edge), each named by
// its control id, else its text, else its class.
std::vector<std::string> ControlsCutByTheEdge(const QWidget* window);
// Whether the window's title fits its width in a window manager's title bar, which also
// holds the window's icon and up to three buttons.
bool TitleFits(const QWidget* window);

}  // namespace ui_test
