#pragma once
// CSpinControl: the program's small spin control ("MicroScroll"): an up and a down arrow.
// Each press of an arrow (repeated while it is held) is reported to the owner by vscroll
// with SB_LINEUP or SB_LINEDOWN; the owner steps its own edit field (SpinDelta,
// ApplySpinStep) and acknowledges with Acknowledge(1, 0).
//
// Its window text "[+]min,max,position" gives the spin a position of its own that follows
// its steps, held inside min..max, or wrapping around at the ends with a leading '+'. The
// steps are reported whatever that position is: the field's limits are the owner's.
//
// Dialog templates place spins as custom controls of the class "MicroScroll" (kSpinClassName)
// with their window text; the dialog finds one by its id and connects to vscroll. Dialogs
// own the spins they place; the main toolbar makes its own with Create.
// User-interface thread only; vscroll is delivered synchronously.

#include <QTimer>
#include <QWidget>

inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_THUMBPOSITION = 4;
inline constexpr int SB_THUMBTRACK = 5;
inline constexpr int SB_ENDSCROLL = 8;

inline constexpr unsigned WS_VISIBLE = 0x10000000;
inline constexpr char kSpinClassName[] = "MicroScroll";

// +1 for SB_LINEUP, -1 for SB_LINEDOWN, 0 for any other code.
int SpinDelta(int code);
// value + SpinDelta(code), held inside minimum..maximum.
int ApplySpinStep(int value, int code, int minimum, int maximum);

// What a spin's window text says.
struct SpinText {
  bool valid = false;  // three numbers were read
  bool wraps = false;  // leading '+'
  int minimum = 0, maximum = 0, position = 0;
};

class CSpinControl : public QWidget {
  Q_OBJECT
 public:
  explicit CSpinControl(QWidget* parent = nullptr, const QString& text = QString());

  // Makes the spin a child of parent at rect with the id and no window text; shown when
  // style holds WS_VISIBLE.
  bool Create(unsigned style, const QRect& rect, QWidget* parent, int id);
  // Takes a window text; an unreadable text leaves the spin without a position range.
  void SetText(const QString& text);
  static SpinText ParseText(const QString& text);

  // WM_USER + 5 from the owner after it handled a step.
  void Acknowledge(int wParam, int lParam);
  int AcknowledgeCount() const { return acknowledgements_; }
  int LastAcknowledge() const { return lastAcknowledge_; }

  // Presses an arrow as a click does: steps the own position and reports the step.
  void Step(int code);
  int GetPos() const { return text_.position; }
  const SpinText& Text() const { return text_; }

  QSize sizeHint() const override { return {16, 22}; }

 signals:
  // WM_VSCROLL to the owner: SB_LINEUP or SB_LINEDOWN.
  void vscroll(int code);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Repeat();

  SpinText text_;
  int pressed_ = -1;  // code of the arrow held down, -1 none
  int acknowledgements_ = 0;
  int lastAcknowledge_ = 0;
  QTimer repeat_;
};
