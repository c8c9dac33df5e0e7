/*
 * Keeps at most one help window, tracked by a guarded pointer that turns null when the window is
 * deleted on close. ShowTopic checks that the page exists and replaces a window showing another
 * root. It then calls Attach, which gives the window to the modal dialog running now or else to
 * the owner, and loads the page. While a dialog holds the window, the event filter watches that
 * dialog; when it hides or closes, the window goes back to the owner with its place and visibility
 * kept.
 */
#include "ui/HelpWindow.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A function-local static, so the pointer exists on first use; QPointer clears itself when the
// window is destroyed, so Current and ShowTopic then see null.
QPointer<CHelpWindow>& TheWindow() {
  static QPointer<CHelpWindow> window;
  return window;
}

}  // namespace

// Example: root ":/help/sonrest" and topic "20027" give ":/help/sonrest/20027.html", which QFile
// opens as a resource path; prefixing "qrc" makes it the URL "qrc:/help/sonrest/20027.html".
QString CHelpWindow::PagePath(const QString& root, const QString& topic) {
  return root + QLatin1Char('/') + topic + QStringLiteral(".html");
}

CHelpWindow* CHelpWindow::Current() {
  return TheWindow();
}

// Qt::Window keeps it a top-level window although it has a parent; WA_DeleteOnClose deletes it
// when closed, which nulls TheWindow.
CHelpWindow::CHelpWindow(const QString& root, QWidget* parent) : QWidget(parent, Qt::Window), root_(root) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Sonrest Help"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);
  auto* buttons = new QHBoxLayout;
  const auto button = [this, buttons](const QString& text, const QString& tip) {
    auto* b = new QToolButton(this);
    b->setText(text);
    b->setToolTip(tip);
    buttons->addWidget(b);
    return b;
  };
  QToolButton* contents = button(QStringLiteral("&Contents"), QStringLiteral("The list of help topics"));
  QToolButton* back = button(QStringLiteral("&Back"), QStringLiteral("The page shown before (Alt+Left)"));
  QToolButton* forward = button(QStringLiteral("&Forward"), QStringLiteral("The next page again (Alt+Right)"));
  buttons->addStretch(1);
  layout->addLayout(buttons);
  browser_ = new QTextBrowser(this);
  browser_->setOpenLinks(true);
  browser_->setOpenExternalLinks(false);
  layout->addWidget(browser_, 1);
  // Both start disabled because the browser has no history yet; the availability signals then keep
  // them in step.
  back->setEnabled(false);
  forward->setEnabled(false);
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QToolButton::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward, &QToolButton::setEnabled);
  connect(back, &QToolButton::clicked, browser_, &QTextBrowser::backward);
  connect(forward, &QToolButton::clicked, browser_, &QTextBrowser::forward);
  connect(contents, &QToolButton::clicked, this,
          [this] { browser_->setSource(QUrl(QStringLiteral("qrc") + PagePath(root_, QStringLiteral("index")))); });
  connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
    const QString title = browser_->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Sonrest Help") : QStringLiteral("Sonrest Help - ") + title);
  });
  resize(560, 620);
}

CHelpWindow* CHelpWindow::ShowTopic(const QString& root, const QString& topic, QWidget* owner) {
  const QString path = PagePath(root, topic);
  // A missing page changes nothing: no window is made or shown.
  if (!QFile::exists(path)) return nullptr;
  CHelpWindow* window = TheWindow();
  // A window on another root is closed, and so deleted, and a new one is made, so one window never
  // mixes pages of two roots.
  if (window && window->root_ != root) {
    window->close();
    window = nullptr;
  }
  if (!window) {
    window = new CHelpWindow(root, owner);
    TheWindow() = window;
  }
  // Runs on every call, so an open window moves under a modal dialog that came up since it was
  // last shown.
  window->Attach(owner);
  window->browser_->setSource(QUrl(QStringLiteral("qrc") + path));
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

void CHelpWindow::Attach(QWidget* owner) {
  owner_ = owner;
  // A modal dialog blocks every window that is not its own: while one runs, the help window
  // becomes the dialog's for the time being.
  QWidget* modal = QApplication::activeModalWidget();
  // The help window never becomes its own parent.
  if (modal == this) modal = nullptr;
  QWidget* wanted = modal ? modal : owner_.data();
  if (borrowedBy_ && borrowedBy_ != modal) borrowedBy_->removeEventFilter(this);
  borrowedBy_ = modal;
  if (modal) modal->installEventFilter(this);
  // setParent hides the widget and may move it, so its geometry and visibility are saved first and
  // restored afterwards; without this the window would vanish when it changes hands.
  if (parentWidget() != wanted) {
    const QRect place = geometry();
    const bool shown = isVisible();
    setParent(wanted, Qt::Window);
    setGeometry(place);
    if (shown) show();
  }
}

bool CHelpWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == borrowedBy_ && (event->type() == QEvent::Hide || event->type() == QEvent::Close)) {
    // The dialog is ending: the window goes back to the main window and stays open.
    borrowedBy_->removeEventFilter(this);
    borrowedBy_ = nullptr;
    const QRect place = geometry();
    const bool shown = isVisible();
    // owner_ may be null by now; the window then becomes a parentless top-level window.
    setParent(owner_, Qt::Window);
    setGeometry(place);
    if (shown) show();
  }
  // The event is never consumed here, so the dialog still hides or closes as usual.
  return QWidget::eventFilter(watched, event);
}

QString CHelpWindow::CurrentTopic() const {
  // Example: the path "/help/sonrest/20027.html" has the complete base name "20027".
  return QFileInfo(browser_->source().path()).completeBaseName();
}
