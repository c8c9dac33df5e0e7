/*
 * Shows a full-screen, frameless, topmost window for the processing blanker. The animation object
 * hands out sprite draws, the pie rectangle and the logo position; Tick and Draw paint these into
 * the off-screen picture_, and paintEvent copies only the dirty parts to the screen. Update and
 * WaitForAnswer pump events through an input gate whose filter is Intercept, which records the
 * first answer in answer_. The constructor takes the screen-saver inhibition and the destructor
 * releases it.
 */
#include "ui/ScreenBlankerWnd.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <ctime>
#include <random>

#include "ui/Artwork.h"
#include "ui/BouncingLogoWnd.h"
#include "ui/InputGate.h"
#include "ui/QtUserServices.h"
#include "ui/Resources.h"

namespace {

// A function-local static, so tests can set it before any blanker exists; when empty, the desktop
// inhibitor is used.
CScreenBlankerWnd::InhibitorFactory& InhibitorFactorySlot() {
  static CScreenBlankerWnd::InhibitorFactory factory;
  return factory;
}

}  // namespace

void CScreenBlankerWnd::SetInhibitorFactory(InhibitorFactory factory) {
  InhibitorFactorySlot() = std::move(factory);
}

QColor CScreenBlankerWnd::BrushColour(int brush) {
  static const QColor colours[kBrushes] = {
      {255, 0, 0}, {255, 0, 0},   {255, 0, 0},   {0, 128, 0},     {0, 255, 0},     {0, 255, 0},
      {0, 0, 255}, {0, 255, 255}, {0, 255, 255}, {128, 128, 128}, {192, 192, 192}, {255, 255, 0},
  };
  // Out-of-range brushes fall back to index 0, so 12 or -1 both give the first colour.
  return colours[brush >= 0 && brush < kBrushes ? brush : 0];
}

CScreenBlankerWnd::CScreenBlankerWnd(QWidget* parentDialog, unsigned periodMs)
    : QWidget(parentDialog, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen, the blanker covers 640 x 480 at the origin.
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 640, 480);
  std::mt19937 generator(static_cast<unsigned>(std::time(nullptr)));
  // The mutable lambda owns its copy of the generator, so each call advances it. The mask keeps
  // the low 31 bits, so every value stays non-negative as an int.
  animation_ = std::make_unique<CBlankerAnimation>(area.width(), area.height(), [generator]() mutable {
    return static_cast<int>(generator() & 0x7FFFFFFF);
  });
  picture_ = QImage(area.size(), QImage::Format_RGB32);
  picture_.fill(Qt::black);
  // picture_ must exist and be black before the first sprites are drawn into it.
  Draw(animation_->InitialDraws());

  // paintEvent fills every pixel it is asked for from picture_, so Qt need not clear the area
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::BlankCursor);
  setGeometry(area);
  connect(&timer_, &QTimer::timeout, this, &CScreenBlankerWnd::Tick);
  timer_.start(static_cast<int>(periodMs));

  // A factory set through SetInhibitorFactory takes precedence. A null inhibitor is skipped here
  // and in the destructor.
  inhibitor_ = InhibitorFactorySlot() ? InhibitorFactorySlot()() : CreateScreenSaverInhibitor();
  if (inhibitor_) inhibitor_->Inhibit();

  showFullScreen();
  raise();
  activateWindow();
  setFocus();
  // Input is the blanker's alone from now on; a key meant for the dialog is not taken as its own.
  CInputGate gate({this});
  PumpPendingEvents();
}

CScreenBlankerWnd::~CScreenBlankerWnd() {
  timer_.stop();
  if (inhibitor_) inhibitor_->Release();
  // Quits the WaitForAnswer loop so that its exec returns when the blanker goes.
  if (waiting_) waiting_->quit();
}

int CScreenBlankerWnd::Update(int percent) {
  // Only the first 101 creates the logo. From then on the timer ticks every kFinishedPeriod
  // instead of periodMs.
  if (percent == 101 && !logo_) {
    logo_ = new CBouncingLogoWnd(this, 0, 0);
    animation_->StartLogo(logo_->width(), logo_->height());
    logo_->move(animation_->LogoX(), animation_->LogoY());
    timer_.start(static_cast<int>(kFinishedPeriod));
  }
  // 0 becomes 1 so that a first report of 0 still differs from lastPercent_'s 0 and the next tick
  // draws the pie. Clearing answer_ means only input pumped during this call counts.
  percent_ = percent == 0 ? 1 : percent;
  answer_ = 0;
  CInputGate gate({this}, [this](QObject*, QEvent* event) { return Intercept(event); });
  PumpPendingEvents();
  return answer_;
}

int CScreenBlankerWnd::WaitForAnswer() {
  // An answer already taken during Update is returned at once.
  if (answer_ != 0) return answer_;
  QEventLoop loop;
  waiting_ = &loop;
  {
    // The timer keeps ticking inside exec, so the animation goes on while the call waits.
    CInputGate gate({this}, [this](QObject*, QEvent* event) { return Intercept(event); });
    loop.exec();
  }
  waiting_ = nullptr;
  return answer_ != 0 ? answer_ : -1;  // a loop ended by the application's exit closes the blanker
}

// Every input event belongs to the blanker while it is shown; the first left click or key
// is the user's answer.
bool CScreenBlankerWnd::Intercept(QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      // Esc answers 1 and any other key answers -1; only the first answer counts until Update
      // clears it.
      if (answer_ == 0) answer_ = static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape ? 1 : -1;
      break;
    case QEvent::ShortcutOverride:
      event->accept();  // keys are answers, never shortcuts
      break;
    case QEvent::MouseButtonPress:
      if (answer_ == 0 && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) answer_ = -1;
      break;
    default:
      break;
  }
  if (answer_ != 0 && waiting_) waiting_->quit();
  // Returning true swallows every event, so none reaches the dialog or its shortcuts.
  return true;
}

void CScreenBlankerWnd::Tick() {
  std::vector<SpriteDraw> draws = animation_->Step();
  if (logo_) logo_->move(animation_->LogoX(), animation_->LogoY());
  Draw(draws);
  // The pie is redrawn only when the percentage changed. From 101 on, its area is painted black
  // because the logo takes over.
  if (percent_ != lastPercent_) {
    lastPercent_ = percent_;
    if (percent_ >= 101) {
      QPainter painter(&picture_);
      painter.fillRect(PieArea(), Qt::black);
    } else {
      DrawPie(percent_);
    }
    update(PieArea());
  }
}

QRect CScreenBlankerWnd::PieArea() const {
  const PieRect pie = animation_->Pie();
  // Converts edges to a size: left 300 and right 340 give a width of 40.
  return {pie.left, pie.top, pie.right - pie.left, pie.bottom - pie.top};
}

// The sector from twelve o'clock clockwise through percent x 6.28 / 100 radians, and the
// pie's outline.
void CScreenBlankerWnd::DrawPie(int percent) {
  const QColor blue(0, 0, 255);
  // Moving the edges half a pixel inwards keeps the antialiased outline inside PieArea.
  const QRectF rect = QRectF(PieArea()).adjusted(0.5, 0.5, -0.5, -0.5);
  const float radians = static_cast<float>(percent) * 6.28f / 100.0f;
  // Example: 25 % gives 1.57 rad, about 89.95 degrees, and 1439 sixteenths. The negative span of
  // -1439 draws clockwise from the start angle 90 x 16, which is twelve o'clock.
  const int span = -static_cast<int>(radians * 180.0f / 3.14159265f * 16.0f);  // [1/16 degree], clockwise
  QPainter painter(&picture_);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(blue);
  painter.setBrush(blue);
  painter.drawPie(rect, 90 * 16, span);
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(rect);
}

const QImage& CScreenBlankerWnd::Sprite(int bitmap, int brush) {
  // The cache is sized on first use. bitmap must be below kNoteBitmapCount and brush in 0..11; for
  // example, bitmap 2 with brush 5 is slot 29.
  if (sprites_.empty()) sprites_.resize(static_cast<std::size_t>(kNoteBitmapCount * kBrushes));
  QImage& sprite = sprites_[static_cast<std::size_t>(bitmap * kBrushes + brush)];
  if (sprite.isNull()) {
    // The note's white takes the brush colour, the rest of its box is black.
    const QImage note = LoadBitmapImage(BitmapNumberName(kFirstNoteBitmap + static_cast<unsigned>(bitmap)));
    sprite = QImage(kNoteWidth, kNoteHeight, QImage::Format_RGB32);
    sprite.fill(Qt::black);
    const QRgb colour = BrushColour(brush).rgb();
    // Only the overlap of note and box is copied, so a null note image leaves the sprite all
    // black.
    for (int y = 0; y < std::min(kNoteHeight, note.height()); ++y)
      for (int x = 0; x < std::min(kNoteWidth, note.width()); ++x)
        if (qGray(note.pixel(x, y)) >= 128) sprite.setPixel(x, y, colour);
  }
  return sprite;
}

void CScreenBlankerWnd::Draw(const std::vector<SpriteDraw>& draws) {
  if (draws.empty()) return;
  QPainter painter(&picture_);
  // Source mode replaces the box's pixels with the sprite instead of blending them.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  for (const SpriteDraw& d : draws) {
    const QRect box(d.x, d.y, kNoteWidth, kNoteHeight);
    if (d.erase) {
      painter.fillRect(box, Qt::black);
    } else {
      painter.drawImage(box.topLeft(), Sprite(d.bitmap, d.brush));
    }
    // Only the box just touched is scheduled for repainting.
    update(box);
  }
}

void CScreenBlankerWnd::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // The logo is a child widget, so it paints itself over this copy.
  painter.drawImage(event->rect(), picture_, event->rect());
}
