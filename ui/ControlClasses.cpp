#include "ui/ControlClasses.h"

#include "platform/StringTable.h"

#include <QVariant>
#include <vector>

namespace {

constexpr const char* kIdProperty = "controlId";

struct ControlClass {
  QString name;
  ControlFactory factory = nullptr;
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
  if (widget) widget->setProperty(kIdProperty, id);
}

int GetControlId(const QWidget* widget) {
  if (!widget) return 0;
  const QVariant v = widget->property(kIdProperty);
  return v.isValid() ? v.toInt() : 0;
}

QWidget* FindControl(const QWidget* parent, int id) {
  if (!parent) return nullptr;
  for (QWidget* w : parent->findChildren<QWidget*>())
    if (GetControlId(w) == id) return w;
  return nullptr;
}

unsigned RegisterControlClass(const QString& name, ControlFactory factory) {
  if (name.isEmpty() || !factory) return 0;
  auto& classes = Classes();
  for (std::size_t i = 0; i < classes.size(); ++i)
    if (classes[i].factory && classes[i].name == name) return static_cast<unsigned>(i + 1);
  classes.push_back({name, factory});
  return static_cast<unsigned>(classes.size());
}

void UnregisterControlClass(const QString& name) {
  if (ControlClass* c = Find(name)) c->factory = nullptr;
}

bool IsControlClassRegistered(const QString& name) {
  return Find(name) != nullptr;
}

QWidget* CreateControl(const QString& className, const QString& text, const QRect& rect, QWidget* parent,
                       int id) {
  const ControlClass* c = Find(className);
  if (!c) return nullptr;
  return c->factory(parent, text, rect, id);
}

unsigned RegisterTableClass(QString* name, unsigned stringId, ControlFactory factory) {
  if (name->isEmpty()) *name = QString::fromStdString(plat::LoadString(stringId));
  return RegisterControlClass(*name, factory);
}

void UnregisterTableClass(const QString& name) {
  if (!name.isEmpty()) UnregisterControlClass(name);
}
