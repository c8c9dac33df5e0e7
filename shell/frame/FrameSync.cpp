// Window synchronisation: the frame passes a change of one sound window (cursor, view,
// resolution, amplitude band, selection, in-window toolbar, shown channel, markers) on to the
// others, as the synchronisation set says; the toggle commands 501 to 508 and the
// Synchronization dialog (509) edit the set.

#include <algorithm>
#include <iterator>

#include "shell/frame/FrameCommand.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/dialogs/SyncDlg.h"
#include "shell/common/SyncTable.h"
#include "ui/MainToolBar.h"
#include "ui/SkinDialog.h"

const SyncItem g_syncTable[kSyncItemCount] = {
    {"C&ursor position", 0x0001, 501, 104}, {"&Resolution", 0x0002, 502, 105},
    {"&Multiplier", 0x0004, 503, 106},      {"&Offset", 0x0008, 504, 107},
    {"&Block", 0x0010, 505, 108},           {"M&arker", 0x0020, 507, 109},
    {"&Stereo", 0x0040, 506, 1000},         {"&Info", 0x0080, 508, 1001},
    {"&None", kSyncNoneBit, 0, 101},        {"&Full", kSyncFullBit, 0, 102},
};

namespace {

constexpr unsigned kSynchronizationCommand = 509;
constexpr int kSynchronizationHelpContext = 20028;

// Keeps a window from reporting while the frame changes it; its flag comes back afterwards.
class QuietWindow {
 public:
  explicit QuietWindow(ISoundWindow& window) : window_(window), was_(window.IsNotifying()) {
    window_.SetNotifying(false);
  }
  ~QuietWindow() { window_.SetNotifying(was_); }
  QuietWindow(const QuietWindow&) = delete;
  QuietWindow& operator=(const QuietWindow&) = delete;

 private:
  ISoundWindow& window_;
  bool was_;
};

// Position p of window from as the same time in window to: p x rate(to) / rate(from), in
// 64-bit integers so that the truncation is exact (no sample lost to a rounded quotient).
std::int64_t AtSameTime(std::int64_t p, const ISoundWindow& from, const ISoundWindow& to) {
  const std::int64_t fromRate = from.GetSampleRate();
  const std::int64_t toRate = to.GetSampleRate();
  if (fromRate <= 0 || toRate <= 0 || fromRate == toRate) return p;
  return p * toRate / fromRate;
}

// A window takes the source's cursor (target) and, with positions copied unchanged and the
// cursor where it should be, its display start too.
void FollowCursor(ISoundWindow& window, std::int64_t target, std::int64_t start, bool timeSync) {
  QuietWindow quiet(window);
  window.SetSynchronising(true);
  if (window.GetCursor() != target) window.SetCursorPos(target, true, true, true);
  if (window.GetCursor() == target && !timeSync && window.GetDisplayStart() != start) {
    window.SetDisplayStart(start, 0);
    window.Redraw();
  }
  window.SetSynchronising(false);
}

bool IsWave(const ISoundWindow& window) {
  return window.GetKind() == kWaveWindowKind;
}

bool Includes(int change, int item) {
  return change == item || change == kSyncAll;
}

void ToggleRoute(CMainMDIFrame& frame, unsigned id) {
  frame.OnToggleSyncItem(id);
}

}  // namespace

void CMainMDIFrame::AddSyncCommands(std::vector<FrameCommand>& commands) {
  for (int item = 0; item < kSyncItemNone; ++item)
    commands.push_back({g_syncTable[item].command, nullptr, 0, &ToggleRoute});
  commands.push_back({kSynchronizationCommand, &CMainMDIFrame::OnSynchronization, 0});
}

bool CMainMDIFrame::IsSyncItemOn(int item) const {
  if (item < 0 || item >= kSyncItemCount) return false;
  return (settings_.syncSet & g_syncTable[item].bit) != 0;
}

bool CMainMDIFrame::SyncsItem(int item) const {
  return (settings_.syncSet & kSyncFullBit) != 0 || IsSyncItemOn(item);
}

void CMainMDIFrame::Synchronize(ISoundWindow* source, int change) {
  if (settings_.syncSet & kSyncNoneBit) return;
  ISoundWindow* s = source ? source : ActiveSoundWindow();
  if (!IsLive(s)) return;
  std::vector<ISoundWindow*> others = CollectSoundWindows();
  others.erase(std::remove(others.begin(), others.end(), s), others.end());
  const bool timeSync = settings_.timeSync != 0;
  const std::int64_t cursor = s->GetCursor();
  const std::int64_t start = s->GetDisplayStart();
  const auto target = [&](const ISoundWindow& w, std::int64_t p) { return timeSync ? AtSameTime(p, *s, w) : p; };

  // Cursor and display start (by time, the view is centred where a cursor would be hidden).
  if ((change == kSyncCursor || change == kSyncAll || change == kSyncView) && SyncsItem(kSyncCursor) &&
      !(timeSync && change == kSyncView)) {
    if (timeSync) {
      const bool hidden = std::any_of(others.begin(), others.end(), [&](ISoundWindow* w) {
        const std::int64_t p = target(*w, cursor);
        return p < w->GetLength() && !w->IsPosVisible(p);
      });
      if (hidden) {
        // The source too is moved and centred here, with its reporting off like the others.
        std::vector<ISoundWindow*> all = others;
        all.push_back(s);
        for (ISoundWindow* w : all) {
          QuietWindow quiet(*w);
          w->SetCursorPos(target(*w, cursor), false, false, false);
          w->CenterOnCursor();
        }
      }
    }
    for (ISoundWindow* w : others) FollowCursor(*w, target(*w, cursor), start, timeSync);
  }

  // Centring by time: every window shows the time at the middle of the source's view.
  if (timeSync && change == kSyncView && SyncsItem(kSyncCursor)) {
    const std::int64_t centre =
        s->GetDisplayStart() + static_cast<std::int64_t>(s->GetColumnCount() / 2) * s->GetResolution();
    for (ISoundWindow* w : others) {
      const std::int64_t next =
          AtSameTime(centre, *s, *w) - static_cast<std::int64_t>(w->GetColumnCount() / 2) * w->GetResolution();
      if (next == w->GetDisplayStart()) continue;
      QuietWindow quiet(*w);
      w->SetDisplayStart(next, 0);
      w->Redraw();
    }
  }

  if (Includes(change, kSyncResolution) && SyncsItem(kSyncResolution)) {
    const int resolution = s->GetResolution();
    if (timeSync && change != kSyncAll) {
      QuietWindow quiet(*s);
      s->CenterOnCursor();
    }
    for (ISoundWindow* w : others) {
      if (w->GetResolution() == resolution) continue;
      {
        QuietWindow quiet(*w);
        w->SetResolution(resolution);
        if (SyncsItem(kSyncCursor) && timeSync && change != kSyncAll) w->CenterOnCursor();
      }
      if (SyncsItem(kSyncCursor) && !timeSync) FollowCursor(*w, cursor, start, false);
    }
  }

  if (Includes(change, kSyncOffset) && SyncsItem(kSyncOffset) && IsWave(*s)) {
    const int centre = s->GetVerticalCentre();
    for (ISoundWindow* w : others) {
      if (!IsWave(*w) || w->GetVerticalCentre() == centre) continue;
      QuietWindow quiet(*w);
      w->SetVerticalCentre(centre);
    }
  }

  if (Includes(change, kSyncMultiplier) && SyncsItem(kSyncMultiplier) && IsWave(*s)) {
    const int multiplier = s->GetMultiplier();
    for (ISoundWindow* w : others) {
      if (!IsWave(*w) || w->GetMultiplier() == multiplier) continue;
      QuietWindow quiet(*w);
      w->SetMultiplier(static_cast<unsigned>(multiplier));
    }
  }

  if (Includes(change, kSyncBlock) && SyncsItem(kSyncBlock)) {
    std::int64_t a = -1;
    std::int64_t b = -1;
    s->GetSelection(a, b);
    for (ISoundWindow* w : others) {
      QuietWindow quiet(*w);
      if (a == -1) {
        w->ClearSelection();
        continue;
      }
      const std::int64_t ta = target(*w, a);
      const std::int64_t tb = target(*w, b);
      std::int64_t wa = -1;
      std::int64_t wb = -1;
      w->GetSelection(wa, wb);
      if (wa != ta || wb != tb) w->SelectRange(ta, tb);
    }
  }

  if (Includes(change, kSyncInfo) && SyncsItem(kSyncInfo)) {
    const bool shown = s->IsToolBarVisible();
    for (ISoundWindow* w : others) {
      if (w->IsToolBarVisible() == shown) continue;
      QuietWindow quiet(*w);
      w->ShowToolBar(shown);
    }
  }

  if (Includes(change, kSyncStereo) && SyncsItem(kSyncStereo)) {
    const int channel = s->GetShownChannel();
    for (ISoundWindow* w : others) {
      if (static_cast<std::int16_t>(w->GetShownChannel()) == static_cast<std::int16_t>(channel)) continue;
      QuietWindow quiet(*w);
      w->SetShownChannel(channel);
    }
  }

  if (Includes(change, kSyncMarkers) && SyncsItem(kSyncMarkers) && IsWave(*s)) {
    const int count = s->GetMarkerCount();
    for (ISoundWindow* w : others) {
      if (!IsWave(*w)) continue;
      QuietWindow quiet(*w);
      for (int i = 0; i < count; ++i) {
        std::int64_t p = s->GetMarkerAt(i);
        // Only set markers are converted: an empty one stays empty.
        if (p >= 0) p = target(*w, p);
        const std::int64_t mine = w->GetMarkerAt(i);
        // A marker at position 0 is set too: ">= 0", so that it is removed as well.
        if (p < 0 && mine >= 0) {
          w->RemoveMarkerAt(i);
        } else if (p != mine) {
          w->SetMarkerAt(i, p);
        }
      }
      if (w->GetMarkerCount() != count) w->SetMarkerCount(count);
    }
  }
}

void CMainMDIFrame::OnToggleSyncItem(unsigned id) {
  const auto* end = std::begin(g_syncTable) + kSyncItemNone;
  const auto* item =
      std::find_if(std::begin(g_syncTable), end, [id](const SyncItem& row) { return row.command == id; });
  if (item == end) return;
  settings_.syncSet = static_cast<std::uint16_t>(settings_.syncSet ^ item->bit);
  Synchronize(nullptr, static_cast<int>(item - std::begin(g_syncTable)));
  ShowWindowOnToolBar(ActiveSoundWindow());
}

void CMainMDIFrame::OnSynchronization() {
  g_helpContextKind = 1;
  g_helpContextId = kSynchronizationHelpContext;
  {
    CSyncDlg dialog(settings_.syncSet, this);
    dialog.DoModal();
  }
  g_helpContextKind = 0;
  g_helpContextId = 0;
  Synchronize(nullptr, kSyncAll);
  ShowWindowOnToolBar(ActiveSoundWindow());
}
