#include "burnlet/WriteCdCommand.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "burnlet/BurnletDoc.h"
#include "burnlet/CdFormatConversion.h"
#include "burnlet/CheckCdFormatDlg.h"
#include "burnlet/SoundfileOpen.h"
#include "burnlet/WriteCdDlg.h"
#include "burnlet/cddevice/DeviceRegistry.h"
#include "burnlet/cddevice/DiscWriter.h"
#include "burnlet/cddevice/TrackReader.h"
#include "platform/ScsiTransport.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "storage/MessageBoxes.h"

namespace {

constexpr unsigned kMsgNotCdFormat = 5093;
constexpr unsigned kMsgTooShort = 5094;
constexpr unsigned kMsgTooManyTracks = 5095;
constexpr unsigned kMsgNoRecorder = 7600;
constexpr unsigned kMsgDoesNotFit = 7603;

bool IsCdFormat(const WAVEFILEHEADER& h) {
  return h.formatTag == 1 && h.channels == 2 && h.sampleRate == 44100 && h.bitsPerSample == 16;
}

// One playlist entry as it goes to the disc.
struct Entry {
  std::string path;
  std::uint32_t bytes = 0;
  double gap = 0;  // after this entry [s]
};

class ProgressUi : public IDiscWriterUi {
 public:
  explicit ProgressUi(const std::string& title) : progress_(plat::UserServices().CreateProgress(title)) {
    progress_->SetPercent(0);
  }
  ~ProgressUi() override { progress_->Close(); }
  bool Progress(std::uint32_t written, std::uint32_t total) override {
    const int percent = total ? static_cast<int>(std::min<std::uint64_t>(100, std::uint64_t(written) * 100 / total)) : 0;
    return progress_->SetPercent(percent) == 0;
  }

 private:
  std::unique_ptr<plat::IProgress> progress_;
};

void ShowNoRecorder() {
  std::string text = plat::LoadString(kMsgNoRecorder);
  const std::string more = plat::ScsiTransport().Diagnostic();
  if (!more.empty()) text += "\r\n" + more;
  ShowError(text);
}

// The CD-format files of the playlist, converting those that are not; false when the user
// stopped or a file could not be used (its message shown).
bool CollectEntries(QWidget* mainWindow, const CBurnletDoc& doc, std::vector<Entry>& entries, bool& cancelled) {
  std::vector<std::string> lines;
  std::vector<int> toConvert;
  std::int64_t convertBytes = 0;
  for (int i = 0; i < doc.GetCount(); ++i) {
    const std::string& path = doc.GetPath(i);
    CWaveFile file;
    WAVEFILEHEADER h;
    if (!OpenSoundfileReadOnly(file, path, &h)) return false;
    const double seconds = static_cast<double>(file.GetLengthFrames()) / h.sampleRate;
    file.Close();
    const std::string title = doc.GetTitle(i);
    if (seconds < 4.0) {
      ShowError(plat::FormatText(plat::LoadString(kMsgTooShort).c_str(), i + 1, title.c_str(), path.c_str()));
      return false;
    }
    Entry e;
    e.path = path;
    e.gap = doc.GetEntry(i).gap;
    if (!IsCdFormat(h)) {
      lines.push_back(plat::FormatText(plat::LoadString(kMsgNotCdFormat).c_str(), i + 1, title.c_str(), path.c_str()));
      toConvert.push_back(i);
      convertBytes += static_cast<std::int64_t>(std::ceil(seconds * 176400.0));
    }
    entries.push_back(e);
  }
  if (toConvert.empty()) return true;
  CCheckCdFormatDlg check(mainWindow);
  std::error_code ec;
  check.SetFiles(lines, static_cast<int>(convertBytes / 1048576 + 1), std::filesystem::current_path(ec).string());
  const int answer = WriteCdCommandHooks().runCheckFormat ? WriteCdCommandHooks().runCheckFormat(check) : check.DoModal();
  if (answer != IDOK) {
    cancelled = true;
    return false;
  }
  for (int i : toConvert) {
    std::string converted;
    if (!ConvertSoundfileToCdFormat(entries[static_cast<std::size_t>(i)].path, check.TempDirectory(), &converted))
      return false;
    entries[static_cast<std::size_t>(i)].path = converted;
  }
  return true;
}

}  // namespace

WriteCdHooks& WriteCdCommandHooks() {
  static WriteCdHooks hooks;
  return hooks;
}

WriteCdResult RunWriteCdCommand(QWidget* mainWindow, const CBurnletDoc& doc) {
  if (doc.GetCount() == 0) return WriteCdResult::kRefused;
  if (doc.GetCount() > kMaxCdTracks) {
    ShowError(plat::LoadString(kMsgTooManyTracks));
    return WriteCdResult::kRefused;
  }
  std::vector<Entry> entries;
  bool cancelled = false;
  if (!CollectEntries(mainWindow, doc, entries, cancelled))
    return cancelled ? WriteCdResult::kCancelled : WriteCdResult::kRefused;

  // The sources: each file's audio bytes, read in order while the disc is written.
  std::vector<std::unique_ptr<CWaveFile>> files;
  std::vector<AUDIOTRACKSOURCE> sources;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto file = std::make_unique<CWaveFile>();
    WAVEFILEHEADER h;
    if (!OpenSoundfileReadOnly(*file, entries[i].path, &h)) return WriteCdResult::kRefused;
    AUDIOTRACKSOURCE s;
    s.bytes = static_cast<std::uint32_t>(std::min<std::int64_t>(file->GetLengthFrames() * 4, 0xFFFFFFF0));
    s.preGapSectors = i == 0 ? 150 : static_cast<std::uint32_t>(std::lround(entries[i - 1].gap * 75.0));
    CWaveFile* f = file.get();
    s.read = [f](std::uint8_t* buffer, std::uint32_t n) {
      return f->ReadFrames(buffer, static_cast<std::int32_t>(n / 4)) == static_cast<std::int32_t>(n / 4);
    };
    sources.push_back(std::move(s));
    files.push_back(std::move(file));
  }
  auto layout = std::make_unique<WRITELAYOUT>();
  if (BuildAudioWriteLayout(sources, layout.get()) != 1) {
    ShowErrorId(kMsgDoesNotFit);
    return WriteCdResult::kRefused;
  }
  const auto blocks = static_cast<std::uint32_t>(layout->disc.leadOut + 150);

  WriteCdResult result = WriteCdResult::kDone;
  try {
    InitAspi(true);
    ScanScsiBus(false);
    std::vector<CCdRecorder*> recorders;
    for (int i = 0; i < RegisteredDeviceCount(); ++i)
      if (auto* r = dynamic_cast<CCdRecorder*>(RegisteredDevice(i)); r && r->Category() == kCategoryRecorder)
        recorders.push_back(r);
    if (recorders.empty()) {
      ShowNoRecorder();
      result = WriteCdResult::kNoRecorder;
    } else {
      CWriteCdDlg dialog(mainWindow);
      dialog.SetRecorders(recorders);
      dialog.SetSummary(static_cast<int>(entries.size()), blocks);
      const int answer = WriteCdCommandHooks().runWriteCd ? WriteCdCommandHooks().runWriteCd(dialog) : dialog.DoModal();
      if (answer != IDOK || !dialog.ChosenRecorder()) {
        result = WriteCdResult::kCancelled;
      } else {
        DISCWRITEOPTIONS options;
        options.speedIndex = dialog.SpeedCode();
        options.simulate = dialog.Simulate();
        DISCWRITEOUTCOME outcome;
        {
          ProgressUi ui(options.simulate ? "Simulating CD writing" : "Writing CD");
          outcome = WriteAudioDisc(*dialog.ChosenRecorder(), sources, options, ui);
        }
        switch (outcome.result) {
          case DiscWriteResult::kDone: break;
          case DiscWriteResult::kSourceFailed: {
            const std::string& path = entries[static_cast<std::size_t>(outcome.failedTrack)].path;
            ShowError(RenderMsgVec(MakeMsgVec(-111, {path.c_str()})));
            result = WriteCdResult::kFailed;
            break;
          }
          case DiscWriteResult::kAborted:
          case DiscWriteResult::kFailed:
            ShowError(ReadTrackFailureText(outcome.failure));
            result = outcome.result == DiscWriteResult::kAborted ? WriteCdResult::kAborted : WriteCdResult::kFailed;
            break;
        }
      }
    }
  } catch (const MSGVEC& record) {
    ShowError(ReadTrackFailureText(record));
    result = WriteCdResult::kFailed;
  }
  DeleteAllDevices();
  return result;
}
