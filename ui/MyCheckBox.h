#pragma once
// CMyCheckBox: a painted square that toggles when clicked and tells its owner by command
// (with its control id). Its frame is drawn in the frame colour; when checked it is filled
// with the fill colour, else the black background shows. The binary window uses rows of
// them, one per flag bit.
//
// Created from code by its owner window, which shows it and deletes it (or leaves that to
// the parent widget). User-interface thread only; command is delivered synchronously.

#include <QColor>
#include <QRect>
#include <QWidget>

class CMyCheckBox : public QWidget {
  Q_OBJECT
 public:
  CMyCheckBox();
  CMyCheckBox(QWidget* parent, const QRect& rect, const QColor& frame, const QColor& fill, int id,
              bool checked);

  // Makes the box a hidden child of parent at rect (parent coordinates); clicks enabled.
  bool Create(QWidget* parent, const QRect& rect, const QColor& frame, const QColor& fill, int id,
              bool checked);
  // Answers the previous state; repaints only when the state changes.
  bool SetCheck(bool checked);
  bool GetCheck() const { return checked_; }
  // Stores the rectangle and moves the box there.
  void MoveTo(const QRect& rect);
  // Whether clicks toggle the box and send command.
  void EnableClick(bool enable) { clickEnabled_ = enable; }
  bool IsClickEnabled() const { return clickEnabled_; }
  bool IsCreated() const { return created_; }
  int ControlId() const { return id_; }
  // A box that was never made stays hidden whatever its owner asks.
  void setVisible(bool visible) override;

 signals:
  // WM_COMMAND from the box: its control id.
  void command(int id);

 protected:
  virtual void OnPaint(QPainter& p);
  virtual void OnClick();
  const QRect& StoredRect() const { return rect_; }

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  bool checked_ = false;
  bool clickEnabled_ = false;
  bool created_ = false;
  QColor frame_, fill_;
  int id_ = 0;
  QRect rect_;  // in the parent's coordinates
};
