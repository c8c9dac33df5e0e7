#pragma once
// CDrawArea ("DrawArea"): a blank child surface that its owner draws on; it paints nothing
// itself and has no background of its own. User-interface thread only.

#include <QWidget>

class CDrawArea : public QWidget {
  Q_OBJECT
 public:
  explicit CDrawArea(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Registers "DrawArea" (string-table name 4); answers the class number.
unsigned RegisterDrawAreaClass();
void UnregisterDrawAreaClass();
