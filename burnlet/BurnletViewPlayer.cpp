// The transport of the playlist view: the player it owns, the next entry by play mode, and
// the play-mode button.
#include <QListWidget>
#include <QMetaObject>

#include "burnlet/BurnletDoc.h"
#include "burnlet/BurnletView.h"

namespace {
constexpr const char* kModeCaptions[3] = {"#BMP_MODELOOP2", "#BMP_MODESINGLE1", "#BMP_MODESAMPLE"};
}  // namespace

void CBurnletView::StartPlayer() {
  const int s = Selection();
  currentIndex_ = s >= 0 ? s : 0;
  if (currentIndex_ >= doc_.GetCount()) return;
  unopened_ = 0;
  QWidget* panel = GetDlgItem(kPanelLeft);
  const QPoint at = panel->mapToGlobal(QPoint(5, 5));
  player_ = std::make_unique<CPlaylistPlayerDlg>(doc_.GetPath(currentIndex_), this);
  player_->CreateModeless(CPlaylistPlayerDlg::kTemplateId, this, false, false, &at);
  player_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  player_->move(at);
  player_->show();
  player_->SetFileTitle(doc_.GetTitle(currentIndex_));
  player_->SetSampleLimit(playMode_ == kSample ? kSampleSeconds : 0.0f);
  player_->Play();
}

void CBurnletView::OnPlayList() {
  if (!player_) {
    StartPlayer();
  } else if (paused_) {
    paused_ = false;
    player_->PauseToggle();
  }
}

void CBurnletView::OnStop() {
  if (!player_) return;
  player_->Stop();
  player_.reset();
  // A new player starts unpaused, so the pause state goes with the old one.
  paused_ = false;
}

void CBurnletView::OnNextTrack() {
  if (player_) player_->Stop();
}

int CBurnletView::Prev(int i) const {
  if (i - 1 >= 0) return i - 1;
  return playMode_ == kLoop ? doc_.GetCount() - 1 : i;
}

void CBurnletView::OnPreviousTrack() {
  int p = Prev(currentIndex_);
  currentIndex_ = p;
  SelectEntry(p);
  if (player_) {
    // The end of the file adds one, so the step lands on the entry before the playing one.
    p = Prev(p);
    currentIndex_ = p;
    SelectEntry(p);
    player_->Stop();
  }
}

void CBurnletView::OnPause() {
  if (!player_) return;
  player_->PauseToggle();
  paused_ = !paused_;
}

void CBurnletView::OnPlayMode() {
  playMode_ = (playMode_ + 1) % 3;
  Bitmaps().Remove(kPlayMode);
  SetItemText(kPlayMode, kModeCaptions[playMode_]);
  if (QWidget* button = GetDlgItem(kPlayMode)) button->update();
}

void CBurnletView::OnPlayerFileEnded() {
  const int count = doc_.GetCount();
  bool ends = player_ && player_->Failed();
  // An entry whose soundfile cannot be opened (its message shown) is passed over as if it
  // had played; once every entry of the list failed in a row the playing ends.
  unopened_ = player_ && !player_->Opened() ? unopened_ + 1 : 0;
  if (unopened_ >= count) ends = true;
  int next = currentIndex_ + 1;
  if (playMode_ == kLoop) {
    if (next >= count) next = 0;
  } else if (next >= count) {
    next = currentIndex_;
    ends = true;
  }
  // The list may have changed under the player (Remove, New, Open): an index outside it ends
  // the playing instead of reaching past the entries.
  if (next < 0 || next >= count) ends = true;
  currentIndex_ = next;
  SelectEntry(next);
  if (ends) {
    QMetaObject::invokeMethod(this, [this] { OnCommand(kStop); }, Qt::QueuedConnection);
    return;
  }
  if (!player_) return;
  player_->SetFileTitle(doc_.GetTitle(next));
  player_->OpenFile(doc_.GetPath(next));
  player_->SetSampleLimit(playMode_ == kSample ? kSampleSeconds : 0.0f);
  player_->Play();
}
