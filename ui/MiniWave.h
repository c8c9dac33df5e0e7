#pragma once
// CMiniWave ("MiniWave"): a miniature waveform drawn as minimum/maximum columns, either of a
// stretch of a soundfile, with a cursor that steps through a number of positions (file
// mode), or of a sample array given by the caller, scrollable when wider than the control
// (sample mode). A control is used in one mode. A click moves the cursor and, when it
// changed, is reported by cursorChanged; the arrow keys move it without a report.
//
// Owned by its dialog (the spectral view uses file mode, Find Pattern sample mode).
// User-interface thread only.

#include <QColor>
#include <QWidget>
#include <vector>

#include "ui/MiniWaveLayout.h"

class QScrollBar;

class CMiniWave : public QWidget {
  Q_OBJECT
 public:
  explicit CMiniWave(QWidget* parent = nullptr);

  // Reads the stretch first..last of the soundfile laid centred into the columns. False
  // when the file cannot be read, the stretch is empty or the control has no room for a
  // column; nothing is shown then.
  bool LoadFromFile(const char* path, int first, int last);
  // Shows the samples folded into columns of samplesPerColumn. Always true.
  bool SetSamples(const short* samples, int count, int samplesPerColumn);
  // Cursor position, held inside 0..positions - 1.
  void SetCursor(int position);
  void SetCount(int positions);
  void SetGain(int gain);
  // Whether a click moves the cursor (on at creation).
  void EnableCursor(bool on) { cursorEnabled_ = on; }
  // Channel shown of an interleaved stereo file: 0 left, 1 right.
  void SetChannel(int channel);

  int GetCursor() const { return cursor_; }
  int GetCount() const { return positions_; }
  bool HasData() const { return hasData_; }
  int SampleColumns() const { return sampleColumns_; }
  const MiniWaveFileLayout& FileLayout() const { return layout_; }
  QScrollBar* ScrollBar() const { return scroll_; }
  // The drawing area: the widget less the scroll bar when that shows.
  QSize ClientSize() const;

  static constexpr int kMarginX = 10;  // [pixels]
  static constexpr int kMarginY = 10;  // [pixels]

 signals:
  // MWN_CURSORCHANGED: the cursor position a click chose.
  void cursorChanged(int position);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::size_t Slot(int column) const;  // buffer index of a column (past the end when negative)
  short MinAt(int column) const;
  short MaxAt(int column) const;
  void DrawColumns(QPainter& p, int x0, int firstColumn, int count, int height);
  void PlaceScrollBar();

  std::vector<short> minimum_, maximum_;  // per column (and channel in file mode) [sample]
  MiniWaveFileLayout layout_;
  bool hasData_ = false;
  bool cursorEnabled_ = true;
  int positions_ = 16;
  int cursor_ = 0;
  int gain_ = 1;
  int stride_ = 1;  // buffer entries per column (2 for a stereo file)
  int channel_ = 0;
  int sampleColumns_ = 0;         // 0: file mode
  QColor background_;             // erase colour, taken at creation
  QScrollBar* scroll_ = nullptr;  // owned as a child
};

// Registers "MiniWave" (string-table name 5341); answers the class number.
unsigned RegisterMiniWaveClass();
void UnregisterMiniWaveClass();
