/*
 * A black strip widget that draws the whole file of the frame's active sound window as one bar and
 * turns mouse input on the bar into cursor moves and selections in that window. Each setter stores
 * its values and asks for a repaint, and paintEvent draws everything from the stored fields. When
 * the active window changes, Follow clears the strip or loads the window's first and last
 * positions and texts, then asks the window to push the rest. Mouse moves with no button pressed
 * set edgeMode_, which the next right press reads. Move events then update blockEnd_ while
 * dragging_ is set, and the release hands the finished range to the window.
 */
#include "shell/frame/PositionStrip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "shell/frame/MainMDIFrame.h"
#include "shell/soundwnd/SoundWnd.h"
#include "ui/SharedFonts.h"

CPositionStrip::CPositionStrip(CMainMDIFrame& frame, QWidget* place) : QWidget(place), frame_(frame) {
  setObjectName(QStringLiteral("PositionStrip"));
  // A value of -1 marks an empty click-marker slot; the array starts with no set values, so every
  // slot is cleared here.
  clickMarkers_.fill(-1);
  // Moves without a button find the selection's edges, which a right press then drags.
  setMouseTracking(true);
  // The layout is set on place, not on this widget, so the strip fills its place and resizes with
  // it.
  auto* layout = new QVBoxLayout(place);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(this);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::black);
  setPalette(palette);
  // A window that is not a CSoundWnd casts to null, and Follow then treats it as no window at all.
  QObject::connect(&frame, &CMainMDIFrame::activeSoundWindowChanged, this,
                   [this](ISoundWindow* window) { Follow(dynamic_cast<CSoundWnd*>(window)); });
}

// Looks the strip up as a child of the frame's strip place; gives null when the frame has no place
// or the place holds no strip.
CPositionStrip* CPositionStrip::Of(const CMainMDIFrame& frame) {
  QWidget* place = frame.PositionStripPlace();
  return place ? place->findChild<CPositionStrip*>() : nullptr;
}

void CPositionStrip::Follow(CSoundWnd* window) {
  if (!window) {
    // A range of -1 to -1 stays empty, because SetRange only widens it when the start is not -1,
    // so paintEvent draws just the border and midline.
    SetRange(-1, -1);
    SetTexts({}, {});
    SetVisibleRange(0, 0);
    SetBlock(0, 0);
    return;
  }
  // Only the range and the two texts are set here; the window's UpdatePositionStrip is left to
  // push the visible part, selection, cursor and markers.
  SetRange(window->GetFirstPos(), window->GetLastPos());
  SetTexts(QString::fromStdString(window->FormatPosition(window->GetFirstPos())),
           QString::fromStdString(window->FormatPosition(window->GetLastPos())));
  window->UpdatePositionStrip();
}

CSoundWnd* CPositionStrip::ActiveWindow() const {
  return dynamic_cast<CSoundWnd*>(frame_.ActiveSoundWindow());
}

void CPositionStrip::SetRange(std::int64_t a, std::int64_t b) {
  rangeStart_ = a;
  // A reversed or one-position range is widened to length 1 so positions still scale: SetRange(10,
  // 10) gives 10 to 11. The start -1 is the "no file" case and is kept as is.
  rangeEnd_ = (a >= b && a != -1) ? a + 1 : b;
  update();
}

void CPositionStrip::SetTexts(const QString& left, const QString& right) {
  leftText_ = left;
  rightText_ = right;
  update();
}

void CPositionStrip::SetVisibleRange(std::int64_t a, std::int64_t b) {
  visibleStart_ = std::min(a, b);
  visibleEnd_ = std::max(a, b);
  // An empty range, such as the 0, 0 that Follow sets, hides both the cyan part and every tick.
  visibleShown_ = visibleStart_ < visibleEnd_;
  update();
}

void CPositionStrip::SetBlock(std::int64_t a, std::int64_t b) {
  blockStart_ = a;
  blockEnd_ = b;
  // The ends are stored in the order given and are sorted only when drawn.
  blockShown_ = a != b;
  update();
}

void CPositionStrip::SetCursor(std::int64_t pos) {
  if (pos == cursor_) return;
  // The old column is taken before cursor_ changes so that the old tick can be wiped out.
  const int before = TickX(cursor_);
  cursor_ = pos;
  // The cursor's tick is drawn only with a visible range; while playing it moves many times a
  // second, so only its old and new columns are drawn again.
  if (!visibleShown_ || rangeStart_ >= rangeEnd_) return;
  const int after = TickX(cursor_);
  if (after == before) return;
  // Both one-pixel columns start at y = 1 to stay inside the white border.
  update(QRect(before, 1, 1, height() - 1));
  update(QRect(after, 1, 1, height() - 1));
}

int CPositionStrip::TickX(std::int64_t pos) const {
  // std::clamp needs its low bound not above its high bound; std::max keeps the high bound at
  // least 1 when the width is 0 or 1.
  return std::clamp(PosToX(pos), 1, std::max(width() - 1, 1));
}

void CPositionStrip::SetClickMarker(std::int64_t pos, int index) {
  // Indexes outside the kClickSlots slots are ignored.
  if (index < 0 || index >= kClickSlots) return;
  clickMarkers_[static_cast<std::size_t>(index)] = pos;
  // highestClick_ is the top slot in use, so paintEvent loops only that far. Clearing scans down
  // for the next set slot: with slots 3 and 9 set, clearing 9 gives 3, and clearing every slot
  // gives -1.
  if (pos == -1) {
    highestClick_ = -1;
    for (int i = kClickSlots - 1; i >= 0; --i) {
      if (clickMarkers_[static_cast<std::size_t>(i)] != -1) {
        highestClick_ = i;
        break;
      }
    }
  } else {
    highestClick_ = std::max(highestClick_, index);
  }
  update();
}

void CPositionStrip::TruncateNumberedMarkers(std::size_t count) {
  // This only shrinks the list; asking for more than it holds still repaints but leaves the list
  // as it is.
  if (numberedMarkers_.size() > count) numberedMarkers_.resize(count);
  update();
}

void CPositionStrip::SetNumberedMarker(std::int64_t pos, std::size_t index) {
  // Growing fills the new slots with -1 (not drawn); any negative position is stored as -1 too.
  if (numberedMarkers_.size() <= index) numberedMarkers_.resize(index + 1, -1);
  numberedMarkers_[index] = pos < 0 ? -1 : pos;
  update();
}

void CPositionStrip::SetFrameRange(std::int64_t a, std::int64_t b) {
  frameStart_ = a;
  frameEnd_ = b;
  update();
}

int CPositionStrip::PosToX(std::int64_t pos) const {
  const std::int64_t total = rangeEnd_ - rangeStart_;
  // With an empty range, 0 avoids dividing by zero.
  if (total <= 0) return 0;
  // Scales in double over width - 1 columns: with width 401 and a range of 8000, position 2000
  // gives 2000 * 400 / 8000 = 100.
  return static_cast<int>(static_cast<double>(pos) * (width() - 1) / static_cast<double>(total));
}

std::int64_t CPositionStrip::XToPos(int x) const {
  const std::int64_t total = rangeEnd_ - rangeStart_;
  if (width() <= 0) return 0;
  // With a range of 8000 and width 400, x = 100 gives 8000 * 100 / 400 - 2 = 1998, truncated
  // toward zero.
  return static_cast<std::int64_t>(static_cast<double>(total) * x / width() - 2);
}

void CPositionStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int w = width();
  const int h = height();
  // The same clamp as TickX, so the visible part and the frame rectangle stay off the left border.
  const auto limit = [w](int x) { return std::clamp(x, 1, std::max(w - 1, 1)); };
  painter.fillRect(rect(), Qt::black);
  painter.setPen(QColor(255, 255, 255));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(0, 0, w - 1, h - 1);
  painter.setPen(QColor(128, 128, 128));
  painter.drawLine(1, h / 2, w - 1, h / 2);
  // The border and midline are drawn even when there is no file, before this return.
  if (rangeStart_ >= rangeEnd_) return;
  const SetupSettings& settings = frame_.Settings();
  const auto colour = [&](int element) { return CSoundWnd::SettingsColour(settings, element); };
  if (visibleShown_) {
    const int left = limit(PosToX(visibleStart_));
    // The right edge is at least one column past the left, so even a tiny visible part shows.
    const int right = std::max(limit(PosToX(visibleEnd_)), left + 1);
    painter.fillRect(QRect(QPoint(left, 1), QPoint(right, h / 2)), QColor(0, 255, 255));
  }
  if (blockShown_) {
    const int left = PosToX(std::min(blockStart_, blockEnd_));
    const int right = std::max(PosToX(std::max(blockStart_, blockEnd_)), left + 1);
    painter.fillRect(QRect(QPoint(left, h / 2 + 1), QPoint(right, h - 1)), QColor(192, 192, 192));
  }
  // Each tick spans the full inner height, across both halves of the bar.
  const auto tick = [&](std::int64_t pos) {
    const int x = TickX(pos);
    painter.drawLine(x, 1, x, h - 1);
  };
  // The cursor is drawn last so it sits on top of any marker in the same column.
  if (visibleShown_) {
    painter.setPen(colour(7));
    for (int i = 0; i <= highestClick_; ++i) {
      if (clickMarkers_[static_cast<std::size_t>(i)] != -1) tick(clickMarkers_[static_cast<std::size_t>(i)]);
    }
    painter.setPen(colour(6));
    for (std::int64_t pos : numberedMarkers_) {
      if (pos != -1) tick(pos);
    }
    painter.setPen(colour(5));
    tick(cursor_);
  }
  if (frameStart_ < frameEnd_) {
    painter.setPen(QColor(0, 0, 255));
    painter.drawRect(QRect(QPoint(limit(PosToX(frameStart_)), 1), QPoint(limit(PosToX(frameEnd_)), h - 1)));
  }
  painter.setPen(Qt::white);
  painter.setFont(GetSmallFont());
  // Each text gets half the width, bottom-aligned: the first position on the left and the last on
  // the right.
  painter.drawText(QRect(1, 0, w / 2, h - 1), Qt::AlignLeft | Qt::AlignBottom, leftText_);
  painter.drawText(QRect(w / 2, 0, w / 2 - 1, h - 1), Qt::AlignRight | Qt::AlignBottom, rightText_);
}

void CPositionStrip::mousePressEvent(QMouseEvent* event) {
  CSoundWnd* window = ActiveWindow();
  if (!window) return;
  // Only the x coordinate counts; the press position is mapped with XToPos.
  const std::int64_t pos = XToPos(event->position().toPoint().x());
  if (event->button() == Qt::LeftButton) {
    window->MoveCursorFromStrip(pos);
  } else if (event->button() == Qt::RightButton) {
    // After the swap, the grabbed edge is blockEnd_, which mouseMoveEvent moves; the other edge
    // stays fixed as the anchor.
    if (edgeMode_ == 1) std::swap(blockStart_, blockEnd_);  // the grabbed edge moves
    if (edgeMode_ != 0) {
      setCursor(Qt::SizeHorCursor);
    } else {
      // A new selection needs a file; it starts with both ends at the press and stays hidden until
      // the mouse moves.
      if (rangeStart_ >= rangeEnd_) return;
      blockStart_ = blockEnd_ = pos;
      blockShown_ = false;
    }
    dragging_ = true;
    update();
  }
}

void CPositionStrip::mouseMoveEvent(QMouseEvent* event) {
  const int x = event->position().toPoint().x();
  if (dragging_) {
    // While dragging, only the end moves, so dragging back past the start gives a reversed block.
    blockEnd_ = XToPos(x);
    blockShown_ = blockEnd_ != blockStart_;
    update();
    return;
  }
  edgeMode_ = 0;
  if (visibleShown_ && blockShown_) {
    // An edge counts as grabbed within 4 pixels. The start is tested first, so when both edges lie
    // that close the start wins.
    if (std::abs(x - PosToX(blockStart_)) <= 4) {
      edgeMode_ = 1;
    } else if (std::abs(x - PosToX(blockEnd_)) <= 4) {
      edgeMode_ = 2;
    }
  }
  if (edgeMode_ != 0) {
    setCursor(Qt::SizeHorCursor);
  } else {
    unsetCursor();
  }
}

void CPositionStrip::mouseReleaseEvent(QMouseEvent* event) {
  // Other buttons, and right releases with no drag begun, are ignored.
  if (event->button() != Qt::RightButton || !dragging_) return;
  blockEnd_ = XToPos(event->position().toPoint().x());
  blockShown_ = blockEnd_ != blockStart_;
  dragging_ = false;
  edgeMode_ = 0;
  unsetCursor();
  update();
  // The range goes to the window in drag order and may be reversed.
  if (CSoundWnd* window = ActiveWindow()) window->SelectRange(blockStart_, blockEnd_);
}
