// The Record command: the name of the recording, the question for a file that already holds
// sound, the file in a wave window and the Record dialog on it.

#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "ui/FileDialog.h"
#include "ui/MainToolBar.h"
#include "ui/SkinDialog.h"

namespace {

constexpr unsigned kRecordTitleId = 5151;  // "Select a name of the file for recording"
constexpr unsigned kOverwriteId = 5027;    // "The file already exists. Overwrite?"
constexpr int kNameHelpContext = 20049;
constexpr unsigned kExistsTemplateId = 213;
constexpr unsigned kExistsHelpId = 20050;
constexpr char kRecordFileName[] = "WAVE.WAV";

// Overwrite (IDYES), Modify (IDNO) or Cancel for a file that holds sound.
DialogTemplate ExistsTemplate() {
  DialogTemplate t{kExistsTemplateId, "Record", QSize(380, 116), {}, false};
  t.controls.push_back({ControlKind::Label, kNoControlId,
                        "File with this filename already exists. Do you want to overwrite it or modify its "
                        "contents?",
                        QRect(16, 12, 348, 48), 0});
  t.controls.push_back({ControlKind::SkinButton, IDYES, "#@&Overwrite", QRect(24, 72, 100, 30), kCtlDefault});
  t.controls.push_back({ControlKind::SkinButton, IDNO, "#@&Modify", QRect(140, 72, 100, 30), 0});
  t.controls.push_back({ControlKind::SkinButton, IDCANCEL, "#@Cancel", QRect(256, 72, 100, 30), 0});
  return t;
}

const DialogTemplateRegistration kExistsTemplate(ExistsTemplate());

}  // namespace

void CMainMDIFrame::OnRecord() {
  newCancelled_ = false;
  std::string name = kRecordFileName;
  g_helpContextKind = 1;
  g_helpContextId = kNameHelpContext;
  bool chosen = false;
  for (;;) {
    chosen = ShowSaveFileDialog(nullptr, this, plat::LoadString(kRecordTitleId).c_str(), name, "wav", "",
                                {kWaveFilesFilter}, 1);
    if (!chosen || CheckOutputName(name, true, 0) == 0) break;
  }
  g_helpContextKind = 0;
  g_helpContextId = 0;
  if (!chosen) {
    newCancelled_ = true;
    return;
  }

  bool newRecording = true;
  if (FileExists(name)) {
    if (GetWaveFileFrames(name) > 0) {
      CSkinDialog question(kExistsTemplateId, this, true);
      question.SetHelpContext(kExistsHelpId);
      const int answer = question.DoModal();
      if (answer != IDYES && answer != IDNO) {
        newCancelled_ = true;
        return;
      }
      newRecording = answer == IDYES;
    } else if (GetPlainFileLength(name) > static_cast<std::int64_t>(WAVEFILEHEADER::kSize) &&
               AskYesNoId(kOverwriteId) != plat::IDYES) {
      // Not a soundfile with frames, yet not empty either: creating the recording empties
      // it, so the user says so first.
      newCancelled_ = true;
      return;
    }
  }
  // Overwrite empties the old file at once, before the dialog opens.
  if (newRecording) {
    CWaveFile file;
    if (!file.Open(name, OF_CREATE | OF_READWRITE)) return;
    file.Close();
  }

  if (toolBar_) toolBar_->HoldSynchroButton(true);
  const std::uint16_t syncSet = settings_.syncSet;
  settings_.syncSet = 0;
  ISoundWindow* window = OpenSoundWindow(name, false);
  settings_.syncSet = syncSet;
  if (window) {
    ++newFiles_;
    if (auto* wave = dynamic_cast<CWaveWnd*>(window)) wave->RunRecordDialog(newRecording);
  }
  if (toolBar_) toolBar_->HoldSynchroButton(false);
}
