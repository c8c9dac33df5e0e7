#pragma once
// CPositionStrip: the 15-pixel strip under the main toolbar that shows the active sound
// window's whole file as one bar: the visible part in the upper half, the selection in the
// lower half, markers and the cursor as ticks, the frame range as a rectangle and the first
// and last position as texts. A left click moves the window's cursor there and centres the
// window; a right-button drag selects in the window, and either edge of the shown selection
// can be dragged with the right button. The frame makes it in its strip place
// and it lives as long as the frame. User-interface thread only.

#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

class CMainMDIFrame;
class CSoundWnd;

class CPositionStrip : public QWidget {
 public:
  static constexpr int kClickSlots = 32;

  // Fills place (the frame's strip place) and follows the frame's active sound window.
  CPositionStrip(CMainMDIFrame& frame, QWidget* place);
  // The strip of a frame, or null.
  static CPositionStrip* Of(const CMainMDIFrame& frame);

  void SetRange(std::int64_t a, std::int64_t b);
  void SetTexts(const QString& left, const QString& right);
  void SetVisibleRange(std::int64_t a, std::int64_t b);
  void SetBlock(std::int64_t a, std::int64_t b);
  void SetCursor(std::int64_t pos);
  void SetClickMarker(std::int64_t pos, int index);
  void TruncateNumberedMarkers(std::size_t count);
  void SetNumberedMarker(std::int64_t pos, std::size_t index);
  void SetFrameRange(std::int64_t a, std::int64_t b);

  // What the strip shows, for tests.
  std::int64_t RangeEnd() const { return rangeEnd_; }
  const QString& RightText() const { return rightText_; }
  bool IsBlockShown() const { return blockShown_; }
  bool IsVisibleShown() const { return visibleShown_; }
  int HighestClickMarker() const { return highestClick_; }
  // The x of a position and the position of an x [strip pixels].
  int PosToX(std::int64_t pos) const;
  // The column of a tick (cursor, marker) at pos, kept inside the frame.
  int TickX(std::int64_t pos) const;
  std::int64_t XToPos(int x) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Follow(CSoundWnd* window);
  CSoundWnd* ActiveWindow() const;

  CMainMDIFrame& frame_;
  std::int64_t rangeStart_ = 0;
  std::int64_t rangeEnd_ = 0;
  QString leftText_;
  QString rightText_;
  std::int64_t blockStart_ = 0;
  std::int64_t blockEnd_ = 0;
  std::int64_t cursor_ = 0;
  bool blockShown_ = false;
  std::int64_t visibleStart_ = 0;
  std::int64_t visibleEnd_ = 0;
  bool visibleShown_ = false;
  std::array<std::int64_t, kClickSlots> clickMarkers_;
  int highestClick_ = -1;
  std::vector<std::int64_t> numberedMarkers_;
  std::int64_t frameStart_ = -1;
  std::int64_t frameEnd_ = -1;
  bool dragging_ = false;
  int edgeMode_ = 0;
};
