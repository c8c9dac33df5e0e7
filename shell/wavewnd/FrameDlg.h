#pragma once
// CFrameDlg: the Set/Remove Frame dialog (template 222). Two equally long audition frames
// around a wave window's cursor, each on a strip that shows four frame lengths of the file;
// arrow buttons slide each frame (once at a press, again after 400 ms, then every 100 ms
// while held), play buttons play either frame, both, or their common part, and Set makes
// the common part the window's frame range. Modeless and single (Instance); it follows the
// active wave window and outlives the windows it worked on (a closing window leaves it
// without one). User-interface thread only.

#include <QPointer>
#include <cstdint>

#include "ui/SkinDialog.h"

class CWaveWnd;
class QTimer;

// Where the two frames lie for a cursor in a file of n frames with frame length l and the
// overlap ratio r (0.5: the frames overlap by half a frame, centred on the cursor).
struct FrameLayout {
  std::int64_t span = 0;       // S: frames each strip shows
  std::int64_t spanStart = 0;  // first frame the strips show
  std::int64_t first = 0;      // start of the upper frame
  std::int64_t second = 0;     // start of the lower frame
  bool usable = false;         // l >= 1 and S >= 3 l: otherwise "File too short."
};

class CFrameDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 222;
  static constexpr unsigned kHelpId = 20131;
  static constexpr unsigned kFirstLeft = 1063, kFirstRight = 1056, kSecondLeft = 1055, kSecondRight = 1057;
  static constexpr unsigned kFirstStrip = 1064, kSecondStrip = 1065;
  static constexpr unsigned kPlayFirst = 1058, kPlaySecond = 1059, kPlayBoth = 1060, kPlayCommon = 1061;
  static constexpr unsigned kSet = 1062, kRemove = 1066, kCenter = 1067;
  static constexpr int kFirstRepeatMs = 400;
  static constexpr int kRepeatMs = 100;

  // The one dialog, or null.
  static CFrameDlg* Instance();
  // Opens the dialog on window (or gives the open one this window and raises it).
  static void Open(CWaveWnd& window, QWidget* parent);

  static FrameLayout Layout(std::int64_t cursor, std::int64_t n, std::int64_t l, double r);

  // The window the dialog works on (null: none; the controls are disabled).
  CWaveWnd* Window() const;
  void SetWindow(CWaveWnd* window, bool takeCursor);
  void OnWindowCursor(std::int64_t pos);

  std::int64_t FrameLength() const { return length_; }
  std::int64_t Span() const { return span_; }
  std::int64_t SpanStart() const { return spanStart_; }
  std::int64_t FirstStart() const { return first_; }
  std::int64_t SecondStart() const { return second_; }
  double Overlap() const { return r_; }
  // One step of an arrow button, as a press gives it.
  void StepArrow(unsigned id);

  bool OnInitDialog() override;
  void OnCommand(unsigned id) override;
  void OnCancel() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CFrameDlg();
  void EnableControls();
  void PaintStrip(QWidget* strip, std::int64_t start);
  void ClickStrip(QWidget* strip, int x);
  bool Overlaps() const;
  void PlayFrame(std::int64_t start, std::int64_t end);
  int ArrowIndex(unsigned id) const;

  QPointer<CWaveWnd> window_;
  std::int64_t cursor_ = 0;
  std::int64_t length_ = 0;     // L [frames]
  std::int64_t span_ = 0;       // S [frames]
  std::int64_t first_ = 0;      // [frames]
  std::int64_t second_ = 0;
  std::int64_t spanStart_ = 0;
  int change_ = -1;
  double r_ = 0.5;
  QTimer* timers_[4] = {nullptr, nullptr, nullptr, nullptr};
};
