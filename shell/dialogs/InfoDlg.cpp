/*
 * Produces and shows the RUBO-Eye texts. InfoText maps a key to one fact about the frame's active
 * sound window, built from string-table formats. ShowInfo upper-cases the key, keeps the text,
 * shows it in the label and saves the key in g_infoKey; OnInitDialog passes that key to ShowInfo
 * so the last fact appears again. Each key press reaches ShowInfo before the base dialog handles
 * it. DescribeProcessing reads the window's info file to name the producing tool, its parameters
 * and its local operations.
 */
#include "shell/dialogs/InfoDlg.h"

#include <QKeyEvent>
#include <QLabel>
#include <cctype>

#include "platform/StringTable.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/PathUtil.h"
#include "storage/ProcessRecord.h"
#include "storage/SoundInfo.h"
#include "storage/TimeFormat.h"
#include "ui/DialogTemplate.h"

// 'F' has no case of its own in InfoText, so the first opening shows the default text: the
// window's kind and path.
int g_infoKey = 'F';

namespace {

// The texts' "%ld" take sample numbers, which need 64 bits.
static_assert(sizeof(long) >= sizeof(std::int64_t), "sample numbers are printed with %ld");

constexpr unsigned kSoundfileId = 5311;        // "Soundfile"
constexpr unsigned kBinaryFileId = 5312;       // "Binary file"
constexpr unsigned kDefaultId = 5313;          // "%s: %s"
constexpr unsigned kLengthId = 5314;           // "File length:..."
constexpr unsigned kNoFileId = 5315;           // "No file."
constexpr unsigned kBinaryCursorId = 5316;     // "Cursor position:..."
constexpr unsigned kResolutionId = 5317;       // "Resolution: %ld"
constexpr unsigned kBinaryId = 5318;           // "This is a binary file."
constexpr unsigned kFileTypeId = 5319;         // "File type:..."
constexpr unsigned kSourceStatusId = 5320;     // "Source status: %s"
constexpr unsigned kActiveId = 5321;           // "active"
constexpr unsigned kInactiveId = 5322;         // "inactive"
constexpr unsigned kDestinationStatusId = 5323;
constexpr unsigned kBlockBeginId = 5324;       // "Beginning of the block:..."
constexpr unsigned kNoBlockId = 5325;          // "No block selected."
constexpr unsigned kBlockEndId = 5326;         // "End of the block:..."
constexpr unsigned kParametersId = 5327;       // "Processing parameters:\r\n%s"
constexpr unsigned kNotRegisteredId = 5328;    // "Soundfile is not registered."
constexpr unsigned kRootFileId = 5329;         // "This is a root file."
constexpr unsigned kToolId = 5330;             // "Processing tool: "
constexpr unsigned kMonoCursorId = 5331;
constexpr unsigned kStereoCursorId = 5332;
constexpr unsigned kOpenFilesId = 5333;        // "Open files:\r\n"
constexpr unsigned kStereoId = 5143;
constexpr unsigned kMonoId = 5144;
constexpr unsigned kLocalProcessingId = 5292;  // "Local processing: "

// Shorthand for plat::LoadString, used for every format and label below.
const std::string& S(unsigned id) {
  return plat::LoadString(id);
}

DialogTemplate InfoTemplate() {
  DialogTemplate t{CInfoDlg::kTemplateId, "RUBO-Eye", QSize(300, 150), {}, false};
  t.controls.push_back({ControlKind::Label, static_cast<int>(CInfoDlg::kTextId), "", QRect(12, 10, 276, 96), 0});
  t.controls.push_back({ControlKind::SkinButton, 1, "#@Close", QRect(110, 114, 80, 26), kCtlDisabled});
  return t;
}

const DialogTemplateRegistration kInfoTemplate(InfoTemplate());

}  // namespace

std::string FormatPositionTime(std::int64_t position, int rate) {
  return FormatDuration(position, rate);
}

// The result is empty when there is no info file or it cannot be read. A producing code that
// CreateProcessRecord knows adds the tool line, a line break and the record's description. Local
// operations follow on a new line, separated by commas and ended with a period. An operation code
// with no record adds nothing between its commas.
std::string DescribeProcessing(const CWaveWnd& window) {
  if (!HasInfoFile(window.GetPathName())) return {};
  CSoundInfo info;
  if (!window.ReadInfoFile(info)) return {};
  std::string text;
  if (std::unique_ptr<CProcessRecord> record = CreateProcessRecord(info.producingCode)) {
    // The record takes its parameters from the raw block stored in the info file.
    record->Load(info.producingBlock.data());
    std::string description;
    record->Describe(description);
    text = S(kToolId) + S(record->GetNameId()) + "\r\n" + description;
  }
  if (!info.localOperations.empty()) {
    if (!text.empty()) text += "\r\n";
    text += S(kLocalProcessingId);
    for (std::size_t i = 0; i < info.localOperations.size(); ++i) {
      if (i > 0) text += ", ";
      if (const auto record = CreateProcessRecord(info.localOperations[i])) text += S(record->GetNameId());
    }
    text += ".";
  }
  return text;
}

CInfoDlg::CInfoDlg(CMainMDIFrame& frame, QWidget* parent) : CSkinDialog(kTemplateId, parent, true), frame_(frame) {
  SetHelpContext(kHelpId);
}

bool CInfoDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  if (auto* label = qobject_cast<QLabel*>(GetDlgItem(kTextId))) {
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  ShowInfo(g_infoKey);
  return true;
}

void CInfoDlg::keyPressEvent(QKeyEvent* event) {
  ShowInfo(event->key());
  CSkinDialog::keyPressEvent(event);
}

void CInfoDlg::ShowInfo(int key) {
  // Only codes 0 to 255 go through toupper, so larger key codes such as arrows pass unchanged and
  // fall to the default text.
  if (key >= 0 && key < 256) key = std::toupper(key);
  text_ = InfoText(frame_, key);
  // The label breaks lines at "\n" alone.
  std::string shown = text_;
  // Each "\r\n" loses its "\r". The next search starts at the kept "\n", which cannot begin a
  // match, so the loop moves on. text_ keeps the "\r\n" form that Text() returns.
  for (std::size_t at = shown.find("\r\n"); at != std::string::npos; at = shown.find("\r\n", at)) shown.erase(at, 1);
  SetItemText(kTextId, shown);
  // The key is saved already upper-cased, so reopening shows the same fact.
  g_infoKey = key;
}

std::string CInfoDlg::InfoText(CMainMDIFrame& frame, int key) {
  // Upper-cases again because the static InfoText can be called directly with lower-case letters.
  if (key >= 0 && key < 256) key = std::toupper(key);
  ISoundWindow* window = frame.ActiveSoundWindow();
  if (!window) return S(kNoFileId);
  const bool binary = window->GetKind() == kBinaryWindowKind;
  // wave is null for binary windows and also when the cast fails. Each wave-only fact then answers
  // with the binary-file text, and 'C' uses the binary cursor format.
  auto* wave = binary ? nullptr : dynamic_cast<CWaveWnd*>(window);
  const std::int64_t cursor = window->GetCursor();
  const int rate = window->GetSampleRate();
  const std::int64_t length = window->GetLength();
  std::int64_t lo = -1;
  std::int64_t hi = -1;
  // lo and hi start at -1, so a window that leaves them unset counts as having no block. A block
  // exists whenever lo is 0 or more.
  window->GetSelection(lo, hi);
  const bool block = lo >= 0;
  // Computed in 64 bits: (cursor + 1) x 100 overflows 32 bits beyond about 21 M frames.
  const std::int64_t relative = length > 0 ? (cursor + 1) * 100 / length : 0;
  const auto number = [](std::int64_t n) { return plat::FormatText("%ld", static_cast<long>(n)); };
  const auto labelled = [](unsigned id, std::int64_t n, const std::string& time) {
    return plat::FormatText(S(id).c_str(), static_cast<long>(n), time.c_str());
  };
  int left = 0;
  int right = 0;
  // For binary windows left and right stay 0, and no case shows them.
  if (wave) wave->GetValueAtCursor(left, right);
  const bool stereo = wave && wave->IsStereo();

  switch (key) {
    case '1':
      return number(cursor);
    case '2':
      return FormatPositionTime(cursor, rate);
    case '3':
      // "%%" prints a literal percent sign after the number.
      return plat::FormatText("%ld %%", static_cast<long>(relative));
    case '4':
      if (!wave) return S(kBinaryId);
      return stereo ? plat::FormatText("%d, %d", left, right) : plat::FormatText("%d", left);
    case '5':
      return plat::FormatText("%d", window->GetResolution());
    case '6':
      return block ? number(lo) : S(kNoBlockId);
    case '7':
      return block ? FormatPositionTime(lo, rate) : S(kNoBlockId);
    case '8':
      return block ? number(hi) : S(kNoBlockId);
    case '9':
      return block ? FormatPositionTime(hi, rate) : S(kNoBlockId);
    case 'A': {
      std::string text = S(kOpenFilesId);
      // The texts are 8-bit, the paths UTF-8.
      for (const std::string& path : frame.OpenFiles().Paths()) text += PathForText(path) + "\r\n";
      return text;
    }
    case 'B':
      return block ? labelled(kBlockBeginId, lo, FormatPositionTime(lo, rate)) : S(kNoBlockId);
    case 'C': {
      const std::string time = FormatPositionTime(cursor, rate);
      const auto c = static_cast<long>(cursor);
      const auto r = static_cast<long>(relative);
      // All three cursor formats take the sample number, its time and the percentage. The stereo
      // format adds both channel values and the mono format only the left one.
      if (!wave) return plat::FormatText(S(kBinaryCursorId).c_str(), c, time.c_str(), r);
      if (stereo) return plat::FormatText(S(kStereoCursorId).c_str(), c, time.c_str(), r, left, right);
      return plat::FormatText(S(kMonoCursorId).c_str(), c, time.c_str(), r, left);
    }
    case 'D':
      if (!wave) return S(kBinaryId);
      return plat::FormatText(S(kDestinationStatusId).c_str(),
                              S(wave->IsDestination() ? kActiveId : kInactiveId).c_str());
    case 'E':
      return block ? labelled(kBlockEndId, hi, FormatPositionTime(hi, rate)) : S(kNoBlockId);
    case 'L':
      // 'L' also works for binary windows, because length and rate come from the common window
      // interface.
      return labelled(kLengthId, length, FormatPositionTime(length, rate));
    case 'P': {
      if (!wave) return S(kBinaryId);
      if (!wave->IsRegistered()) return S(kNotRegisteredId);
      CSoundInfo info;
      // A readable info file with a nonzero root flag ends the answer here. Otherwise
      // DescribeProcessing reads the info file again on its own.
      if (HasInfoFile(wave->GetPathName()) && wave->ReadInfoFile(info) && info.rootFlag != 0) return S(kRootFileId);
      return plat::FormatText(S(kParametersId).c_str(), DescribeProcessing(*wave).c_str());
    }
    case 'R':
      return plat::FormatText(S(kResolutionId).c_str(), static_cast<long>(window->GetResolution()));
    case 'S':
      if (!wave) return S(kBinaryId);
      return plat::FormatText(S(kSourceStatusId).c_str(), S(wave->IsSource() ? kActiveId : kInactiveId).c_str());
    case 'T': {
      if (!wave) return S(kBinaryId);
      WAVEFILEHEADER header;
      // The mono text is chosen only for exactly one channel; any other channel count reads as
      // stereo.
      wave->GetFile()->GetHeader(&header);
      return plat::FormatText(S(kFileTypeId).c_str(), S(header.channels == 1 ? kMonoId : kStereoId).c_str(),
                              static_cast<long>(header.sampleRate), static_cast<long>(header.bitsPerSample));
    }
    // Every other key, including 'F', names the window's kind and its path.
    default:
      return plat::FormatText(S(kDefaultId).c_str(), S(binary ? kBinaryFileId : kSoundfileId).c_str(),
                              PathForText(window->GetPathName()).c_str());
  }
}
