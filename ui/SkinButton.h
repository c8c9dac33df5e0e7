#pragma once
// CSkinButton: the owner-drawn push button of the dialogs. Its caption ("#@&OK",
// "#BMP_PLAY") chooses its look; the dialog that owns it paints it (CSkinDialog::DrawButton),
// so derived dialogs can draw some of their buttons themselves. A skinned button outside a
// CSkinDialog paints itself from its caption. Created by the dialog templates; lives as a
// child of its dialog.

#include <QPushButton>

class CSkinDialog;
struct SkinButtonItem;

class CSkinButton : public QPushButton {
  Q_OBJECT
 public:
  explicit CSkinButton(const QString& caption, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CSkinDialog* OwnerDialog() const;
};

// Paints a skinned button from its caption alone, without picture caches.
void DrawCaptionedButton(const SkinButtonItem& item, const QString& caption);
