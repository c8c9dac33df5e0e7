/*
 * Keeps two registries that live for the whole process: dialog templates by number, and factories
 * of custom control classes by name. Each is a function-local static, so it is built on first use,
 * even when a static DialogTemplateRegistration in another file registers before this file's
 * globals exist. CreateDialogControl turns one control row into a widget through MakeWidget. It
 * then tags the widget with its id in the "controlId" property and applies the row's geometry,
 * enabled state, focus and visibility. FindControl and ControlId read that tag back, and
 * ControlText and SetControlText read and write text according to the widget's kind.
 */
#include "ui/DialogTemplate.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QRadioButton>
#include <map>

#include "ui/SkinButton.h"

namespace {

// A second registration with the same number overwrites the first.
std::map<unsigned, DialogTemplate>& Templates() {
  static std::map<unsigned, DialogTemplate> templates;
  return templates;
}

// Keys compare as QString, so the class name must match its registration exactly, letter case
// included.
std::map<QString, ControlFactory>& ControlClasses() {
  static std::map<QString, ControlFactory> classes;
  return classes;
}

// When both bits are set, centring wins over right alignment; neither bit gives left. Text is
// always centred vertically.
Qt::Alignment TextAlignment(unsigned flags) {
  if (flags & kCtlCentre) return Qt::AlignHCenter | Qt::AlignVCenter;
  if (flags & kCtlRight) return Qt::AlignRight | Qt::AlignVCenter;
  return Qt::AlignLeft | Qt::AlignVCenter;
}

// A null text counts as empty. Each kind picks its own widget class, and the flags are read only
// where that class uses them.
QWidget* MakeWidget(QWidget* parent, const DialogControl& c) {
  const QString text = QString::fromUtf8(c.text ? c.text : "");
  switch (c.kind) {
    case ControlKind::SkinButton: {
      auto* button = new CSkinButton(text, parent);
      button->setDefault((c.flags & kCtlDefault) != 0);
      return button;
    }
    case ControlKind::Label: {
      auto* label = new QLabel(text, parent);
      label->setAlignment(TextAlignment(c.flags));
      // Plain text keeps a caption containing '<' from being read as rich text.
      label->setTextFormat(Qt::PlainText);
      return label;
    }
    case ControlKind::Edit: {
      // The alignment bits apply only to the one-line field below, not to the several-line one.
      if (c.flags & kCtlMultiLine) {
        auto* lines = new QPlainTextEdit(parent);
        lines->setReadOnly((c.flags & kCtlReadOnly) != 0);
        // Tab moves on as in every other field; Enter breaks the line of an editable field.
        lines->setTabChangesFocus(true);
        lines->setPlainText(text);
        return lines;
      }
      auto* edit = new QLineEdit(text, parent);
      edit->setAlignment(TextAlignment(c.flags));
      edit->setReadOnly((c.flags & kCtlReadOnly) != 0);
      return edit;
    }
    case ControlKind::CheckBox:
      return new QCheckBox(text, parent);
    case ControlKind::RadioButton:
      return new QRadioButton(text, parent);
    case ControlKind::GroupBox:
      return new QGroupBox(text, parent);
    case ControlKind::ComboBox:
      // Combo and list boxes start empty; the row's text is not used for them.
      return new QComboBox(parent);
    case ControlKind::ListBox:
      return new QListWidget(parent);
    case ControlKind::Frame: {
      auto* frame = new QFrame(parent);
      frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      return frame;
    }
    case ControlKind::Custom: {
      auto found =
          c.className ? ControlClasses().find(QString::fromLatin1(c.className)) : ControlClasses().end();
      // A registered factory's widget is returned unchanged. CreateDialogControl then sets its id,
      // geometry and state, so the factory must not return null.
      if (found != ControlClasses().end()) return found->second(parent, c);
      // An unknown class still takes its place and its id.
      auto* placeholder = new QWidget(parent);
      placeholder->setObjectName(QString::fromLatin1(c.className ? c.className : ""));
      return placeholder;
    }
  }
  // Reached only for a kind value outside the enumerators; it gives a blank widget, so the caller
  // never gets null.
  return new QWidget(parent);
}

}  // namespace

void RegisterDialogTemplate(DialogTemplate dialogTemplate) {
  // The id is read before the move, because dialogTemplate is no longer used after it has been
  // moved into the map.
  unsigned id = dialogTemplate.id;
  Templates()[id] = std::move(dialogTemplate);
}

const DialogTemplate* FindDialogTemplate(unsigned id) {
  auto found = Templates().find(id);
  // The pointer refers into the map. A later registration with the same number replaces the
  // template it shows.
  return found == Templates().end() ? nullptr : &found->second;
}

void RegisterControlClass(const QString& className, ControlFactory factory) {
  ControlClasses()[className] = std::move(factory);
}

QWidget* CreateDialogControl(QWidget* parent, const DialogControl& control) {
  QWidget* widget = MakeWidget(parent, control);
  widget->setProperty(kControlIdProperty, control.id);
  widget->setGeometry(control.rect);
  widget->setEnabled((control.flags & kCtlDisabled) == 0);
  // Without a tab stop, a click still focuses the control but Tab skips it.
  if (control.flags & kCtlNoTabStop) widget->setFocusPolicy(Qt::ClickFocus);
  // Static texts, group boxes and frames never take focus, whatever the tab-stop bit says.
  if (control.kind == ControlKind::Label || control.kind == ControlKind::GroupBox ||
      control.kind == ControlKind::Frame) {
    widget->setFocusPolicy(Qt::NoFocus);
  }
  widget->setVisible((control.flags & kCtlHidden) == 0);
  return widget;
}

// findChildren searches every level below root, and the first match in its order wins when ids
// repeat. Widgets without the property count as kNoControlId, so asking for -1 finds the first
// untagged widget.
QWidget* FindControl(const QWidget* root, int id) {
  if (!root) return nullptr;
  const auto children = root->findChildren<QWidget*>();
  for (QWidget* child : children) {
    if (ControlId(child) == id) return child;
  }
  return nullptr;
}

int ControlId(const QWidget* control) {
  if (!control) return kNoControlId;
  QVariant id = control->property(kControlIdProperty);
  return id.isValid() ? id.toInt() : kNoControlId;
}

// The tests run from the most specific class: QAbstractButton also covers skin buttons, check
// boxes and radio buttons. Any other widget answers its window title, and null answers an empty
// string.
QString ControlText(const QWidget* control) {
  if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
  if (auto* lines = qobject_cast<const QPlainTextEdit*>(control)) {
    // The raw text keeps no-break spaces (the plain text turns them into spaces).
    QString text = lines->document()->toRawText();
    // Both Qt separators turn into "\r\n", the line break of kCtlMultiLine fields. For example,
    // "a\nb" set by SetControlText reads back as "a\r\nb".
    for (const QChar separator : {QChar(QChar::ParagraphSeparator), QChar(QChar::LineSeparator)})
      text.replace(separator, QLatin1String("\r\n"));
    return text;
  }
  if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (auto* combo = qobject_cast<const QComboBox*>(control)) return combo->currentText();
  if (auto* group = qobject_cast<const QGroupBox*>(control)) return group->title();
  return control ? control->windowTitle() : QString();
}

void SetControlText(QWidget* control, const QString& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(text);
  } else if (auto* lines = qobject_cast<QPlainTextEdit*>(control)) {
    // "\r\n" and a lone "\r" or "\n" each break the line once.
    QString plain = text;
    // "\r\n" is replaced first so that it becomes one break rather than two. For example,
    // "a\r\nb\rc" becomes "a\nb\nc".
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lines->setPlainText(plain);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(text);
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(text);
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    // An editable combo box takes the text into its edit line. A fixed one selects the item with
    // that text and stays as it is when no item matches.
    if (combo->isEditable())
      combo->setEditText(text);
    else
      combo->setCurrentText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
    group->setTitle(text);
  } else if (control) {
    control->setWindowTitle(text);
  }
}
