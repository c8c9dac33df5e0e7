/*
 * Opens the compiled-in help contents page in a frameless-margined browser filling a separate
 * top-level window.
 */
#include "burnlet/BurnletHelpWnd.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

CBurnletHelpWnd::CBurnletHelpWnd(QWidget* parent) : QWidget(parent, Qt::Window), browser_(new QTextBrowser(this)) {
  // Registers the compiled resource before setSource reads the qrc path.
  Q_INIT_RESOURCE(burnlet);
  setWindowTitle(QStringLiteral("Burnlet Help"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  browser_->setOpenExternalLinks(false);
  // The pages link to each other inside the program's resources.
  browser_->setSource(QUrl(QStringLiteral("qrc:/burnlet/help/contents.html")));
  resize(520, 560);
}
