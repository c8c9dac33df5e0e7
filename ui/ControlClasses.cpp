/*
 * Keeps a process-wide list of named control factories whose slot positions are the class numbers,
 * mirrors each registration into the dialog-template control registry, and stores each widget's id
 * as a Qt property. Unregistering only clears a slot's factory, so lookups skip it but the slot
 * stays in the list.
 */
#include "ui/ControlClasses.h"

#include "platform/StringTable.h"

#include <QVariant>
#include <vector>

namespace {

struct ControlClass {
  QString name;
  WindowClassFactory factory = nullptr;
};

// Slots stay in place when a class is unregistered, so a class keeps its number.
std::vector<ControlClass>& Classes() {
  static std::vector<ControlClass> classes;
  return classes;
}

ControlClass* Find(const QString& name) {
  for (auto& c : Classes())
    if (c.factory && c.name == name) return &c;
  return nullptr;
}

}  // namespace

void SetControlId(QWidget* widget, int id) {
  if (widget) widget->setProperty(kControlIdProperty, id);
}

int GetControlId(const QWidget* widget) {
  if (!widget) return 0;
  const QVariant v = widget->property(kControlIdProperty);
  // A missing property reads as 0, the same as a widget given id 0.
  return v.isValid() ? v.toInt() : 0;
}

unsigned RegisterWindowClass(const QString& name, WindowClassFactory factory) {
  if (name.isEmpty() || !factory) return 0;
  auto& classes = Classes();
  // Only active slots match, so a name registered again after unregistering gets a new slot and a
  // new number; cleared slots are never reused.
  for (std::size_t i = 0; i < classes.size(); ++i)
    if (classes[i].factory && classes[i].name == name) return static_cast<unsigned>(i + 1);
  classes.push_back({name, factory});
  // Dialog templates name custom controls by class too: make them through the same factory.
  RegisterControlClass(name, [factory](QWidget* parent, const DialogControl& control) {
    return factory(parent, QString::fromUtf8(control.text), control.rect, control.id);
  });
  // Numbers are 1-based slot positions: the first class gets 1.
  return static_cast<unsigned>(classes.size());
}

void UnregisterWindowClass(const QString& name) {
  if (ControlClass* c = Find(name)) c->factory = nullptr;
}

bool IsWindowClassRegistered(const QString& name) {
  return Find(name) != nullptr;
}

QWidget* CreateControl(const QString& className, const QString& text, const QRect& rect, QWidget* parent,
                       int id) {
  const ControlClass* c = Find(className);
  if (!c) return nullptr;
  return c->factory(parent, text, rect, id);
}

unsigned RegisterTableClass(QString* name, unsigned stringId, WindowClassFactory factory) {
  // The string-table text is read only while *name is empty, so later calls reuse the stored name.
  if (name->isEmpty()) *name = QString::fromStdString(plat::LoadString(stringId));
  return RegisterWindowClass(*name, factory);
}

void UnregisterTableClass(const QString& name) {
  if (!name.isEmpty()) UnregisterWindowClass(name);
}
