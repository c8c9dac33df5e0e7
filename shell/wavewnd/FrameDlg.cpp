/*
 * Runs one modeless dialog that places two equally long frames around a wave window's cursor,
 * draws them on two strips, lets the user slide and play them, and sets their common part as the
 * window's frame range. Layout computes the strip span, the span start and both frame starts from
 * the cursor, the file length, the frame length and the ratio r_; SetWindow stores them and
 * disables the controls when the layout is unusable. OnWindowCursor and Center first turn the
 * present placement back into r_, so the next layout keeps the frames' relative offset. The strips
 * are painted and clicked through eventFilter, and the four arrow buttons repeat through per-arrow
 * timers set up in OnInitDialog.
 */
#include "shell/wavewnd/FrameDlg.h"

#include <QAbstractButton>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "platform/StringTable.h"
#include "shell/wavewnd/WaveWnd.h"
#include "ui/DialogTemplate.h"
#include "ui/SharedFonts.h"

namespace {

constexpr unsigned kTooShortId = 5251;  // "File too short."
// Kept in the same order as timers_, so ArrowIndex(id) also picks the timer of that button.
constexpr unsigned kArrows[4] = {CFrameDlg::kFirstLeft, CFrameDlg::kFirstRight, CFrameDlg::kSecondLeft,
                                 CFrameDlg::kSecondRight};

DialogTemplate FrameTemplate() {
  DialogTemplate t{CFrameDlg::kTemplateId, "Set/Remove Frame", QSize(452, 164), {}, true};
  const auto button = [&t](unsigned id, const char* text, QRect rect, unsigned flags = 0) {
    t.controls.push_back({ControlKind::SkinButton, static_cast<int>(id), text, rect, flags});
  };
  const struct {
    int y;
    unsigned left, strip, right, play, extra;
    const char* extraPicture;
  } rows[] = {
      {12, CFrameDlg::kFirstLeft, CFrameDlg::kFirstStrip, CFrameDlg::kFirstRight, CFrameDlg::kPlayFirst,
       CFrameDlg::kPlayBoth, "#BMP_FRAMEPLAYBOTH"},
      {64, CFrameDlg::kSecondLeft, CFrameDlg::kSecondStrip, CFrameDlg::kSecondRight, CFrameDlg::kPlaySecond,
       CFrameDlg::kPlayCommon, "#BMP_FRAMEPLAYCOMMON"},
  };
  // Buttons sit 8 pixels below the row top, so the 26-pixel buttons are centred on the 42-pixel
  // strip (8 + 26 + 8).
  for (const auto& row : rows) {
    button(row.left, "#BMP_FRAMEARROWLEFT", QRect(10, row.y + 8, 26, 26));
    t.controls.push_back({ControlKind::Frame, static_cast<int>(row.strip), "", QRect(42, row.y, 300, 42), 0});
    button(row.right, "#BMP_FRAMEARROWRIGHT", QRect(348, row.y + 8, 26, 26));
    button(row.play, "#BMP_FRAMEPLAY", QRect(384, row.y + 8, 26, 26));
    button(row.extra, row.extraPicture, QRect(416, row.y + 8, 26, 26));
  }
  button(CFrameDlg::kSet, "#@&Set", QRect(42, 124, 80, 28), kCtlDefault);
  button(CFrameDlg::kRemove, "#@&Remove", QRect(132, 124, 80, 28));
  button(CFrameDlg::kCenter, "#@&Center", QRect(222, 124, 80, 28));
  button(2, "#@Close", QRect(342, 124, 80, 28));
  return t;
}

// Built and registered during static initialisation, before any dialog is created.
const DialogTemplateRegistration kFrameTemplate(FrameTemplate());

// The single dialog, held as a QPointer so it reads null once the dialog object is destroyed,
// including after the failed creation in Open.
QPointer<CFrameDlg>& TheDialog() {
  static QPointer<CFrameDlg> dialog;
  return dialog;
}

}  // namespace

CWaveWnd* CFrameDlg::Window() const {
  return window_.data();
}

CFrameDlg* CFrameDlg::Instance() {
  return TheDialog();
}

CFrameDlg::CFrameDlg() {
  setAttribute(Qt::WA_DeleteOnClose);
  SetHelpContext(kHelpId);
}

void CFrameDlg::Open(CWaveWnd& window, QWidget* parent) {
  // An open dialog only switches to the new window, taking that window's cursor, and comes to the
  // front; a second dialog is never created.
  if (CFrameDlg* open = Instance()) {
    open->SetWindow(&window, true);
    open->show();
    open->raise();
    open->activateWindow();
    return;
  }
  auto* dialog = new CFrameDlg();
  TheDialog() = dialog;
  // SetWindow runs before the controls exist; OnInitDialog calls EnableControls again once they
  // do.
  dialog->SetWindow(&window, true);
  if (!dialog->CreateModeless(kTemplateId, parent, true, true)) {
    // Deleting the dialog also clears TheDialog through the QPointer.
    delete dialog;
    return;
  }
  dialog->show();
}

// The strip span is four frame lengths, or the whole file when it is shorter, centred on the
// cursor and clamped into [0, n - span]. The first frame starts (1 - r/2) L before the cursor and
// the second (1 - r) L after the first, so their common part is r L long and centred on the
// cursor. Example: cursor 10000, n 100000, L 1000, r 0.5 gives span 4000 from 8000, first 9250,
// second 9750, common part 9750 to 10250.
FrameLayout CFrameDlg::Layout(std::int64_t cursor, std::int64_t n, std::int64_t l, double r) {
  FrameLayout out;
  out.span = std::min(4 * l, n);
  out.spanStart = cursor - out.span / 2;
  if (out.spanStart < 0) {
    out.spanStart = 0;
  } else if (out.spanStart > n - out.span) {
    out.spanStart = n - out.span;
  }
  // part truncates toward zero, so a factor below zero gives an offset below zero.
  const auto part = [l](double factor) { return static_cast<std::int64_t>(std::trunc(factor * static_cast<double>(l))); };
  out.first = std::max<std::int64_t>(cursor - part(1 - r / 2), 0);
  // Near the file end the pair is pulled back so the second frame ends at n: with n 100000, L
  // 1000, r 0.5 and cursor 99900, first becomes 100000 - 1500 = 98500 and second 99000.
  if (out.first > n - l) out.first = std::max<std::int64_t>(n - part(2 - r), 0);
  out.second = out.first + part(1 - r);
  if (out.second < 0) {
    out.second = 0;
  } else if (out.second > n - l) {
    out.second = n - l;
  }
  out.usable = l >= 1 && out.span >= 3 * l;
  return out;
}

void CFrameDlg::SetWindow(CWaveWnd* window, bool takeCursor) {
  // change_ counts window switches since the last layout taken from a cursor report; comparing
  // before the assignment also counts a return to the same window after an unusable layout had
  // cleared window_.
  if (window != window_) ++change_;
  window_ = window;
  if (window_) {
    if (takeCursor) cursor_ = window_->GetCursor();
    // The frame length in frames is the local play time times the sample rate, truncated: 0.25 at
    // 44100 gives 11025.
    length_ = static_cast<std::int64_t>(
        std::trunc(static_cast<double>(window_->LocalPlayTime()) * static_cast<double>(window_->GetSampleRate())));
    // With takeCursor false, cursor_ keeps the value OnWindowCursor stored.
    const FrameLayout layout = Layout(cursor_, window_->GetLength(), length_, r_);
    span_ = layout.span;
    spanStart_ = layout.spanStart;
    first_ = layout.first;
    second_ = layout.second;
    // A frame length of 0 (a local play time shorter than one frame) or a file shorter
    // than three frame lengths leaves the dialog without a window.
    if (!layout.usable) window_ = nullptr;
  }
  EnableControls();
}

void CFrameDlg::EnableControls() {
  for (unsigned id : {kSet, kRemove, kCenter, kFirstLeft, kFirstRight, kPlayFirst, kSecondLeft, kSecondRight,
                      kPlaySecond, kPlayCommon, kPlayBoth}) {
    if (QWidget* control = GetDlgItem(id)) control->setEnabled(window_ != nullptr);
  }
  for (unsigned id : {kFirstStrip, kSecondStrip}) {
    if (QWidget* strip = GetDlgItem(id)) strip->update();
  }
}

void CFrameDlg::OnWindowCursor(std::int64_t pos) {
  cursor_ = pos;
  // Only after a window switch does a cursor report lay the frames out again, around the new
  // cursor; otherwise the frames stay put and only the cursor mark moves on the strips.
  if (change_ > 0 && window_ && length_ > 0) {
    // The present frames give r_, so the new layout keeps second - first at (1 - r_) L. Frames at
    // 9250 and 9750 with L 1000 give r_ 0.5; a second frame left of the first gives r_ above 1,
    // and the offset stays negative.
    r_ = static_cast<double>(first_ + length_ - second_) / static_cast<double>(length_);
    SetWindow(window_, false);
    change_ = 0;
  }
  for (unsigned id : {kFirstStrip, kSecondStrip}) {
    if (QWidget* strip = GetDlgItem(id)) strip->update();
  }
}

bool CFrameDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  for (unsigned id : {kFirstStrip, kSecondStrip}) {
    if (QWidget* strip = GetDlgItem(id)) strip->installEventFilter(this);
  }
  for (int i = 0; i < 4; ++i) {
    auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(kArrows[i]));
    if (!button) continue;
    // One single-shot timer per arrow, indexed like kArrows.
    timers_[i] = new QTimer(this);
    timers_[i]->setSingleShot(true);
    const unsigned id = kArrows[i];
    // A press steps at once and starts the repetition; the button's click does nothing.
    connect(button, &QAbstractButton::pressed, this, [this, i, id] {
      StepArrow(id);
      timers_[i]->start(kFirstRepeatMs);
    });
    connect(timers_[i], &QTimer::timeout, this, [this, i, id, button] {
      // The timer only steps while the button is still held; after a release it is not started
      // again, so the chain ends.
      if (!button->isDown()) return;
      StepArrow(id);
      // After the first 400 ms delay each further step re-arms at 100 ms.
      timers_[i]->start(kRepeatMs);
    });
  }
  EnableControls();
  return true;
}

int CFrameDlg::ArrowIndex(unsigned id) const {
  for (int i = 0; i < 4; ++i)
    if (kArrows[i] == id) return i;
  return -1;
}

void CFrameDlg::StepArrow(unsigned id) {
  if (!window_) return;
  // A step is one fortieth of the strip span and at least one frame: a span of 4000 moves a frame
  // by 100.
  const std::int64_t step = std::max<std::int64_t>(span_ / 40, 1);
  const std::int64_t lowest = spanStart_;
  const std::int64_t highest = spanStart_ + span_ - length_;
  switch (id) {
    case kFirstLeft:
      // Each arrow stops a frame at the strip's edges: lowest for its start, highest for the start
      // that keeps the whole frame on the strip. A frame already beyond an edge is not pulled
      // back, only kept from moving further out.
      first_ = std::max(first_ - step, std::min(lowest, first_));
      break;
    case kFirstRight:
      first_ = std::min(first_ + step, std::max(highest, first_));
      break;
    case kSecondLeft:
      second_ = std::max(second_ - step, std::min(lowest, second_));
      break;
    case kSecondRight:
      second_ = std::min(second_ + step, std::max(highest, second_));
      break;
    default:
      return;
  }
  for (unsigned strip : {kFirstStrip, kSecondStrip}) {
    if (QWidget* w = GetDlgItem(strip)) w->update();
  }
}

bool CFrameDlg::Overlaps() const {
  // The frames share samples when the later start lies before the earlier frame's end; their
  // common part is [later start, earlier start + L).
  return std::max(first_, second_) < std::min(first_, second_) + length_;
}

void CFrameDlg::PlayFrame(std::int64_t start, std::int64_t end) {
  if (window_) window_->PlayRange(start, end);
}

void CFrameDlg::OnCommand(unsigned id) {
  // Arrow clicks are ignored because the pressed handler from OnInitDialog has already stepped.
  if (ArrowIndex(id) >= 0) return;  // the arrows act on their press
  switch (id) {
    case kPlayFirst:
      PlayFrame(first_, first_ + length_);
      return;
    case kPlaySecond:
      PlayFrame(second_, second_ + length_);
      return;
    case kPlayBoth:
      PlayFrame(first_, first_ + length_);
      PlayFrame(second_, second_ + length_);
      return;
    case kPlayCommon:
      if (Overlaps()) PlayFrame(std::max(first_, second_), std::min(first_, second_) + length_);
      return;
    case kSet:
      if (!window_) return;
      // Set stores the common part; frames that no longer overlap clear the window's frame range,
      // as Remove does.
      if (Overlaps()) {
        window_->SetFrameRange(std::max(first_, second_), std::min(first_, second_) + length_);
      } else {
        window_->SetFrameRange(-1, -1);
      }
      return;
    case kRemove:
      if (window_) window_->SetFrameRange(-1, -1);
      return;
    case kCenter:
      if (!window_ || length_ <= 0) return;
      // Center lowers change_ by one; SetWindow below does not raise it, since the window is the
      // same.
      --change_;
      // The present offset becomes r_, and the frames are laid out again around the window's own
      // cursor.
      r_ = static_cast<double>(first_ + length_ - second_) / static_cast<double>(length_);
      SetWindow(window_, true);
      return;
    default:
      CSkinDialog::OnCommand(id);
      return;
  }
}

void CFrameDlg::OnCancel() {
  // Hidden and deleted later; Instance() is null from now on.
  hide();
  TheDialog() = nullptr;
  deleteLater();
}

bool CFrameDlg::eventFilter(QObject* watched, QEvent* event) {
  auto* strip = qobject_cast<QWidget*>(watched);
  if (strip && (strip == GetDlgItem(kFirstStrip) || strip == GetDlgItem(kSecondStrip))) {
    if (event->type() == QEvent::Paint) {
      // Each strip shows its own frame (upper first_, lower second_) over the same span, common
      // part and cursor.
      PaintStrip(strip, strip == GetDlgItem(kFirstStrip) ? first_ : second_);
      return true;
    }
    if (event->type() == QEvent::MouseButtonPress) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton) ClickStrip(strip, static_cast<int>(mouse->position().x()));
      // Presses on a strip are consumed here, so no other handler sees them.
      return true;
    }
  }
  return CSkinDialog::eventFilter(watched, event);
}

void CFrameDlg::ClickStrip(QWidget* strip, int x) {
  if (!window_ || span_ <= 0) return;
  // The strip's 1-pixel border is left out.
  const QRect r = strip->rect().adjusted(1, 1, -1, -1);
  if (r.width() <= 0) return;
  // Maps the click linearly across the span: with a 298-pixel inner width, span 4000 and span
  // start 8000, a click 149 pixels in gives 150 * 4000 / 298 + 8000 = 10013.
  const std::int64_t pos = static_cast<std::int64_t>(x - r.left() + 1) * span_ / r.width() + spanStart_;
  window_->SetCursorPos(pos, true, true, false);
}

void CFrameDlg::PaintStrip(QWidget* strip, std::int64_t start) {
  QPainter painter(strip);
  const QRect r = strip->rect().adjusted(1, 1, -1, -1);
  painter.fillRect(r, Qt::black);
  if (!window_) {
    // Without a window only the upper strip carries the message; both stay black.
    if (strip == GetDlgItem(kFirstStrip)) {
      painter.setFont(GetDialogBoldFont());
      painter.setPen(QColor(0, 0, 255));
      painter.drawText(r.adjusted(0, 2, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                       QString::fromStdString(plat::LoadString(kTooShortId)));
    }
    return;
  }
  const int w = r.width();
  // Positions to x in 64 bits: pixel x span products pass 2^31 on long files.
  const auto toX = [&](std::int64_t sample) {
    return r.left() + static_cast<int>(span_ > 0 ? (sample - spanStart_) * w / span_ : 0);
  };
  painter.setPen(QColor(0, 255, 255));
  painter.setBrush(QColor(0, 0, 255));
  // The frame itself is a blue box with a cyan edge from its start to its end.
  painter.drawRect(QRect(QPoint(toX(start), r.top()), QPoint(toX(start + length_), r.bottom())));
  if (Overlaps()) {
    // The common part is bounded by two cyan lines and hatched with diagonals six pixels apart,
    // clipped to it. The hatching starts one strip height to the left so the first diagonals also
    // cover the left corner.
    const int x1 = toX(std::max(first_, second_));
    const int x2 = toX(std::min(first_, second_) + length_);
    painter.setPen(QColor(0, 255, 255));
    painter.drawLine(x1, r.top(), x1, r.bottom());
    painter.drawLine(x2 - 1, r.top(), x2 - 1, r.bottom());
    painter.save();
    painter.setClipRect(QRect(QPoint(x1, r.top()), QPoint(x2 - 1, r.bottom())));
    for (int x = x1 - r.height(); x < x2; x += 6) painter.drawLine(x, r.bottom(), x + r.height(), r.top());
    painter.restore();
  }
  // The cursor (outside the strips when it lies outside the span).
  if (cursor_ >= spanStart_ && cursor_ <= spanStart_ + span_) {
    const int x = toX(cursor_) - 1;
    painter.setPen(QColor(255, 255, 0));
    painter.drawLine(x, r.top(), x, r.bottom());
  }
}
