#pragma once
// Custom control classes by name, and the numeric ids every control keeps.
//
// Dialogs laid out in code create the program's own controls (sliders, overview strips,
// miniature waves, bitmap boxes, drawing areas) either directly or by class name and
// window text, as a dialog description names them. Each control file registers its class
// name (read from the string table) with a factory; the application registers them at
// start-up and unregisters them at exit. User-interface thread only.

#include <QRect>
#include <QString>
#include <QWidget>

#include "ui/DialogTemplate.h"

// Every control keeps its numeric id as the property "controlId" (FindControl and
// ControlId of ui/DialogTemplate.h find and read it); GetControlId answers 0 for none.
void SetControlId(QWidget* widget, int id);
int GetControlId(const QWidget* widget);

// Makes a control of a registered class as a child of parent at rect, with its id; text is
// the window text the class interprets (the slider's "min,max,initial").
using WindowClassFactory = QWidget* (*)(QWidget* parent, const QString& text, const QRect& rect, int id);

// Answers the class's number (non-zero), also when the name was already registered; 0 when
// the name is empty.
unsigned RegisterWindowClass(const QString& name, WindowClassFactory factory);
void UnregisterWindowClass(const QString& name);
bool IsWindowClassRegistered(const QString& name);

// Creates a control of a registered class at rect with the id; null for an unknown class.
QWidget* CreateControl(const QString& className, const QString& text, const QRect& rect, QWidget* parent,
                       int id);

// Registers the class named by the string-table text stringId; the name is read into *name
// the first time and kept there for unregistering. Answers the class number (0 when the
// text is missing).
unsigned RegisterTableClass(QString* name, unsigned stringId, WindowClassFactory factory);
void UnregisterTableClass(const QString& name);

// The factory of a control that takes no window text.
template <class T>
QWidget* MakeControl(QWidget* parent, const QString&, const QRect& rect, int id) {
  auto* w = new T(parent);
  SetControlId(w, id);
  w->setGeometry(rect);
  return w;
}
