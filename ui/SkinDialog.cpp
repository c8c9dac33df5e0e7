/*
 * Builds dialogs from numbered templates. Control clicks, Enter without a default button, and Esc
 * or the close box all go through Command, which emits commandIssued and then calls the virtual
 * OnCommand; the base OnCommand ends the dialog for ids 1, 2, 6 and 7. Owner-drawn buttons come
 * back to DrawButton, which picks the normal or alternate picture map by id. A drag shows a rubber
 * band that follows the mouse, with an application-wide filter so that Esc can drop it; EndDrag is
 * the only place a drag ends. Activation updates the program's help-context globals.
 */
#include "ui/SkinDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRubberBand>
#include <QScreen>
#include <algorithm>

#include "ui/Cp1252.h"
#include "ui/FieldText.h"

// Written only by SetHelpContext and OnActivate in this file.
int g_helpContextKind = 0;
int g_helpContextId = 0;

namespace {

bool Contains(const std::vector<std::uint16_t>& ids, unsigned id) {
  // Ids are compared as 16 bits, so 65537 matches a stored 1.
  return std::find(ids.begin(), ids.end(), static_cast<std::uint16_t>(id)) != ids.end();
}

bool IsEscape(const QEvent* event) {
  // ShortcutOverride counts as well, so Esc during a drag cannot trigger a shortcut.
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
  return static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape;
}

}  // namespace

QPoint CenteredPosition(const QRect& parentFrame, const QSize& size, const QRect& screen) {
  auto place = [](int parentStart, int parentLength, int length, int screenStart, int screenLength) {
    // Example: a parent at 100 that is 400 wide and a window 200 wide give 100 + 200 - 100 = 200.
    // A parent at 900 that is 200 wide, a window 300 wide and a screen of 0..1024 give 850, which
    // would end at 1150, so the window moves to 724.
    int at = parentStart + parentLength / 2 - length / 2;
    if (at < screenStart) return screenStart;
    if (at + length > screenStart + screenLength) return screenStart + screenLength - length;
    return at;
  };
  return {place(parentFrame.left(), parentFrame.width(), size.width(), screen.left(), screen.width()),
          place(parentFrame.top(), parentFrame.height(), size.height(), screen.top(), screen.height())};
}

void CenterWindowOnParent(QWidget* window) {
  if (!window) return;
  QWidget* parent = window->parentWidget();
  if (!window->isWindow()) {
    // A child dialog: centred in its parent's client area and kept inside it.
    if (parent) window->move(CenteredPosition(parent->rect(), window->size(), parent->rect()));
    return;
  }
  QWidget* owner = parent ? parent->window() : nullptr;
  // A window without a parent uses the primary screen; since parentFrame then becomes the screen,
  // the window is centred on it.
  QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect screenRect = screen->geometry();
  QRect parentFrame = owner ? owner->frameGeometry() : screenRect;
  // Uses the frame size, so the title bar counts in the centring.
  window->move(CenteredPosition(parentFrame, window->frameGeometry().size(), screenRect));
}

CSkinDialog::CSkinDialog(unsigned templateId, QWidget* parent, bool centre, int, const QPoint* position)
    : QDialog(parent), bitmaps_(this), altBitmaps_(this), centre_(centre) {
  if (position) position_ = *position;
  // An unknown template leaves the dialog without controls.
  if (const DialogTemplate* t = FindDialogTemplate(templateId)) BuildTemplate(*t);
}

CSkinDialog::CSkinDialog() : QDialog(nullptr), bitmaps_(this), altBitmaps_(this) {}

CSkinDialog::~CSkinDialog() {
  // When not confined, a drag outline is a top-level widget; EndDrag deletes it and removes the
  // application filter.
  if (dragging_) EndDrag(false);
}

void CSkinDialog::BuildTemplate(const DialogTemplate& dialogTemplate) {
  setWindowTitle(QString::fromUtf8(dialogTemplate.caption));
  if (dialogTemplate.size.isValid()) setFixedSize(dialogTemplate.size);
  // A static text with a mnemonic ("&Name:") hands the focus to the control after it.
  QLabel* mnemonicLabel = nullptr;
  for (const DialogControl& control : dialogTemplate.controls) {
    QWidget* widget = CreateDialogControl(this, control);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      // A label without '&' clears any pending label. A null widget keeps the pending label for
      // the next control.
      mnemonicLabel = label->text().contains(QLatin1Char('&')) ? label : nullptr;
    } else if (mnemonicLabel && widget) {
      mnemonicLabel->setBuddy(widget);
      mnemonicLabel = nullptr;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      const unsigned id = static_cast<unsigned>(control.id);
      // Every button click goes through Command with the template id of its control.
      connect(button, &QAbstractButton::clicked, this, [this, id] { Command(id); });
    }
  }
  built_ = true;
}

bool CSkinDialog::CreateModeless(unsigned templateId, QWidget* parent, bool centre, bool draggable,
                                 const QPoint* position) {
  const DialogTemplate* t = FindDialogTemplate(templateId);
  if (!t) return false;
  // Adding Qt::Dialog keeps it a window of its own over parent rather than a child widget.
  setParent(parent, windowFlags() | Qt::Dialog);
  centre_ = centre;
  draggable_ = draggable;
  position_.reset();
  if (position) position_ = *position;
  // Controls are built only once, so a second CreateModeless only places the dialog again.
  if (!built_) BuildTemplate(*t);
  OnInitDialog();
  if (t->visible) show();
  return true;
}

int CSkinDialog::DoModal() {
  // Placement runs before exec, so the dialog appears where it belongs.
  OnInitDialog();
  return exec();
}

bool CSkinDialog::OnInitDialog() {
  // Centring takes precedence over a given position.
  if (centre_) {
    CenterWindowOnParent(this);
  } else if (position_) {
    move(*position_);
  }
  return true;
}

void CSkinDialog::DrawButton(unsigned id, SkinButtonItem& item) {
  const QString caption = ControlText(GetDlgItem(id)).left(kCaptionLimit);
  const SkinCaption parsed = ParseSkinCaption(caption);
  // A button once seen as picture-only stays in pictureOnly_, even if its caption changes later.
  if (!parsed.textButton && parsed.pictureOnly && !Contains(pictureOnly_, id)) {
    pictureOnly_.push_back(static_cast<std::uint16_t>(id));
  }
  const int skin = Contains(pictureOnly_, id) ? kSkinNone : parsed.skin;
  if (parsed.textButton) {
    DrawSkinButton(item, nullptr, false, skin, &parsed.text, showFocus_);
    return;
  }
  // The alternate map is used only for ids listed through SetButtonAlternate.
  const QPixmap picture = IsButtonAlternate(id) ? altBitmaps_.GetBitmap(id) : bitmaps_.GetBitmap(id);
  DrawSkinButton(item, &picture, false, skin, nullptr, showFocus_);
}

void CSkinDialog::OnYes() {
  EndDialog(IDYES);
}
void CSkinDialog::OnNo() {
  EndDialog(IDNO);
}
void CSkinDialog::OnOK() {
  EndDialog(IDOK);
}
void CSkinDialog::OnCancel() {
  EndDialog(IDCANCEL);
}

void CSkinDialog::OnCommand(unsigned id) {
  switch (id) {
    case IDOK:
      OnOK();
      break;
    case IDCANCEL:
      OnCancel();
      break;
    case IDYES:
      OnYes();
      break;
    case IDNO:
      OnNo();
      break;
    // Any other id is left to derived dialogs.
    default:
      break;
  }
}

void CSkinDialog::Command(unsigned id) {
  // The signal goes out before the handler, so listeners also see commands that end the dialog.
  emit commandIssued(id);
  OnCommand(id);
}

void CSkinDialog::reject() {
  // Esc and the close box go through Command, so overrides of OnCommand and OnCancel see them.
  Command(IDCANCEL);
}

void CSkinDialog::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Keypad Enter also counts; Enter with Shift or another modifier goes to QDialog.
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    // Enter presses the default button; without one it is the IDOK command.
    const auto buttons = findChildren<QPushButton*>();
    bool hasDefault = std::any_of(buttons.begin(), buttons.end(), [](QPushButton* b) {
      return b->isDefault() && b->isVisible() && b->isEnabled();
    });
    if (!hasDefault) {
      Command(IDOK);
      return;
    }
  }
  // When a visible, enabled default button exists, QDialog presses it.
  QDialog::keyPressEvent(event);
}

int CSkinDialog::SetButtonAlternate(unsigned id, bool on) {
  const auto key = static_cast<std::uint16_t>(id);
  auto found = std::find(alternates_.begin(), alternates_.end(), key);
  // Adding an id already listed, or removing one that is absent, answers 0.
  if (on && found == alternates_.end()) {
    alternates_.push_back(key);
    return 1;
  }
  if (!on && found != alternates_.end()) {
    alternates_.erase(found);
    return 1;
  }
  return 0;
}

bool CSkinDialog::IsButtonAlternate(unsigned id) const {
  return Contains(alternates_, id);
}

void CSkinDialog::SetHelpContext(unsigned helpId) {
  // The globals change at once, without waiting for an activation.
  g_helpContextKind = 1;
  g_helpContextId = static_cast<int>(helpId);
  helpId_ = helpId;
}

void CSkinDialog::OnActivate(bool active) {
  // Dialogs without a help id leave the program's context alone. Deactivation sets only the kind
  // to 0 and keeps the id.
  if (helpId_ == 0) return;
  if (active) {
    g_helpContextKind = 1;
    g_helpContextId = static_cast<int>(helpId_);
  } else {
    g_helpContextKind = 0;
  }
}

bool CSkinDialog::event(QEvent* event) {
  // Handled before QDialog::event, so the help context is set before the dialog's own reaction.
  if (event->type() == QEvent::WindowActivate) OnActivate(true);
  if (event->type() == QEvent::WindowDeactivate) OnActivate(false);
  return QDialog::event(event);
}

std::string CSkinDialog::GetItemText(unsigned id) const {
  // Controls hold Unicode text; the programs' strings are converted to and from CP1252.
  return ToCp1252(ControlText(GetDlgItem(id)));
}

void CSkinDialog::SetItemText(unsigned id, const std::string& text) {
  SetControlText(GetDlgItem(id), FromCp1252(text));
}

void CSkinDialog::SetItemInt(unsigned id, int value) {
  SetItemText(id, FormatItemInt(value));
}

long CSkinDialog::GetItemInt(unsigned id, bool* invalid) const {
  // invalid is handed on unchanged to ParseItemInt.
  return ParseItemInt(GetItemText(id), invalid);
}

void CSkinDialog::SetItemFloat(unsigned id, float value) {
  SetItemText(id, FormatItemFloat(value));
}

float CSkinDialog::GetItemFloat(unsigned id) const {
  return ParseItemFloat(GetItemText(id));
}

// Dragging: a left press on the body shows an outline that follows the mouse; the release
// moves the dialog there and Esc drops the drag. Everything else keeps flowing through the
// application's event loop meanwhile.
void CSkinDialog::mousePressEvent(QMouseEvent* event) {
  // A dialog that is not draggable, a button other than the left one, or a press during a drag
  // leaves the press to QDialog.
  if (!draggable_ || event->button() != Qt::LeftButton || dragging_) {
    QDialog::mousePressEvent(event);
    return;
  }
  dragging_ = true;
  dragPoint_ = event->globalPosition().toPoint();
  QWidget* area = confine_ ? parentWidget() : nullptr;
  // When confined, the outline is a child of the parent and uses its client coordinates. Otherwise
  // it is a top-level band at the frame, in screen coordinates.
  dragRect_ = area ? geometry() : frameGeometry();
  outline_ = new QRubberBand(QRubberBand::Rectangle, area);
  outline_->setGeometry(dragRect_);
  outline_->show();
  // Installed application-wide, so Esc is seen whichever widget has the focus.
  qApp->installEventFilter(this);
  event->accept();
}

void CSkinDialog::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) {
    event->accept();  // the body swallows mouse moves
    return;
  }
  QPoint now = event->globalPosition().toPoint();
  if (confine_ && parentWidget()) {
    // The mouse counts only inside the parent's client area.
    QRect client(parentWidget()->mapToGlobal(QPoint(0, 0)), parentWidget()->size());
    // Clamping means the mouse stops moving the outline once it leaves the client area.
    now.setX(std::clamp(now.x(), client.left(), client.right()));
    now.setY(std::clamp(now.y(), client.top(), client.bottom()));
  }
  // Only the movement delta counts, so both coordinate systems work: going from (500, 300) to
  // (520, 290) moves the outline 20 right and 10 up.
  dragRect_.translate(now - dragPoint_);
  dragPoint_ = now;
  if (outline_) outline_->setGeometry(dragRect_);
  event->accept();
}

void CSkinDialog::mouseReleaseEvent(QMouseEvent* event) {
  // Only a left release ends the drag; other releases are swallowed.
  if (dragging_ && event->button() == Qt::LeftButton) EndDrag(true);
  event->accept();
}

bool CSkinDialog::eventFilter(QObject* watched, QEvent* event) {
  if (dragging_ && IsEscape(event)) {
    event->accept();
    // The ShortcutOverride is only swallowed; the KeyPress drops the drag without moving the
    // dialog.
    if (event->type() == QEvent::KeyPress) EndDrag(false);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void CSkinDialog::EndDrag(bool moveThere) {
  dragging_ = false;
  qApp->removeEventFilter(this);
  // outline_ is a QPointer and is null if the band went away with its parent; deleting null does
  // nothing.
  delete outline_;
  // move places the frame for a window and the geometry for a child, matching how dragRect_ was
  // taken.
  if (moveThere) move(dragRect_.topLeft());
}
