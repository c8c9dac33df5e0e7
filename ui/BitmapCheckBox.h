#pragma once
// CBitmapCheckBox: a CMyCheckBox that shows one of two pictures, by its state, instead of a
// filled square: the wave window's source and destination indicators. It owns both
// pictures. When a picture cannot be loaded no box is made, and the owner's later calls
// only change the stored state. User-interface thread only.

#include <QPixmap>

#include "ui/MyCheckBox.h"

class CBitmapCheckBox : public CMyCheckBox {
  Q_OBJECT
 public:
  CBitmapCheckBox() = default;

  // Loads both pictures by number; false (and no box) when either is missing.
  bool Create(QWidget* parent, int uncheckedBitmapId, int checkedBitmapId, int id, const QRect& rect);

 protected:
  void OnPaint(QPainter& p) override;

 private:
  QPixmap unchecked_, checked_;
};
