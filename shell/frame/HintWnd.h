#pragma once
// CHintWnd: the hint line, a one-line strip across the bottom of the main frame's client
// area that shows what the highlighted menu item or the toolbar button under the mouse
// does (text control 1056, template 214). The frame makes it when a hint starts and deletes
// it when the hint ends. User-interface thread only.

#include <QFrame>
#include <string>

class QLabel;

class CHintWnd : public QFrame {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 214;
  static constexpr int kTextId = 1056;

  // A child of frame, shown at once along the bottom of its client area.
  explicit CHintWnd(QWidget* frame);
  // text: 8-bit text, empty for none.
  void SetText(const std::string& text);
  std::string Text() const;
  // Follows the frame's size: from x -2 across the frame, its bottom on the client's bottom.
  void Place();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* text_ = nullptr;
};
