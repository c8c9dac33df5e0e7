#pragma once
// The programs' bitmaps by name ("BUTTON_#U", "BMP_RUBOLOGO2") and by number (171, looked
// up as "#171"). A bitmap comes from a painter registered by the program's own artwork code
// or, failing that, from a file of the Qt resource file under ":/bitmaps/" (name.png or
// name.xpm; numbers without the '#'). Images are made once and kept for the run of the
// program. User-interface thread only.

#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QString>
#include <functional>

using BitmapPainter = std::function<QImage()>;

// Adds a bitmap drawn by code; a later registration of the same name replaces it.
void RegisterBitmap(const QString& name, BitmapPainter painter);
QString BitmapNumberName(unsigned number);  // "#171"

// The bitmap as drawn or stored; null when no bitmap has that name.
QImage LoadBitmapImage(const QString& name);
QPixmap LoadPlainBitmap(const QString& name);
QPixmap LoadPlainBitmap(unsigned number);

// The four button greys of the artwork: black, dark grey (128), light grey (192) and white
// become the palette's button text, shadow (Dark), face (Button) and highlight (Light).
// Every other colour stays.
QImage MapButtonColours(const QImage& image, const QPalette& palette);
QPixmap LoadMappedBitmap(const QString& name, const QPalette& palette);
// With the application's palette; answers whether the bitmap exists.
bool LoadMappedBitmap(QPixmap* bitmap, const char* name);
bool LoadMappedBitmap(QPixmap* bitmap, unsigned number);
