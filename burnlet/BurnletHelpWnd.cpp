#include "burnlet/BurnletHelpWnd.h"

#include <QFile>
#include <QTextBrowser>
#include <QVBoxLayout>

CBurnletHelpWnd::CBurnletHelpWnd(QWidget* parent) : QWidget(parent, Qt::Window), browser_(new QTextBrowser(this)) {
  Q_INIT_RESOURCE(burnlet);
  setWindowTitle(QStringLiteral("Burnlet Help"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  browser_->setOpenExternalLinks(false);
  browser_->setHtml(ContentsHtml());
  resize(520, 560);
}

QString CBurnletHelpWnd::ContentsHtml() {
  Q_INIT_RESOURCE(burnlet);
  QFile file(QStringLiteral(":/burnlet/help/contents.html"));
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(file.readAll());
}
