#pragma once
// CBurnletHelpWnd: Help > Contents: a small window that shows Burnlet's own HTML help pages
// (compiled in), starting at the contents page, whose links lead to the others. One window;
// a second request brings it to the front. User-interface thread only.

#include <QWidget>

class QTextBrowser;

class CBurnletHelpWnd : public QWidget {
  Q_OBJECT
 public:
  explicit CBurnletHelpWnd(QWidget* parent);
  QTextBrowser* Browser() const { return browser_; }

 private:
  QTextBrowser* browser_;
};
