#pragma once
// CScreenBlankerWnd: the processing screen blanker. A black window over the whole screen,
// without a mouse cursor, that shows the run's percentage as a blue pie in the middle and
// small musical notes growing and shrinking at random places; at 101 the pie goes and the
// logo bounces until the user answers. It animates only while its owner pumps events
// through Update (one tick per timer period) or waits in WaitForAnswer. While it is shown
// the desktop's screen saver is held off, and given back as it was when it closes. Made and
// owned by CSaverProgressDlg. User-interface thread only.

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "ui/BlankerAnimation.h"
#include "ui/ScreenSaverInhibitor.h"

class CBouncingLogoWnd;
class QEventLoop;

class CScreenBlankerWnd : public QWidget {
  Q_OBJECT
 public:
  static constexpr unsigned kFinishedPeriod = 100;  // [ms] timer period once the logo bounces
  static constexpr int kBrushes = 12;

  // Covers the screen over the progress dialog; periodMs: the animation's timer period.
  CScreenBlankerWnd(QWidget* parentDialog, unsigned periodMs);
  ~CScreenBlankerWnd() override;

  // Takes the percentage (0 counts as 1; 101 starts the logo) and handles pending events.
  // Answers 0 when nothing happened, 1 when the user pressed Esc (stop the run), -1 for a
  // left click anywhere or any other key (close the blanker and go on).
  int Update(int percent);
  // Waits, animating, until the user answers (1 or -1); no polling.
  int WaitForAnswer();

  const CBlankerAnimation& Animation() const { return *animation_; }
  CBouncingLogoWnd* Logo() const { return logo_; }
  const QImage& Picture() const { return picture_; }  // the screen as drawn
  int LastPercentDrawn() const { return lastPercent_; }
  // Runs one timer tick now (tests and the timer).
  void Tick();

  // Replaces how blankers hold off the desktop's screen saver (tests); null restores it.
  using InhibitorFactory = std::function<std::unique_ptr<IScreenSaverInhibitor>()>;
  static void SetInhibitorFactory(InhibitorFactory factory);
  // The colours of the note brushes 0..11.
  static QColor BrushColour(int brush);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool Intercept(QEvent* event);
  void Draw(const std::vector<SpriteDraw>& draws);
  void DrawPie(int percent);
  QRect PieArea() const;
  const QImage& Sprite(int bitmap, int brush);

  QImage picture_;  // what the screen shows, the logo aside
  std::unique_ptr<CBlankerAnimation> animation_;
  QTimer timer_;
  int lastPercent_ = 0;
  int percent_ = 0;
  int answer_ = 0;
  QEventLoop* waiting_ = nullptr;
  CBouncingLogoWnd* logo_ = nullptr;
  std::vector<QImage> sprites_;  // by bitmap * kBrushes + brush, made on first use
  std::unique_ptr<IScreenSaverInhibitor> inhibitor_;
};
