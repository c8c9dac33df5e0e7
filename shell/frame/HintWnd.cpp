/*
 * Builds the hint strip's single label, converts its text between 8-bit strings and Qt strings in
 * SetText and Text, and moves the strip whenever the parent frame is resized, through an event
 * filter installed on that frame.
 */
#include "shell/frame/HintWnd.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>

#include "ui/Cp1252.h"
#include "ui/DialogTemplate.h"

namespace {

constexpr int kHeight = 22;  // [pixels]

}  // namespace

CHintWnd::CHintWnd(QWidget* frame) : QFrame(frame) {
  setObjectName(QStringLiteral("HintWnd"));
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Sunken);
  setAutoFillBackground(true);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 1, 6, 1);
  text_ = new QLabel(this);
  text_->setProperty(kControlIdProperty, kTextId);
  QFont font = text_->font();
  // One point smaller than the label's default font, but never below 7 points.
  font.setPointSizeF(std::max(7.0, font.pointSizeF() - 1.0));
  text_->setFont(font);
  layout->addWidget(text_, 1);
  // Without this filter, the strip would stay where the first Place put it when the frame is
  // resized.
  if (frame) frame->installEventFilter(this);
  Place();
  show();
  raise();
}

void CHintWnd::SetText(const std::string& text) {
  text_->setText(FromCp1252(text));
}

std::string CHintWnd::Text() const {
  return ToCp1252(text_->text());
}

void CHintWnd::Place() {
  QWidget* frame = parentWidget();
  if (!frame) return;
  // The client area: the central widget of a main window, else the whole window.
  QRect client = frame->rect();
  if (auto* main = qobject_cast<QMainWindow*>(frame); main && main->centralWidget())
    client = main->centralWidget()->geometry();
  // The strip's bottom row lands on the client's bottom row: if the client's bottom is 599, the
  // strip's top is 599 + 1 - 22 = 578, so it covers rows 578 to 599.
  setGeometry(-2, client.bottom() + 1 - kHeight, frame->width() + 4, kHeight);
}

bool CHintWnd::eventFilter(QObject* watched, QEvent* event) {
  // The event is still passed on, so the frame handles its own resize as usual.
  if (watched == parentWidget() && event->type() == QEvent::Resize) Place();
  return QFrame::eventFilter(watched, event);
}
