#pragma once
// CBitmapBox ("BitmapBox"): shows one picture centred on black. It owns the picture it was
// given. Owned by its dialog (the noiseprint dialogs, the Filter Builder). User-interface
// thread only.

#include <QPixmap>
#include <QWidget>

class CBitmapBox : public QWidget {
  Q_OBJECT
 public:
  explicit CBitmapBox(QWidget* parent = nullptr);

  // Drops the picture held so far and shows this one; a null pixmap clears the box.
  void SetBitmap(const QPixmap& bitmap);
  bool HasBitmap() const { return !bitmap_.isNull(); }
  const QPixmap& Bitmap() const { return bitmap_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap bitmap_;
};

// Registers "BitmapBox" (string-table name 8); answers the class number.
unsigned RegisterBitmapBoxClass();
void UnregisterBitmapBoxClass();
