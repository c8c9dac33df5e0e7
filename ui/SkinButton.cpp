/*
 * Paints skinned push buttons. paintEvent gathers the button's state into a SkinButtonItem and
 * lets the nearest enclosing CSkinDialog draw it by the button's control id, so that dialog's
 * picture maps and alternates apply. Outside such a dialog, DrawCaptionedButton draws the button
 * from its caption alone.
 */
#include "ui/SkinButton.h"

#include <QPainter>

#include "ui/DialogTemplate.h"
#include "ui/Resources.h"
#include "ui/SkinDialog.h"
#include "ui/SkinPainter.h"

CSkinButton::CSkinButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {}

CSkinDialog* CSkinButton::OwnerDialog() const {
  // The nearest CSkinDialog up the parent chain owns the button, even when dialogs are nested.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* dialog = qobject_cast<CSkinDialog*>(w)) return dialog;
  }
  return nullptr;
}

void CSkinButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  SkinButtonItem item;
  item.painter = &painter;
  item.rect = rect();
  item.pressed = isDown();
  item.disabled = !isEnabled();
  item.focused = hasFocus();
  item.font = font();
  item.palette = palette();
  if (CSkinDialog* dialog = OwnerDialog()) {
    dialog->DrawButton(static_cast<unsigned>(ControlId(this)), item);
  } else {
    DrawCaptionedButton(item, text());
  }
}

void DrawCaptionedButton(const SkinButtonItem& item, const QString& fullCaption) {
  const QString caption = fullCaption.left(kCaptionLimit);
  SkinCaption parsed = ParseSkinCaption(caption);
  if (parsed.textButton) {
    DrawSkinButton(item, nullptr, false, parsed.skin, &parsed.text, true);
    return;
  }
  QString name = MainBitmapName(caption);
  // The bitmap name decides whether the picture is loaded plain or recoloured to the item's
  // palette. Picture-only captions are drawn without a skin.
  QPixmap picture = IsUnmappedBitmapName(name) ? LoadPlainBitmap(name) : LoadMappedBitmap(name, item.palette);
  DrawSkinButton(item, &picture, false, parsed.pictureOnly ? kSkinNone : parsed.skin, nullptr, true);
}
