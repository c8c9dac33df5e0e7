/*
 * A child surface that paints nothing and has no system background, so only its owner's drawing
 * shows. The class name kept in g_className is what unregistering passes back.
 */
#include "ui/DrawArea.h"

#include "ui/ControlClasses.h"

CDrawArea::CDrawArea(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);
  setCursor(Qt::ArrowCursor);
}

void CDrawArea::paintEvent(QPaintEvent*) {}

namespace {
QString g_className;
}  // namespace

unsigned RegisterDrawAreaClass() {
  return RegisterTableClass(&g_className, 4, &MakeControl<CDrawArea>);
}

void UnregisterDrawAreaClass() {
  UnregisterTableClass(g_className);
}
