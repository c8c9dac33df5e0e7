#pragma once
// CBurnletHelpWnd: Help > Contents: a small window that shows Burnlet's own HTML contents
// page (compiled in). One window; a second request brings it to the front. User-interface
// thread only.

#include <QWidget>

class QTextBrowser;

class CBurnletHelpWnd : public QWidget {
  Q_OBJECT
 public:
  explicit CBurnletHelpWnd(QWidget* parent);
  // The contents page as HTML.
  static QString ContentsHtml();
  QTextBrowser* Browser() const { return browser_; }

 private:
  QTextBrowser* browser_;
};
