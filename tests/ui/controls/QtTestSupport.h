#pragma once
// Widget test helpers: the QApplication on the offscreen platform (made once for the whole
// run), synthetic mouse and key input, and pixel reads.

#include <QImage>
#include <QPoint>
#include <QRgb>

class QWidget;

namespace ui_test {

void Press(QWidget* w, QPoint at);
void MoveWithButton(QWidget* w, QPoint at);
void Release(QWidget* w, QPoint at);
void Click(QWidget* w, QPoint at);
void Key(QWidget* w, int key);

// The widget rendered as it paints itself.
QImage Grab(QWidget* w);
// Colour of a pixel as 0xRRGGBB.
inline QRgb Rgb(const QImage& image, int x, int y) {
  return image.pixel(x, y) & 0xFFFFFFu;
}
// Pixels of that colour inside the rectangle.
int CountColour(const QImage& image, QRgb rgb, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1);

}  // namespace ui_test
