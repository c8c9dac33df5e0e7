/*
 * Draws the toolbar pictures once per process into the bitmap registry, then places buttons,
 * labels, disabled fields and spins at fixed pixel positions. Each control carries its control id
 * and is filtered by the toolbar itself. A button's state lives in three dynamic properties,
 * "bitmap", "alternate" and "clickable", from which UpdatePicture derives its icon, so every
 * setter ends by calling it. UpdateFromWindow stores a copy of the active window's view. The spin
 * and field handlers compute requested values from that copy and emit them, leaving the shown
 * numbers to the frame's next UpdateFromWindow.
 */
#include "ui/MainToolBar.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include "ui/DialogTemplate.h"
#include "ui/Resources.h"
#include "ui/SharedFonts.h"
#include "ui/SpinControl.h"

namespace {

// Buttons and fields span rows 2 to 22, 21 pixels high; the toolbar is kBottom + 2 = 25 pixels
// tall.
constexpr int kTop = 2;       // [pixels] top of buttons and fields
constexpr int kBottom = 23;   // [pixels]
constexpr int kPicture = 16;  // [pixels] side of a toolbar picture
const QColor kInk(0, 0, 0);
const QColor kFace(192, 192, 192);

// A 16 x 16 picture on the button face, drawn with antialiasing by paint.
template <typename Paint>
QImage Picture(Paint paint) {
  // A new QImage's pixels are undefined; filling with kFace gives an opaque background in the
  // button's face colour for the antialiased strokes.
  QImage image(kPicture, kPicture, QImage::Format_ARGB32);
  image.fill(kFace);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  paint(p);
  return image;
}

QImage Letter(const QString& text, QColor colour) {
  return Picture([&](QPainter& p) {
    QFont font = p.font();
    font.setPixelSize(13);
    font.setBold(true);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRect(0, 0, kPicture, kPicture), Qt::AlignCenter, text);
  });
}

// Two arrows chasing each other; the alternate (off) picture crosses them out.
QImage Synchro(bool off) {
  return Picture([off](QPainter& p) {
    p.setPen(QPen(kInk, 1.6));
    p.drawLine(3, 5, 13, 5);
    p.drawLine(13, 5, 10, 2);
    p.drawLine(13, 11, 3, 11);
    p.drawLine(3, 11, 6, 14);
    if (off) {
      p.setPen(QPen(QColor(200, 0, 0), 2));
      p.drawLine(2, 14, 14, 2);
    }
  });
}

// A loudspeaker pointing left or right; the alternate (chosen) picture fills it in colour.
QImage Channel(bool right, bool chosen) {
  return Picture([right, chosen](QPainter& p) {
    // The transform maps x to 16 - x, mirroring the picture about its vertical centre: the point
    // (3, 6) lands on (13, 6), so the speaker points the other way.
    if (right) p.setTransform(QTransform(-1, 0, 0, 1, kPicture, 0));
    p.setPen(QPen(kInk, 1));
    p.setBrush(chosen ? QColor(0, 128, 0) : kFace);
    p.drawPolygon(QPolygonF({{3, 6}, {6, 6}, {10, 2}, {10, 14}, {6, 10}, {3, 10}}));
    // Angles count in sixteenths of a degree: the arc runs from -60 to +60 degrees, a sound wave
    // in front of the cone.
    p.drawArc(QRectF(7, 4, 7, 8), -60 * 16, 120 * 16);
  });
}

// Registers pictures under the names that the button table and UpdatePicture look up, alternates
// with a trailing "A". The flag makes later toolbars reuse the first registration.
void RegisterToolBarArtwork() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterBitmap("BMP_OPENFILE", [] {
    return Picture([](QPainter& p) {
      p.setPen(kInk);
      p.setBrush(QColor(255, 215, 80));
      p.drawPolygon(QPolygonF({{1.5, 4.5}, {6, 4.5}, {7.5, 6}, {13.5, 6}, {13.5, 13.5}, {1.5, 13.5}}));
      p.drawPolygon(QPolygonF({{1.5, 13.5}, {4, 8.5}, {15.5, 8.5}, {13.5, 13.5}}));
    });
  });
  RegisterBitmap("BMP_BTNSYNCHRO", [] { return Synchro(false); });
  RegisterBitmap("BMP_BTNSYNCHROA", [] { return Synchro(true); });
  RegisterBitmap("BMP_RECORD", [] {
    return Picture([](QPainter& p) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(220, 0, 0));
      p.drawEllipse(QRectF(3, 3, 10, 10));
    });
  });
  RegisterBitmap("BMP_BTNLEFT1", [] { return Channel(false, false); });
  RegisterBitmap("BMP_BTNLEFT1A", [] { return Channel(false, true); });
  RegisterBitmap("BMP_BTNRIGHT1", [] { return Channel(true, false); });
  RegisterBitmap("BMP_BTNRIGHT1A", [] { return Channel(true, true); });
  RegisterBitmap("BMP_LED", [] {
    return Picture([](QPainter& p) {
      p.setPen(kInk);
      p.setBrush(QColor(0, 96, 0));
      p.drawEllipse(QRectF(4.5, 4.5, 7, 7));
    });
  });
  RegisterBitmap("BMP_SPECTRUM2", [] {
    return Picture([](QPainter& p) {
      const int heights[] = {9, 12, 7, 10, 5, 3};
      // Six bars one pixel wide, two pixels apart, stand on the baseline at row 14: bar 0 has
      // height 9 and covers rows 5 to 13.
      for (int i = 0; i < 6; ++i) p.fillRect(2 + 2 * i, 14 - heights[i], 1, heights[i], QColor(0, 0, 160));
      p.fillRect(1, 14, 14, 1, kInk);
    });
  });
  RegisterBitmap("BMP_SPECTRUM3DD", [] {
    return Picture([](QPainter& p) {
      p.setPen(QPen(QColor(0, 0, 160), 1));
      for (int k = 0; k < 4; ++k) {
        // Each of the four curves moves 2 right and 3 up from the last: k = 3 starts at (7, 4).
        const double y = 13 - 3 * k;
        const double x = 1 + 2 * k;
        p.drawPolyline(QPolygonF({{x, y}, {x + 3, y - 4}, {x + 5, y - 1}, {x + 8, y - 3}, {x + 10, y}}));
      }
    });
  });
  RegisterBitmap("BMP_BTNT", [] { return Letter(QStringLiteral("T"), kInk); });
  RegisterBitmap("BMP_BTNTREE", [] {
    return Picture([](QPainter& p) {
      p.setPen(kInk);
      p.drawLine(QPointF(8, 3), QPointF(8, 8));
      p.drawLine(QPointF(3, 8), QPointF(13, 8));
      p.drawLine(QPointF(3, 8), QPointF(3, 12));
      p.drawLine(QPointF(13, 8), QPointF(13, 12));
      p.setBrush(QColor(0, 128, 0));
      p.drawRect(QRectF(6, 1, 4, 3));
      p.drawRect(QRectF(1, 11, 4, 3));
      p.drawRect(QRectF(11, 11, 4, 3));
    });
  });
  RegisterBitmap("BMP_BTNHELP", [] { return Letter(QStringLiteral("?"), QColor(0, 0, 160)); });
}

}  // namespace

const std::vector<CMainToolBar::ButtonSpec>& CMainToolBar::Buttons() {
  // Built on first call. The left and right edges fix each button's place; gaps such as 50 to 57
  // separate groups. Command 0 marks buttons that emit buttonClicked instead of commandClicked.
  static const std::vector<ButtonSpec> buttons = {
      {kOpenFile, "BMP_OPENFILE", 5, 28, 102},
      {kSynchro, "BMP_BTNSYNCHRO", 28, 50, 0},
      {kPlay, "BMP_PLAY", 57, 80, 209},
      {kRecord, "BMP_RECORD", 80, 103, 1004},
      {kLeftChannel, "BMP_BTNLEFT1", 113, 136, 0},
      {kRightChannel, "BMP_BTNRIGHT1", 136, 159, 0},
      {kLed, "BMP_LED", 169, 192, 0},
      {kSpectrum, "BMP_SPECTRUM2", 470, 493, 40042},
      {kSpectralView, "BMP_SPECTRUM3DD", 493, 516, 40070},
      {kPlaylist, "BMP_BTNT", 525, 547, 40039},
      {kSoundTree, "BMP_BTNTREE", 547, 570, 40011},
      {kInfo, "BMP_INFO", 577, 600, 130},
      {kHelp, "BMP_BTNHELP", 600, 623, 901},
  };
  return buttons;
}

// A linear search of the table; an id not in it gives 0, like a button without a command.
unsigned CMainToolBar::CommandOf(int buttonId) {
  for (const ButtonSpec& spec : Buttons())
    if (spec.id == buttonId) return spec.command;
  return 0;
}

CMainToolBar::CMainToolBar(QWidget* parent) : QWidget(parent) {
  RegisterToolBarArtwork();
  // Two pixels below the controls, whose bottom edge is kBottom.
  setFixedHeight(kBottom + 2);
  setMinimumWidth(630);
  for (const ButtonSpec& spec : Buttons()) {
    auto* button = new QToolButton(this);
    button->setProperty(kControlIdProperty, spec.id);
    button->setProperty("bitmap", QString::fromLatin1(spec.bitmap));
    // The LED starts unclickable, and SetButtonClickable keeps it so.
    button->setProperty("clickable", spec.id != kLed);
    button->setProperty("alternate", false);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(false);
    button->setIconSize(QSize(kPicture, kPicture));
    button->setGeometry(spec.left, kTop, spec.right - spec.left, kBottom - kTop);
    // Filtered so that eventFilter can report hovering and swallow presses on unclickable buttons.
    button->installEventFilter(this);
    UpdatePicture(button);
    const int id = spec.id;
    connect(button, &QToolButton::clicked, this, [this, id] {
      // Checked again at click time, so a button made unclickable after its press went through
      // emits nothing.
      if (!IsButtonClickable(id)) return;
      if (unsigned command = CommandOf(id))
        emit commandClicked(command);
      else
        emit buttonClicked(id);
    });
  }
  auto addLabel = [this](int id, const QString& text, int left, int right) {
    auto* label = new QLabel(text, this);
    label->setProperty(kControlIdProperty, id);
    label->setFont(GetDialogBoldFont());
    // Labels span rows 5 to 22, three pixels below the buttons' top edge.
    label->setGeometry(left, 5, right - left, 22 - 5);
    label->installEventFilter(this);
  };
  auto addField = [this](int id, int left, int right) {
    auto* field = new QLineEdit(this);
    field->setProperty(kControlIdProperty, id);
    field->setFont(GetDialogBoldFont());
    field->setGeometry(left, kTop, right - left, kBottom - kTop);
    field->setEnabled(false);  // enabled once a sound window is active
    field->installEventFilter(this);
  };
  auto addSpin = [this](int id, int left, int right) {
    auto* spin = new CSpinControl(this);
    spin->Create(WS_VISIBLE | 0x000D, QRect(left, kTop, right - left, kBottom - kTop), this, id);
    spin->setEnabled(false);
    spin->installEventFilter(this);
    connect(spin, &CSpinControl::vscroll, this, [this, id, spin](int code) {
      OnSpin(id, code);
      spin->Acknowledge(1, 0);
    });
  };
  addLabel(kResolutionLabel, QStringLiteral("Resolution:"), 203, 267);
  addField(kResolutionField, 269, 315);
  addSpin(kResolutionSpin, 316, 334);
  addLabel(kMultiplierLabel, QStringLiteral("Multiplier:"), 348, 406);
  addField(kMultiplierField, 407, 435);
  addSpin(kMultiplierSpin, 437, 455);
  // Connected after all controls exist, because Field finds them by id among the toolbar's
  // children.
  for (int id : {kResolutionField, kMultiplierField}) {
    connect(Field(id), &QLineEdit::editingFinished, this, [this, id] { OnFieldEntered(id); });
  }
}

QLineEdit* CMainToolBar::Field(int id) const {
  return qobject_cast<QLineEdit*>(FindControl(this, id));
}

QString CMainToolBar::FieldText(int id) const {
  const QLineEdit* field = Field(id);
  return field ? field->text() : QString();
}

void CMainToolBar::UpdateFromWindow(const WindowView& view, bool syncOn) {
  view_ = view;
  const auto enable = [this](std::initializer_list<int> ids, bool on) {
    for (int id : ids)
      if (QWidget* control = FindControl(this, id)) control->setEnabled(on);
  };
  // With no active window the field is emptied rather than keeping the previous window's number.
  Field(kResolutionField)->setText(view.present ? QString::number(view.resolution) : QString());
  // Example: present, wave false, multiplierFollows true shows the followed window's multiplier
  // and enables its field and spin.
  const bool multiplier = view.present && (view.wave || view.multiplierFollows);
  Field(kMultiplierField)->setText(multiplier ? QString::number(view.multiplier) : QString());
  enable({kResolutionField, kResolutionSpin}, view.present);
  enable({kMultiplierField, kMultiplierSpin}, multiplier);
  // The button of the channel that is switched off shows its alternate picture.
  const bool channels = view.present && view.stereo;
  SetButtonAlternate(kLeftChannel, channels && view.shownChannel == 1);
  SetButtonAlternate(kRightChannel, channels && view.shownChannel == 2);
  SetButtonClickable(kLeftChannel, channels);
  SetButtonClickable(kRightChannel, channels);
  SetButtonClickable(kLed, false);
  // While held (holdCount_ > 0) the synchronisation picture keeps what it shows across window
  // changes; the other controls still update.
  if (holdCount_ == 0) SetButtonAlternate(kSynchro, !syncOn);
}

// A counter, so nested holds need as many releases; an extra release at 0 is ignored.
void CMainToolBar::HoldSynchroButton(bool hold) {
  if (hold) {
    ++holdCount_;
  } else if (holdCount_ > 0) {
    --holdCount_;
  }
}

void CMainToolBar::OnSpin(int spinId, int code) {
  // Steps from the view stored by the last UpdateFromWindow, not from the field's text.
  if (!view_.present) return;
  const bool resolution = spinId == kResolutionSpin;
  if (!resolution && !view_.wave && !view_.multiplierFollows) return;
  const int value = resolution ? view_.resolution : view_.multiplier;
  // Example: resolution 8 asks for 16 on SB_LINEUP and 4 on SB_LINEDOWN; any other code asks for 8
  // again.
  const int next = code == SB_LINEUP ? value * 2 : code == SB_LINEDOWN ? value / 2 : value;
  if (resolution) {
    emit resolutionRequested(next);
  } else {
    emit multiplierRequested(next);
  }
}

void CMainToolBar::OnFieldEntered(int fieldId) {
  QLineEdit* field = Field(fieldId);
  // A disabled field or no active window is ignored silently, without the beep.
  if (!field || !field->isEnabled() || !view_.present) return;
  bool ok = false;
  // Only the first 63 characters are read, trimmed, in base ten: "  32 " gives 32, while "32x",
  // "0" or "-4" beep and stay as typed.
  const int value = field->text().left(63).trimmed().toInt(&ok, 10);
  if (!ok || value <= 0) {
    QApplication::beep();
    return;
  }
  // A value equal to the shown one asks for nothing, so entering the same number again emits no
  // signal.
  if (fieldId == kResolutionField && value != view_.resolution) emit resolutionRequested(value);
  // The multiplier goes to the window the field shows: the active wave window, or the last
  // wave window opened while a binary window is active, as for the spin.
  const bool multiplier = view_.wave || view_.multiplierFollows;
  if (fieldId == kMultiplierField && multiplier && value != view_.multiplier) emit multiplierRequested(value);
}

QAbstractButton* CMainToolBar::Button(int id) const {
  // A wrong id, or a control of another kind, gives null; the setters then do nothing and the
  // queries answer false.
  return qobject_cast<QAbstractButton*>(FindControl(this, id));
}

void CMainToolBar::SetButtonClickable(int id, bool clickable) {
  if (QAbstractButton* button = Button(id)) {
    if (id == kLed) clickable = false;  // the LED only shows a state
    button->setProperty("clickable", clickable);
    UpdatePicture(button);
  }
}

bool CMainToolBar::IsButtonClickable(int id) const {
  QAbstractButton* button = Button(id);
  return button && button->property("clickable").toBool();
}

void CMainToolBar::SetButtonAlternate(int id, bool alternate) {
  if (QAbstractButton* button = Button(id)) {
    button->setProperty("alternate", alternate);
    UpdatePicture(button);
  }
}

bool CMainToolBar::IsButtonAlternate(int id) const {
  QAbstractButton* button = Button(id);
  return button && button->property("alternate").toBool();
}

void CMainToolBar::UpdatePicture(QAbstractButton* button) {
  QString name = button->property("bitmap").toString();
  // Example: "BMP_BTNSYNCHRO" with alternate set loads "BMP_BTNSYNCHROA", the crossed-out arrows.
  if (button->property("alternate").toBool()) name += QLatin1Char('A');
  QPixmap pixmap = QPixmap::fromImage(LoadBitmapImage(name));
  QIcon icon(pixmap);
  // An unclickable button gets only the disabled-mode pixmap, so it looks greyed while staying
  // enabled and still receiving hover events.
  if (!button->property("clickable").toBool()) icon = QIcon(icon.pixmap(kPicture, QIcon::Disabled));
  button->setIcon(icon);
}

bool CMainToolBar::eventFilter(QObject* watched, QEvent* event) {
  // Only objects carrying a control id are handled; any other object passes through unchanged.
  const QVariant id = watched->property(kControlIdProperty);
  if (id.isValid()) {
    switch (event->type()) {
      case QEvent::Enter:
        emit hoverEntered(id.toInt());
        break;
      case QEvent::Leave:
        emit hoverLeft(id.toInt());
        break;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        // A button that is not clickable swallows the press but stays hoverable.
        if (qobject_cast<QAbstractButton*>(watched) && !IsButtonClickable(id.toInt())) return true;
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}
