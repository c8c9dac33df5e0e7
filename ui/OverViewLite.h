#pragma once
// COverViewLite ("OverViewLite"): a thin strip that shows where a block and the cursor lie
// within a whole soundfile, as fractions of its length; a click reports the clicked fraction
// (clicked) and moves the cursor there. Dialogs own it (audition dialogs, the DeClick test
// run). User-interface thread only; the signal is delivered synchronously.

#include <QWidget>

class COverViewLite : public QWidget {
  Q_OBJECT
 public:
  explicit COverViewLite(QWidget* parent = nullptr);

  // Repaints the old cursor's column and the new one.
  void SetCursor(double fraction);
  // Stores the block and repaints the whole strip.
  void SetBlock(double start, double end);

  double CursorFraction() const { return cursor_; }
  double BlockStart() const { return blockStart_; }
  double BlockEnd() const { return blockEnd_; }

  // The strip's arithmetic for a client w pixels wide.
  // Column of the cursor line.
  static int CursorX(double fraction, int w);
  // Columns the block covers: [first, last) .
  static int BlockFirstX(double start, int w);
  static int BlockEndX(double end, int w);
  // The fraction a click at x gives (0 when the strip is 2 pixels wide or less).
  static double ClickFraction(int x, int w);

 signals:
  // OVL_CLICK: the x of the click and the clicked fraction.
  void clicked(int x, double fraction);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  double cursor_ = 0.0;      // [fraction of the file]
  double blockStart_ = 0.0;  // [fraction of the file]
  double blockEnd_ = 0.0;    // [fraction of the file]
};

// Registers "OverViewLite" (string-table name 7); answers the class number.
unsigned RegisterOverViewLiteClass();
void UnregisterOverViewLiteClass();
