// The wave window's File info command: the header of a soundfile outside every soundtree
// (with the offer to register it), and the info record of one that belongs to a soundtree
// (the INF file beside it), shown in the info dialog and written back.

#include "platform/UserServices.h"
#include "shell/wavewnd/FileInfoDlg.h"
#include "shell/dialogs/SoundInfoDlg.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/SoundInfo.h"

bool CWaveWnd::ReadInfoFile(CSoundInfo& info) const {
  std::string name;
  if (!GetInfoFileName(path_, name) || !info.Load(name)) return false;
  // A RAW file's record names the file as this window has it.
  if (raw_) info.path = path_;
  return true;
}

bool CWaveWnd::WriteInfoFile(CSoundInfo& info) const {
  std::string name;
  if (raw_ || !GetInfoFileName(path_, name)) return false;
  return info.Save(name);
}

void CWaveWnd::OnFileInfo() {
  if (!NameTemporaryFile()) return;
  if (!HasInfoFile(path_)) {
    // A file outside every soundtree: its header, with the offer to register it.
    WAVEFILEHEADER header;
    file_.GetHeader(&header);
    CFileInfoDlg dialog(this, header, path_, true);
    if (dialog.DoModal() != static_cast<int>(CFileInfoDlg::kRegisterId)) return;
    if (!RegisterFile(false)) return;
  }
  EditInfoRecord();
}

void CWaveWnd::EditInfoRecord() {
  CSoundInfo info;
  // An info file that cannot be read is reported by the record and left as it is.
  if (!ReadInfoFile(info)) return;
  // Cancel leaves the info file untouched.
  CSoundInfoDlg dialog(info, this);
  if (dialog.DoModal() == plat::IDOK) WriteInfoFile(info);
  ReadInfoFlags();
}
