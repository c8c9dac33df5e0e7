/*
 * Loads both state pictures before creating the base check box, then paints the one matching the
 * check state at its top-left corner.
 */
#include "ui/BitmapCheckBox.h"

#include <QPainter>

#include "ui/ControlArt.h"

bool CBitmapCheckBox::Create(QWidget* parent, int uncheckedBitmapId, int checkedBitmapId, int id,
                             const QRect& rect) {
  QPixmap unchecked = LoadControlBitmap(uncheckedBitmapId);
  QPixmap checked = LoadControlBitmap(checkedBitmapId);
  // Both pictures must load; otherwise the members stay unchanged and no box is created.
  if (unchecked.isNull() || checked.isNull()) return false;
  unchecked_ = unchecked;
  checked_ = checked;
  return CMyCheckBox::Create(parent, rect, Qt::black, Qt::black, id, false);
}

void CBitmapCheckBox::OnPaint(QPainter& p) {
  const QPixmap& picture = GetCheck() ? checked_ : unchecked_;
  if (!picture.isNull()) p.drawPixmap(0, 0, picture);
}
