// The file browser of the playlist view: drives, directories and files of the current
// directory, and the commands that act on the selected files.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QListWidget>
#include <algorithm>

#include "burnlet/BurnletDoc.h"
#include "burnlet/BurnletView.h"
#include "burnlet/BurnletViewDraw.h"
#include "burnlet/PlayFileDlg.h"
#include "burnlet/PlaylistInfoDlg.h"
#include "burnlet/SoundfileOpen.h"
#include "platform/StringTable.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "ui/Cp1252.h"
#include "ui/Resources.h"

namespace {

// Answers "/" when getcwd fails, for instance when the path is longer than the 4096-byte buffer or
// the current directory was removed, so the browser always has a directory to list.
std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  return getcwd(buffer.data(), buffer.size()) ? std::string(buffer.data()) : std::string("/");
}

// Names are shown in lower case; the real name stays with the item, byte for byte.
QListWidgetItem* NamedItem(const std::string& name) {
  // Every path the browser builds is read back from kRealNameRole, so two names that differ only
  // in case still reach their own files.
  auto* item = new QListWidgetItem(FromPath(name).toLower());
  item->setData(kRealNameRole, QByteArray::fromStdString(name));
  return item;
}

struct DirectoryListing {
  std::vector<std::string> directories;
  std::vector<std::string> files;
};

// The entries of the directory, hidden ones (a leading '.') left out, each list sorted as
// shown (lower case).
DirectoryListing ListDirectory(const std::string& path) {
  DirectoryListing listing;
  DIR* dir = opendir(path.c_str());
  if (!dir) return listing;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // The leading-dot test also drops "." and "..", so going up is done only through the path
    // components.
    if (name.empty() || name[0] == '.') continue;
    struct stat st {};
    // stat follows links: a link to a directory is listed as a directory, and an entry stat cannot
    // read, such as a link to nothing, is left out.
    if (stat((path + "/" + name).c_str(), &st) != 0) continue;
    (S_ISDIR(st.st_mode) ? listing.directories : listing.files).push_back(name);
  }
  closedir(dir);
  auto byShown = [](const std::string& a, const std::string& b) {
    return FromPath(a).toLower() < FromPath(b).toLower();
  };
  std::sort(listing.directories.begin(), listing.directories.end(), byShown);
  std::sort(listing.files.begin(), listing.files.end(), byShown);
  return listing;
}

unsigned DrivePicture(DriveKind kind) {
  switch (kind) {
    case DriveKind::Removable: return kRemovableDriveBitmap;
    case DriveKind::Remote: return kRemoteDriveBitmap;
    case DriveKind::CdRom: return kCdDriveBitmap;
    case DriveKind::Fixed: break;
  }
  return kFixedDriveBitmap;
}

}  // namespace

// Row 0 is "/" itself, so a separator goes in only before rows 2 and later: rows /, home, music
// give "/home/music"; depth 1 gives "/".
std::string CBurnletView::BrowserDirectory() const {
  std::string path;
  QListWidget* dirs = DirectoryBox();
  for (int k = 0; k < pathDepth_ && k < dirs->count(); ++k) {
    if (k > 1) path += '/';
    path += dirs->item(k)->data(kRealNameRole).toByteArray().toStdString();
  }
  return path;
}

std::string CBurnletView::FilePathOfRow(int row) const {
  std::string path = BrowserDirectory();
  // The root already ends in a slash: at "/", a file x.wav gives "/x.wav", not "//x.wav".
  if (path.empty() || path.back() != '/') path += '/';
  return path + FileListBox()->item(row)->data(kRealNameRole).toByteArray().toStdString();
}

void CBurnletView::FillDriveAndDirectoryLists() {
  const std::string here = CurrentDirectory();
  QComboBox* drives = DriveBox();
  drives->clear();
  mounts_ = SystemMountPoints();
  std::sort(mounts_.begin(), mounts_.end(), [](const MountPoint& a, const MountPoint& b) { return a.path < b.path; });
  int current = 0;
  std::size_t best = 0;
  for (std::size_t i = 0; i < mounts_.size(); ++i) {
    const MountPoint& m = mounts_[i];
    const unsigned picture = DrivePicture(m.kind);
    drives->addItem(QIcon(LoadPlainBitmap(picture)), QString::fromStdString(m.path));
    drives->setItemData(static_cast<int>(i), static_cast<int>(picture), kPictureRole);
    drives->setItemData(static_cast<int>(i), QString::fromStdString(m.path), kRealNameRole);
    // The "+ "/"" test keeps "/media/cd2" from matching a mount at "/media/cd". The longest match
    // wins: with here "/media/cd/music" and mounts "/" and "/media/cd" the combo shows
    // "/media/cd".
    const bool under = m.path == "/" || here == m.path || here.rfind(m.path + "/", 0) == 0;
    if (under && m.path.size() >= best) {
      best = m.path.size();
      current = static_cast<int>(i);
    }
  }
  drives->setCurrentIndex(current);
  currentMount_ = mounts_.empty() ? std::string("/") : mounts_[static_cast<std::size_t>(current)].path;

  // The path components go on top: "/" first, then each directory down to the current one.
  std::vector<std::string> components{"/"};
  // Empty parts from doubled or trailing slashes are skipped: "/home/music" gives "/", "home",
  // "music" and pathDepth_ 3.
  std::size_t start = 1;
  while (start < here.size()) {
    const std::size_t slash = here.find('/', start);
    const std::string part = here.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!part.empty()) components.push_back(part);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  QListWidget* dirs = DirectoryBox();
  pathDepth_ = static_cast<int>(components.size());
  // The components go above the rows already present, which must be just the subdirectories as
  // FillFileList left them; the subdirectories end up one level deeper than the last component.
  for (int k = 0; k < pathDepth_; ++k) {
    QListWidgetItem* item = NamedItem(components[static_cast<std::size_t>(k)]);
    item->setData(kIndentRole, k);
    item->setData(kPictureRole, static_cast<int>(k == pathDepth_ - 1 ? kFolderCurrentBitmap : kFolderOpenBitmap));
    dirs->insertItem(k, item);
  }
  for (int row = pathDepth_; row < dirs->count(); ++row) {
    dirs->item(row)->setData(kIndentRole, pathDepth_);
    dirs->item(row)->setData(kPictureRole, static_cast<int>(kFolderBitmap));
  }
}

void CBurnletView::FillFileList() {
  // The document's directory is noted, never entered: the browser stays where the user took it.
  directory_ = doc_.GetDirectory();
  // The subdirectories are added first, and FillDriveAndDirectoryLists then inserts the path
  // components above them, so this order is needed.
  const DirectoryListing listing = ListDirectory(CurrentDirectory());

  QListWidget* dirs = DirectoryBox();
  dirs->clear();
  for (const std::string& name : listing.directories) dirs->addItem(NamedItem(name));
  FillDriveAndDirectoryLists();

  QListWidget* files = FileListBox();
  // Signals are held so no selection handler runs on a half-filled list; the name edit and buttons
  // are updated once afterwards.
  files->blockSignals(true);
  files->clear();
  const bool wavesOnly = FileTypeBox()->currentIndex() == 1;
  for (const std::string& name : listing.files) {
    if (!wavesOnly || GetFileKind(name) == kFileKindWav) files->addItem(NamedItem(name));
  }
  files->blockSignals(false);
  UpdateFileNameEdit();
  UpdateButtons();
  SetPathLabel(kDirectoryText, BrowserDirectory());
}

void CBurnletView::OnDblclkDirectories() {
  QListWidget* dirs = DirectoryBox();
  const int k = dirs->currentRow();
  if (k < 0) return;
  // A component row is rebuilt from the rows above it; for a subdirectory row n is pathDepth_.
  // With rows /, home, music and "jazz" below: "/" + "home" + "/" + "music" + "/" + "jazz" =
  // "/home/music/jazz".
  const int n = std::min(k, pathDepth_);
  std::string path;
  for (int i = 0; i < n; ++i) {
    path += dirs->item(i)->data(kRealNameRole).toByteArray().toStdString();
    if (i > 0) path += '/';
  }
  path += dirs->item(k)->data(kRealNameRole).toByteArray().toStdString();
  // The document is told only when chdir succeeded; the lists are refilled either way, so a failed
  // change leaves the browser where it was.
  if (chdir(path.c_str()) == 0) doc_.SetDirectory();
  FillFileList();
}

void CBurnletView::OnSelchangeDrives() {
  QComboBox* drives = DriveBox();
  const int index = drives->currentIndex();
  if (index < 0) {
    FillFileList();
    return;
  }
  const std::string mount = drives->itemData(index, kRealNameRole).toString().toStdString();
  // On failure the combo goes back to the drive shown before, or to the first entry if that is no
  // longer listed, and the lists stay unchanged.
  if (chdir(mount.c_str()) != 0) {
    ShowError(plat::LoadString(IDS_DRIVE_NOT_RESPONDING));
    const int previous = drives->findData(QString::fromStdString(currentMount_), kRealNameRole);
    drives->setCurrentIndex(std::max(previous, 0));
    return;
  }
  FillFileList();
}

void CBurnletView::OnPlay() {
  QListWidget* files = FileListBox();
  for (int row = 0; row < files->count(); ++row) {
    if (!files->item(row)->isSelected()) continue;
    CPlayFileDlg dialog(FilePathOfRow(row), this);
    dialog.PlayRange(-1, -1);
    return;  // only the first selected file plays
  }
}

void CBurnletView::OnFileInfo() {
  QListWidget* files = FileListBox();
  for (int row = 0; row < files->count(); ++row) {
    if (!files->item(row)->isSelected()) continue;
    const std::string path = FilePathOfRow(row);
    CWaveFile file;
    WAVEFILEHEADER header;
    // A file that does not open as a soundfile is passed over; each one is closed before its own
    // dialog runs, which is given only its header and path.
    if (!OpenSoundfileReadOnly(file, path, &header)) continue;
    file.Close();
    CPlaylistInfoDlg dialog(this, &header, path, false);
    RunDialog(dialog);
  }
  // Looking at a browser file leaves the playlist and its selection as they were.
  UpdatePlaylistList();
}
