#pragma once
// Dialog templates: the controls of a dialog as data, looked up by the template's number,
// and the factory that turns a control row into a widget. Every control keeps its numeric
// id in the property "controlId", so that dialogs and tests find it by number. Custom
// window classes ("SliderBarControl", "MiniWave", ...) are added to the factory by their
// owners with RegisterControlClass.

#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <vector>

class QWidget;

enum class ControlKind {
  SkinButton,  // owner-drawn button; its caption carries the skin (CSkinButton)
  Label,       // static text
  Edit,        // one-line edit field
  CheckBox,
  RadioButton,
  GroupBox,
  ComboBox,
  ListBox,
  Frame,   // a sunken rectangle (bars, placeholders)
  Custom,  // a window class registered with RegisterControlClass
};

// Style bits of a control row.
inline constexpr unsigned kCtlDefault = 1u << 0;  // the default button (Enter)
inline constexpr unsigned kCtlDisabled = 1u << 1;
inline constexpr unsigned kCtlHidden = 1u << 2;
inline constexpr unsigned kCtlCentre = 1u << 3;  // text centred
inline constexpr unsigned kCtlRight = 1u << 4;   // text right-aligned
inline constexpr unsigned kCtlReadOnly = 1u << 5;
inline constexpr unsigned kCtlNoTabStop = 1u << 6;
// An edit field of several lines that wraps its text; its text's line breaks are "\r\n".
inline constexpr unsigned kCtlMultiLine = 1u << 7;

inline constexpr int kNoControlId = -1;  // static texts without an id
inline constexpr char kControlIdProperty[] = "controlId";

struct DialogControl {
  ControlKind kind = ControlKind::Label;
  int id = kNoControlId;
  const char* text = "";  // UTF-8 caption or window text
  QRect rect;             // [pixels] in the dialog's client area
  unsigned flags = 0;
  const char* className = nullptr;  // Custom only
};

struct DialogTemplate {
  unsigned id = 0;
  const char* caption = "";  // UTF-8
  QSize size;                // [pixels] client area
  std::vector<DialogControl> controls;
  bool visible = false;  // a modeless dialog shows itself when created
};

// Adds or replaces a template. A dialog's source file registers its templates with a
// static DialogTemplateRegistration.
void RegisterDialogTemplate(DialogTemplate dialogTemplate);
const DialogTemplate* FindDialogTemplate(unsigned id);

struct DialogTemplateRegistration {
  explicit DialogTemplateRegistration(DialogTemplate dialogTemplate) {
    RegisterDialogTemplate(std::move(dialogTemplate));
  }
};

using ControlFactory = std::function<QWidget*(QWidget* parent, const DialogControl& control)>;
void RegisterControlClass(const QString& className, ControlFactory factory);

// Creates the control as a child of parent, placed, styled and carrying its id.
QWidget* CreateDialogControl(QWidget* parent, const DialogControl& control);

// The control with that id among root's descendants, or null.
QWidget* FindControl(const QWidget* root, int id);
// The id a control carries, or kNoControlId.
int ControlId(const QWidget* control);

// The text of a control as its kind shows it (edit text, caption, label, title).
QString ControlText(const QWidget* control);
void SetControlText(QWidget* control, const QString& text);
