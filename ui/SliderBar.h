#pragma once
// CSliderBar: the program's own bitmap slider (vertical "SliderBarControl" or horizontal
// "SliderBarHControl"), configured by its window text "min,max,initial" ("*n" in front for
// tick marks on a horizontal slider). It is moved with the mouse only: dragging the thumb,
// or clicking the track beside it for a page step. Each change made by the user, and each
// SetPos while notification is on, is reported to the owner by posNotified.
//
// The owner (a dialog) creates it and keeps it for the dialog's life; the slider owns its
// thumb and its copy of the tick marks. User-interface thread only; signals are delivered
// synchronously, inside the call that moved the slider.

#include <QPixmap>
#include <QWidget>

#include "ui/SliderModel.h"

// The thumb child window (control id 101): paints the thumb picture and reports presses,
// moves and releases to the slider in the slider's own coordinates.
class CSliderThumb : public QWidget {
  Q_OBJECT
 public:
  CSliderThumb(bool horizontal, QWidget* slider);

 signals:
  void thumbDown(QPoint sliderPos);  // SLB_THUMBDOWN
  void thumbMove(QPoint sliderPos);  // SLB_THUMBMOVE
  void thumbUp(QPoint sliderPos);    // SLB_THUMBUP

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool horizontal_;
};

class CSliderBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kThumbId = 101;

  explicit CSliderBar(int horizontal, QWidget* parent = nullptr);

  // Creation from the window text at rect with the id: loads the pictures, takes the
  // track's thickness (a horizontal slider keeps rect's width, a vertical one its height),
  // creates the thumb and, for a text longer than 3 characters, sets the range and the
  // start position minimum + initial without notifying.
  bool Create(const QString& text, const QRect& rect, int id);

  // Positions by mode (see CSliderModel::SetPos); moves the thumb and, when notify is on,
  // emits posNotified. Answers the position.
  int SetPos(int value, int mode);
  // The thumb's rectangle at position p (-1: the current one) [slider pixels].
  GdiRect GetThumbRect(int position = -1) const;

  // What the owner sends the slider. None of them notifies.
  int OnSetPos(int value, int mode);                       // SLB_SETPOS: answers the position
  int OnSetRange(int minimum, int maximum);                // SLB_SETRANGE: answers the position
  int OnGetPos() const { return model_.Position(); }       // SLB_GETPOS
  int OnGetRange() const { return model_.PackedRange(); }  // SLB_GETRANGE
  // SLB_SETMARKS: copies the fractions; shown at the next paint.
  int OnSetMarks(int count, const float* fractions);

  bool IsHorizontal() const { return horizontal_; }
  bool MarksEnabled() const { return marksEnabled_; }
  bool IsDragging() const { return dragging_; }
  int ControlId() const;
  const CSliderModel& Model() const { return model_; }
  CSliderThumb* Thumb() const { return thumb_; }

 signals:
  // SLB_NOTIFYPOS: the new position and the slider's control id.
  void posNotified(int position, int controlId);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void StartDrag();
  void DragTo(QPoint sliderPos);
  void StopDrag();
  int SetPosQuietly(int value, int mode);
  void MoveThumb();

  bool horizontal_;
  bool marksEnabled_ = false;
  bool dragging_ = false;
  bool notify_ = true;
  CSliderModel model_;
  CSliderThumb* thumb_ = nullptr;  // owned as a child
  QPixmap track_, cap_, tick_;
  int thumbW_ = 14, thumbH_ = 13;  // [pixels]
};

// Registers "SliderBarControl" and "SliderBarHControl" (string-table names 3 and 6) once;
// a failed registration beeps and goes on.
void RegisterSliderBarClasses();
void UnregisterSliderBarClasses();
