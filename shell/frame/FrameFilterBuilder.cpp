// The frame's Filter Builder commands and the hooks that reach them.

#include <QMdiSubWindow>
#include <QMetaObject>
#include <QPointer>
#include <filesystem>

#include "analysis/FBPropPageDeHiss.h"
#include "analysis/FilterBuilderDlg.h"
#include "analysis/FilterItemSettings.h"
#include "restore/ClickDialogModel.h"
#include "restore/NoisePrintDlg.h"
#include "shell/app/FilterBuilderHooks.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/FileServices.h"
#include "storage/PathUtil.h"

namespace {

// Runs one of the dialogs; answers its result. source may be null (the builder).
int RunFilterDialog(CMainMDIFrame& frame, unsigned templateId, IAuditionHost* source,
                    const std::string* destination, std::vector<std::string>* results,
                    std::string* destinationOut) {
  // The dialog lives on this stack frame and runs modally, so every callback it is given below can
  // fire only while this function is running or from events it posted.
  CFilterBuilderDlg dialog(templateId, source, frame.SettingsFolder());
  // The guard turns null once the frame is destroyed, so neither callback ever calls into a
  // deleted frame.
  QPointer<CMainMDIFrame> guard(&frame);
  // Commands are queued on the frame's event loop rather than run inside the dialog's call. Such a
  // command runs after the current event returns. The guard is tested again at that time, since
  // the frame may be gone by then.
  dialog.SetCommandPoster([guard](unsigned id) {
    QMetaObject::invokeMethod(
        guard.data(),
        [guard, id] {
          if (guard) guard->OnCommand(id);
        },
        Qt::QueuedConnection);
  });
  // A reload runs at once, not queued: a window already showing the written path rereads it. A
  // path no window shows is left alone.
  dialog.SetFileReloader([guard](const std::string& path) {
    if (guard) guard->ReloadWrittenFile(path);
  });
  // Without a proposed destination the dialog keeps its own.
  if (destination) dialog.SetDestination(*destination);
  const int answer = dialog.DoModal();
  // Results and the destination are copied whatever the answer was; the callers act on them only
  // when the answer is the Process id.
  if (results) *results = dialog.Results();
  if (destinationOut) *destinationOut = dialog.GetDestination();
  return answer;
}

// A window that is not an audition host gives null, so the dialog runs as if it had no source, as
// the plain builder does.
IAuditionHost* HostOf(ISoundWindow& window) {
  return dynamic_cast<IAuditionHost*>(&window);
}

}  // namespace

void CMainMDIFrame::OnFilterBuilder(ISoundWindow&) {
  RunFilterDialog(*this, CFilterBuilderDlg::kBuilderTemplateId, nullptr, nullptr, nullptr, nullptr);
}

void CMainMDIFrame::OnTestMyFilter(ISoundWindow& source) {
  RunFilterDialog(*this, CFilterBuilderDlg::kTestRunTemplateId, HostOf(source), nullptr, nullptr, nullptr);
}

// The proposed destination is a copy of the frame's processing name; the name actually chosen
// comes back in destination.
void CMainMDIFrame::OnMyFilter(ISoundWindow& source) {
  std::vector<std::string> results;
  std::string destination;
  const std::string proposed = m_strProcDestName;
  // Only the Process answer opens results; cancel or any other answer leaves the windows as they
  // were.
  if (RunFilterDialog(*this, CFilterBuilderDlg::kMyFilterTemplateId, HostOf(source), &proposed, &results,
                      &destination) == static_cast<int>(CFilterBuilderDlg::kProcessId))
    OpenFilterResults(results, destination);
}

void CMainMDIFrame::OnFilterBuilderFull(ISoundWindow& source) {
  std::vector<std::string> results;
  std::string destination;
  const std::string proposed = m_strProcDestName;
  if (RunFilterDialog(*this, CFilterBuilderDlg::kFullTemplateId, HostOf(source), &proposed, &results,
                      &destination) == static_cast<int>(CFilterBuilderDlg::kProcessId))
    OpenFilterResults(results, destination);
}

void CMainMDIFrame::OpenFilterResults(const std::vector<std::string>& results,
                                      const std::string& destination) {
  // A written file that a window already shows is reloaded through that window; any other file
  // opens in a new window, as binary when its kind is a detection file.
  for (const std::string& path : results) {
    if (!ReloadWrittenFile(path)) OpenSoundWindow(path, GetFileKind(path) == kFileKindDet);
  }
  // A run whose last steps discarded the DeClick flags removed the destination's detection
  // file: a window showing it would stay on a file that is gone.
  const std::string det = MakeDetFilePath(destination);
  if (ISoundWindow* shown = FindWindowByPath(det); shown && !std::filesystem::exists(det)) {
    if (QMdiSubWindow* sub = shown->SubWindow()) sub->close();
  }
  // An open destination window becomes the destination and is activated. Without one, the file
  // opens only if the run left it on disk, and it is not made the destination.
  ISoundWindow* window = FindWindowByPath(destination);
  if (!window) {
    if (std::filesystem::exists(destination)) OpenSoundWindow(destination, false);
    return;
  }
  SetDestination(window);
  ActivateDestination();
}

void InstallFilterBuilderHooks(CMainMDIFrame& frame) {
  FrameToolHooks& tools = frame.Tools();
  // These hooks capture the frame by reference and live in the frame's own tool table.
  tools.filterBuilder = [&frame](ISoundWindow& s) { frame.OnFilterBuilder(s); };
  tools.testMyFilter = [&frame](ISoundWindow& s) { frame.OnTestMyFilter(s); };
  tools.myFilter = [&frame](ISoundWindow& s) { frame.OnMyFilter(s); };
  tools.filterBuilderFull = [&frame](ISoundWindow& s) { frame.OnFilterBuilderFull(s); };
  // New DeClick, DeHiss and DeNoise items start from the settings those commands use now.
  SetFilterItemSettingsSource({[&frame] {
                                 // Each call decodes the stored click parameters afresh, so later
                                 // changes to the stored settings reach new items.
                                 CClickParams params;
                                 CClickDialogModel::DecodeStored(frame.Settings().clickParams.data(), params);
                                 return params;
                               },
                               [&frame] { return frame.GetDeHissSettings(); },
                               [&frame] { return frame.GetDeNoiseSettings(); }});
  // The DeNoise item's NoisePrint page chooses the current noiseprint in the library, over
  // the frame's source window.
  CFBPropPageNoisePrint::Chooser() = [&frame](QWidget* parent) {
    // A wave source window runs its own noiseprint dialog. With no source, or a source of another
    // kind, a standalone dialog opens over the given parent.
    if (auto* wave = dynamic_cast<CWaveWnd*>(frame.GetSourceWindow())) {
      wave->RunNoisePrintDialog(parent);
      return;
    }
    CNoisePrintDlg dialog(nullptr, nullptr, parent, frame.SettingsFolder());
    dialog.DoModal();
  };
  // Both reach the frame: they go with it.
  QObject::connect(&frame, &QObject::destroyed, [] {
    // The settings source and the chooser are globals that capture the frame, so both are emptied
    // when it dies.
    SetFilterItemSettingsSource({});
    CFBPropPageNoisePrint::Chooser() = {};
  });
}
