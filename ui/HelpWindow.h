#pragma once
// CHelpWindow: the programs' help viewer. It shows HTML pages compiled into the program as
// Qt resources under a root folder of the program's own (":/help/sonrest" for Sonrest),
// one page per help topic, named "<topic>.html"; links between pages, Back and Forward and
// a Contents button ("index.html") work inside it. One window per program: opening a topic
// reuses it. Opened while a modal dialog runs, the window belongs to that dialog for the
// time being, so that it takes input while the dialog stays open; when the dialog closes it
// returns to the program's main window. User-interface thread only.

#include <QPointer>
#include <QString>
#include <QWidget>

class QTextBrowser;
class QToolButton;

class CHelpWindow : public QWidget {
  Q_OBJECT
 public:
  // Shows topic (the page's name without ".html") of the pages under root in the one help
  // window, made when there is none, raised and activated. owner: the program's main
  // window. Answers the window, or null when root has no such page.
  static CHelpWindow* ShowTopic(const QString& root, const QString& topic, QWidget* owner);
  // The help window, or null while there is none.
  static CHelpWindow* Current();
  // The resource path of a topic's page.
  static QString PagePath(const QString& root, const QString& topic);

  QTextBrowser* Browser() const { return browser_; }
  // The topic shown now ("20027"), from the page's name.
  QString CurrentTopic() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CHelpWindow(const QString& root, QWidget* parent);
  void Attach(QWidget* owner);

  QString root_;
  QTextBrowser* browser_ = nullptr;
  QPointer<QWidget> owner_;       // the main window
  QPointer<QWidget> borrowedBy_;  // the modal dialog the window belongs to for now
};
