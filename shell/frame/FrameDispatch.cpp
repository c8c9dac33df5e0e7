// Dispatch of the commands that the frame sends on to a chosen window: play and selection
// commands to a wave window, detection-bit commands to a binary window, and the restoration
// and Toolbox commands, which check the roles, pick the files where they make a new one and
// call the tool's hook (shell/common/ToolHooks.h) on the source window. Also the Playlist command.

#include <QCoreApplication>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QProcess>
#include <algorithm>
#include <iterator>

#include "platform/UserServices.h"
#include "shell/common/CommandIds.h"
#include "shell/frame/FrameCommand.h"
#include "shell/frame/MainMDIFrame.h"
#include "storage/CompanionFile.h"
#include "storage/MessageBoxes.h"

namespace {

constexpr unsigned kMsgSelectSoundfileWindow = 5000;  // "Select the soundfile window before ..."
constexpr unsigned kMsgSelectBinaryWindow = 5001;     // "Select the binary window before ..."
constexpr unsigned kMsgReTouchNoBinary = 5013;        // "Cannot perform retouching without ... binary window."
constexpr unsigned kMsgReTouchNoDestination = 5014;   // "... without opening the destination window."
constexpr unsigned kMsgReTouchNoSoundfile = 5015;     // "The appropriate soundfile window window is not opened."
constexpr unsigned kMsgReTouchNoDetWindow = 5016;     // "The appropriate binary window is not opened."
constexpr unsigned kMsgRegister = 5154;               // "Do you want to register this file?"

using Hook = FrameToolHooks::Hook FrameToolHooks::*;

// What a tool row does around its hook, in this order.
enum Step : unsigned {
  kBoth = 0x1,                // the destination window is needed as well as the source
  kReTouchChecks = 0x2,       // a binary window, a destination and the matching windows
  kRegistration = 0x4,        // offer registration of an unregistered source
  kPick = 0x8,                // PickSourceAndDestination; the hook gets the picked source
  kWorkingNames = 0x10,       // the working names follow the picked destination name
  kActivateSource = 0x20,     // before the hook
  kActivateSourceAfter = 0x40,
  kActivateDestination = 0x80,  // after the hook, when a destination window exists
  kFilter = 0x100,              // the command becomes the one 40069 repeats
};

struct ToolRow {
  unsigned id;
  Hook hook;
  // The message when the source (with kBoth: either window) is missing; 0 for a row whose
  // pick reports it, or which then does nothing.
  unsigned noWindow;
  unsigned steps;
};

// The rows in the order of the frame's command table.
constexpr ToolRow kToolRows[] = {
    {40048, &FrameToolHooks::deClick, 5012, kRegistration | kPick | kWorkingNames | kActivateDestination},
    {40051, &FrameToolHooks::deClickTest, 5012, 0},
    {40049, &FrameToolHooks::reTouch, 5012, kReTouchChecks | kPick | kWorkingNames | kActivateDestination},
    {40047, &FrameToolHooks::deNoise, 5037, kRegistration | kPick | kActivateDestination},
    {40053, &FrameToolHooks::deNoiseTest, 5037, 0},
    {40050, &FrameToolHooks::deHiss, 5210, kRegistration | kPick | kActivateDestination},
    {40054, &FrameToolHooks::deHissTest, 5210, 0},
    {40055, &FrameToolHooks::noisePrint, 5259, 0},
    {40056, &FrameToolHooks::duplicate, 5259, kPick | kWorkingNames | kActivateDestination},
    {40072, &FrameToolHooks::resampleOrder, 0, kPick},
    {40073, &FrameToolHooks::resample, 0, kPick},
    {40074, &FrameToolHooks::adjustSampleRate, 0, 0},
    {40075, &FrameToolHooks::trimLength, 0, kPick},
    {40004, &FrameToolHooks::compare, 5077, kBoth | kActivateSource},
    {40025, &FrameToolHooks::mix, 5078, kBoth | kActivateSource},
    {40013, &FrameToolHooks::lowPass, 0, kPick | kActivateDestination | kFilter},
    {40016, &FrameToolHooks::highPass, 0, kPick | kActivateDestination | kFilter},
    {40018, &FrameToolHooks::bandPass, 0, kPick | kActivateDestination | kFilter},
    {40052, &FrameToolHooks::bandStop, 0, kPick | kActivateDestination | kFilter},
    {40020, &FrameToolHooks::notch, 0, kPick | kActivateDestination | kFilter},
    {40022, &FrameToolHooks::equalize, 0, kPick | kActivateDestination | kFilter},
    {40028, &FrameToolHooks::split, 5080, kActivateSource},
    {40029, &FrameToolHooks::unite, 5081, kBoth | kActivateSourceAfter},
    {40032, &FrameToolHooks::wavToRaw, 5082, kActivateSource},
    {40041, &FrameToolHooks::crossfade, 5083, kBoth | kActivateSource},
    {40085, &FrameToolHooks::mono, 0, kPick},
    {40086, &FrameToolHooks::stereo, 0, kPick},
    {40087, &FrameToolHooks::cdFormat, 0, kPick},
    {40081, &FrameToolHooks::filterBuilder, 5259, 0},
    {40088, &FrameToolHooks::testMyFilter, 5259, 0},
    {40084, &FrameToolHooks::myFilter, 0, kPick},
    {40089, &FrameToolHooks::filterBuilderFull, 0, kPick},
};

const ToolRow* FindToolRow(unsigned id) {
  const auto it = std::find_if(std::begin(kToolRows), std::end(kToolRows),
                               [id](const ToolRow& row) { return row.id == id; });
  return it == std::end(kToolRows) ? nullptr : &*it;
}

bool IsIconic(ISoundWindow* window) {
  QMdiSubWindow* sub = window->SubWindow();
  return sub && sub->isMinimized();
}

void SendTo(ISoundWindow* window, unsigned id) {
  if (window->HandlesCommand(id)) window->OnCommand(id);
}

std::vector<ISoundWindow*> WindowsOfKind(const CMainMDIFrame& frame, char kind) {
  std::vector<ISoundWindow*> out;
  for (ISoundWindow* window : frame.CollectSoundWindows())
    if (window->GetKind() == kind) out.push_back(window);
  return out;
}

// With the active window of the other kind: exactly one window of kind takes the command
// (every one of them when evenIfIconic; an iconic one only then). Answers whether that rule
// applied, i.e. whether there were not two or more.
bool SendToOnlyWindow(const CMainMDIFrame& frame, char kind, unsigned id, bool evenIfIconic) {
  const std::vector<ISoundWindow*> windows = WindowsOfKind(frame, kind);
  if (windows.size() >= 2) return false;
  for (ISoundWindow* window : windows)
    if (evenIfIconic || !IsIconic(window)) SendTo(window, id);
  return true;
}

void SendOrRefuse(ISoundWindow* target, unsigned id, bool evenIfIconic, unsigned message) {
  if (!target || (IsIconic(target) && !evenIfIconic)) {
    ShowErrorId(message);
    return;
  }
  SendTo(target, id);
}

void RouteToWaveWindow(CMainMDIFrame& frame, unsigned id) {
  frame.ForwardToWaveWindow(id, false);
}

void RouteToBinaryWindow(CMainMDIFrame& frame, unsigned id) {
  frame.ForwardToBinaryWindow(id, false);
}

// Forwarding has somewhere to go: a sound window of the other kind is active and a window of
// kind is open (an active window of kind takes the command itself).
template <char kind>
bool CanForwardTo(const CMainMDIFrame& frame) {
  const ISoundWindow* active = frame.ActiveSoundWindow();
  const int count = kind == kWaveWindowKind ? frame.WaveWindowCount() : frame.BinaryWindowCount();
  return active && active->GetKind() != kind && count > 0;
}

// ReTouch needs a binary window, a destination, and the windows of the working files.
bool ReTouchWindowsReady(CMainMDIFrame& frame) {
  if (frame.BinaryWindowCount() <= 0) {
    ShowErrorId(kMsgReTouchNoBinary);
    return false;
  }
  if (!frame.GetDestinationWindow()) {
    ShowErrorId(kMsgReTouchNoDestination);
    return false;
  }
  ISoundWindow* active = frame.ActiveSoundWindow();
  if (active && active->GetKind() == kBinaryWindowKind &&
      !NamesSameFile(active->GetPathName(), FindCompanionFile(frame.WorkingDetName()))) {
    ShowErrorId(kMsgReTouchNoSoundfile);
    return false;
  }
  if (active && active->GetKind() == kWaveWindowKind && !frame.FindWorkingDetWindow()) {
    ShowErrorId(kMsgReTouchNoDetWindow);
    return false;
  }
  return true;
}

void RunToolRow(CMainMDIFrame& frame, unsigned id) {
  const ToolRow* row = FindToolRow(id);
  if (!row) return;
  ISoundWindow* source = frame.GetSourceWindow();
  const unsigned steps = row->steps;
  // A picking row without a message of its own lets the pick report a missing source.
  if (!(steps & kPick) || row->noWindow != 0) {
    if (!source || ((steps & kBoth) && !frame.GetDestinationWindow())) {
      if (row->noWindow) ShowErrorId(row->noWindow);
      return;
    }
  }
  if ((steps & kReTouchChecks) && !ReTouchWindowsReady(frame)) return;
  if (steps & kRegistration) frame.OfferRegistration(*source);
  ISoundWindow* target = source;
  if (steps & kPick) {
    if (!frame.PickProcessingFiles()) return;
    target = frame.m_pProcSource;
    if (steps & kWorkingNames) frame.SetWorkingNames(frame.m_strProcDestName);
  }
  if (!frame.IsSoundWindowOpen(target)) return;
  if (steps & kActivateSource) frame.ActivateWindow(target);
  // The hook is copied: a tool may refill the hooks while it runs.
  const FrameToolHooks::Hook hook = frame.Tools().*(row->hook);
  if (hook) hook(*target);
  if ((steps & kActivateSourceAfter) && frame.IsSoundWindowOpen(target)) frame.ActivateWindow(target);
  if (steps & kActivateDestination) frame.ActivateDestination();
  if (steps & kFilter) frame.SetLastFilterCommand(id);
}

void RepeatLastFilter(CMainMDIFrame& frame, unsigned) {
  frame.OnCommand(frame.LastFilterCommand());
}

void RunRawToWav(CMainMDIFrame& frame, unsigned) {
  const std::function<void()> hook = frame.Tools().rawToWav;
  if (hook) hook();
}

bool HasRawToWav(const CMainMDIFrame& frame) {
  return static_cast<bool>(frame.Tools().rawToWav);
}

bool CanRepeatLastFilter(const CMainMDIFrame& frame) {
  return frame.IsCommandEnabled(frame.LastFilterCommand());
}

}  // namespace

void CMainMDIFrame::AddDispatchCommands(std::vector<FrameCommand>& commands) {
  for (unsigned id : cmd::kForwardedToWaveWindow)
    commands.push_back({id, nullptr, kWaveWindowKind, &RouteToWaveWindow, &CanForwardTo<kWaveWindowKind>});
  for (unsigned id : cmd::kForwardedToBinaryWindow) {
    commands.push_back(
        {id, nullptr, kBinaryWindowKind, &RouteToBinaryWindow, &CanForwardTo<kBinaryWindowKind>});
  }
  commands.push_back({cmd::kPlaylist, &CMainMDIFrame::OnPlaylist, 0});
  for (const ToolRow& row : kToolRows)
    commands.push_back({row.id, nullptr, kWaveWindowKind, &RunToolRow, nullptr, row.hook});
  commands.push_back({cmd::kRepeatFilter, nullptr, kWaveWindowKind, &RepeatLastFilter, &CanRepeatLastFilter});
  commands.push_back({40033, nullptr, 0, &RunRawToWav, &HasRawToWav});
}

void CMainMDIFrame::ForwardToWaveWindow(unsigned id, bool evenIfIconic) {
  ISoundWindow* active = ActiveSoundWindow();
  if (!active) return;
  if (active->GetKind() == kWaveWindowKind) {
    SendTo(active, id);
    return;
  }
  if (SendToOnlyWindow(*this, kWaveWindowKind, id, evenIfIconic)) return;
  // The companion soundfile: the binary window's file with the extension WAV, in any case.
  ISoundWindow* target = FindCompanionWindow(*active, "WAV");
  if (!target || target->GetKind() != kWaveWindowKind) target = GetSourceWindow();
  SendOrRefuse(target, id, evenIfIconic, kMsgSelectSoundfileWindow);
}

void CMainMDIFrame::ForwardToBinaryWindow(unsigned id, bool evenIfIconic) {
  ISoundWindow* active = ActiveSoundWindow();
  if (!active) return;
  if (active->GetKind() == kBinaryWindowKind) {
    SendTo(active, id);
    return;
  }
  if (SendToOnlyWindow(*this, kBinaryWindowKind, id, evenIfIconic)) return;
  ISoundWindow* target = FindCompanionWindow(*active, "DET");
  if (!target || target->GetKind() != kBinaryWindowKind) target = FindWorkingDetWindow();
  if (target && target->GetKind() != kBinaryWindowKind) target = nullptr;
  SendOrRefuse(target, id, evenIfIconic, kMsgSelectBinaryWindow);
}

ISoundWindow* CMainMDIFrame::FindCompanionWindow(const ISoundWindow& window, const char* ext) const {
  const std::string companion = CompanionFilePath(window.GetPathName(), ext);
  return companion.empty() ? nullptr : FindWindowByPath(companion);
}

bool CMainMDIFrame::PickProcessingFiles() {
  return PickSourceAndDestination(m_pProcSource, m_strProcDestName, m_pProcDestWnd);
}

void CMainMDIFrame::OfferRegistration(ISoundWindow& source) {
  const bool skip = source.SkipsRegisterQuestion();
  source.SetSkipRegisterQuestion(false);
  if (skip || source.IsRegistered()) return;
  if (AskYesNoId(kMsgRegister) != plat::IDYES) return;
  if (tools_.registerFile) {
    const FrameToolHooks::Hook hook = tools_.registerFile;
    hook(source);
  } else {
    SendTo(&source, cmd::kRegister);
  }
}

QString CMainMDIFrame::PlaylistProgram() {
  const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/burnlet");
  const QFileInfo info(beside);
  return info.isFile() && info.isExecutable() ? beside : QStringLiteral("burnlet");
}

void CMainMDIFrame::OnPlaylist() {
  // Started without arguments; a missing program shows nothing, as the result is not looked at.
  QProcess::startDetached(PlaylistProgram(), {});
}
