// Arrangement of the sound windows in the MDI area: the program's Strip layout (binary
// windows stacked at the bottom at their smallest height, wave windows sharing the rest,
// or columns when they do not fit), Tile, Cascade and the row of minimised windows.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>
#include <cctype>
#include <cmath>

#include <QStyle>

#include "shell/frame/MainMDIFrame.h"
#include "shell/frame/StripLayout.h"
#include "storage/MessageBoxes.h"

namespace {

bool IsIconic(ISoundWindow* window) {
  return window->SubWindow()->isMinimized();
}

// path with its last three characters replaced by "WAV": a detection file sorts beside
// its soundfile.
std::string WaveKey(const std::string& path) {
  return path.size() < 3 ? path : path.substr(0, path.size() - 3) + "WAV";
}

int CompareIgnoringCase(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int ca = std::toupper(static_cast<unsigned char>(a[i]));
    const int cb = std::toupper(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Negative when a comes first. Binary windows compare by their paths, byte by byte in
// ascending order for Tile, without regard to case in descending order for Strip.
int CompareWindows(ISoundWindow* a, ISoundWindow* b, bool forStrip) {
  if (IsIconic(a) != IsIconic(b)) return IsIconic(a) ? 1 : -1;
  const bool waveA = a->GetKind() == kWaveWindowKind;
  const bool waveB = b->GetKind() == kWaveWindowKind;
  if (waveA != waveB) return waveA ? -1 : 1;
  if (!waveA) {
    if (forStrip) return -CompareIgnoringCase(a->GetPathName(), b->GetPathName());
    return a->GetPathName().compare(b->GetPathName());
  }
  const int byName = CompareIgnoringCase(WaveKey(a->GetPathName()), WaveKey(b->GetPathName()));
  if (byName != 0) return byName;
  if (a->IsRawFile() != b->IsRawFile()) return a->IsRawFile() ? 1 : -1;
  return 0;
}

void Place(ISoundWindow* window, int x, int y, int width, int height) {
  window->SubWindow()->setGeometry(x, y, width, height);
  window->SubWindow()->show();
}

// Places the windows in a grid: rows of windows one under another (horizontal) or columns
// side by side (vertical).
void TileWindows(const std::vector<ISoundWindow*>& windows, const QSize& area, bool horizontal) {
  const int n = static_cast<int>(windows.size());
  if (n == 0) return;
  const int groups = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(n))));
  int index = 0;
  for (int g = 0; g < groups; ++g) {
    const int inGroup = n / groups + (g >= groups - n % groups ? 1 : 0);
    for (int k = 0; k < inGroup && index < n; ++k, ++index) {
      if (horizontal) {
        const int w = area.width() / groups;
        const int h = area.height() / inGroup;
        Place(windows[index], g * w, k * h, w, h);
      } else {
        const int h = area.height() / groups;
        const int w = area.width() / inGroup;
        Place(windows[index], k * w, g * h, w, h);
      }
    }
  }
}

std::vector<ISoundWindow*> NotIconic(const std::vector<ISoundWindow*>& windows) {
  std::vector<ISoundWindow*> out;
  std::copy_if(windows.begin(), windows.end(), std::back_inserter(out),
               [](ISoundWindow* w) { return !IsIconic(w); });
  return out;
}

std::vector<ArrangedWindow> Facts(const std::vector<ISoundWindow*>& windows) {
  std::vector<ArrangedWindow> facts;
  for (ISoundWindow* window : windows)
    facts.push_back({window->GetKind() == kBinaryWindowKind, IsIconic(window), window->GetMinTrackHeight()});
  return facts;
}

void ApplyPlaces(const std::vector<ISoundWindow*>& windows, const ArrangeResult& result) {
  for (const ArrangeResult::Place& place : result.places) {
    const QRect& r = place.rect;
    Place(windows[static_cast<std::size_t>(place.index)], r.x(), r.y(), r.width(), r.height());
  }
}

// Puts the windows (given top first) in the MDI area's order by the comparison, the first
// on top. Each raised window is drawn again, so only the ones out of place are raised: the
// longest tail of the new order whose windows already lie in that order stays below them.
void OrderWindows(std::vector<ISoundWindow*> windows, bool forStrip) {
  const std::vector<ISoundWindow*> stacked = windows;
  std::stable_sort(windows.begin(), windows.end(), [forStrip](ISoundWindow* a, ISoundWindow* b) {
    return CompareWindows(a, b, forStrip) < 0;
  });
  std::size_t kept = windows.size();
  auto from = stacked.rbegin();  // the old order from the bottom up
  for (; kept > 0; --kept) {
    const auto at = std::find(from, stacked.rend(), windows[kept - 1]);
    if (at == stacked.rend()) break;
    from = std::next(at);
  }
  for (std::size_t i = kept; i > 0; --i) windows[i - 1]->SubWindow()->raise();
  PumpMessages();
}

// The windows, put in strip order, already stand at their strip places: the strip needs no
// more than the order.
bool StripPlacesKept(const std::vector<ISoundWindow*>& windows, const QSize& area) {
  std::vector<ISoundWindow*> ordered = windows;
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](ISoundWindow* a, ISoundWindow* b) { return CompareWindows(a, b, true) < 0; });
  const ArrangeResult result = StripLayout(area, Facts(ordered));
  if (result.outcome != ArrangeResult::Outcome::Placed) return false;
  return std::all_of(result.places.begin(), result.places.end(), [&](const ArrangeResult::Place& place) {
    const QMdiSubWindow* sub = ordered[static_cast<std::size_t>(place.index)]->SubWindow();
    return sub->isVisible() && !sub->isMaximized() && sub->geometry() == place.rect;
  });
}

}  // namespace

void CMainMDIFrame::AutoStrip() {
  if (settings_.automaticStrip && !closing_) OnStrip();
}

void CMainMDIFrame::OnStrip() {
  if (!mdiArea_) return;
  const bool saved = redrawLocked_;
  if (ISoundWindow* active = ActiveSoundWindow(); active && active->SubWindow()->isMaximized()) {
    active->SubWindow()->showNormal();
  }
  // Strip again over windows that were not moved since: only their order is made again,
  // without locking and redrawing the whole area.
  if (StripPlacesKept(CollectSoundWindows(), mdiArea_->viewport()->size())) {
    OrderWindows(CollectSoundWindows(), true);
    return;
  }
  LockRedraw(true);
  OrderWindows(CollectSoundWindows(), true);
  const std::vector<ISoundWindow*> windows = CollectSoundWindows();
  const ArrangeResult result = StripLayout(mdiArea_->viewport()->size(), Facts(windows));
  PumpMessages();
  if (result.outcome == ArrangeResult::Outcome::Placed) {
    ApplyPlaces(windows, result);
  } else {
    StripByColumns();
  }
  LockRedraw(saved);
}

void CMainMDIFrame::StripByColumns() {
  const QSize area = mdiArea_->viewport()->size();
  OrderWindows(CollectSoundWindows(), false);
  const std::vector<ISoundWindow*> windows = CollectSoundWindows();
  const ArrangeResult result = ColumnLayout(area, Facts(windows));
  if (result.outcome == ArrangeResult::Outcome::SystemTile) {
    TileWindows(NotIconic(windows), area, false);
  } else {
    ApplyPlaces(windows, result);
  }
}

void CMainMDIFrame::OnTile() {
  const bool saved = redrawLocked_;
  LockRedraw(true);
  OrderWindows(CollectSoundWindows(), false);
  TileWindows(NotIconic(CollectSoundWindows()), mdiArea_->viewport()->size(), true);
  LockRedraw(saved);
}

void CMainMDIFrame::OnCascade() {
  const bool saved = redrawLocked_;
  LockRedraw(true);
  // One title bar's height between the windows; the MDI area's own cascade would shrink
  // each window to its size hint.
  const std::vector<ISoundWindow*> windows = NotIconic(CollectSoundWindows());
  const int step = std::max(style()->pixelMetric(QStyle::PM_TitleBarHeight), 16);
  const std::vector<QRect> rects = CascadeLayout(mdiArea_->viewport()->size(), static_cast<int>(windows.size()), step);
  // The topmost window ends at the front of the cascade.
  for (std::size_t i = 0; i < windows.size(); ++i) {
    ISoundWindow* window = windows[windows.size() - 1 - i];
    if (window->SubWindow()->isMaximized()) window->SubWindow()->showNormal();
    Place(window, rects[i].x(), rects[i].y(), rects[i].width(), rects[i].height());
    window->SubWindow()->raise();
  }
  LockRedraw(saved);
}

void CMainMDIFrame::OnArrangeIcons() {
  const bool saved = redrawLocked_;
  LockRedraw(true);
  const QSize area = mdiArea_->viewport()->size();
  int x = 0;
  int y = area.height();
  for (ISoundWindow* window : CollectSoundWindows()) {
    QMdiSubWindow* sub = window->SubWindow();
    if (!sub->isMinimized()) continue;
    const QSize size = sub->size();
    if (x > 0 && x + size.width() > area.width()) {
      x = 0;
      y -= size.height();
    }
    sub->move(x, y - size.height());
    x += size.width();
  }
  LockRedraw(saved);
}
