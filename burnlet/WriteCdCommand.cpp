#include "burnlet/WriteCdCommand.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "burnlet/BurnletDoc.h"
#include "burnlet/CdFormatConversion.h"
#include "burnlet/CheckCdFormatDlg.h"
#include "burnlet/ConvertedCopies.h"
#include "burnlet/SoundfileOpen.h"
#include "burnlet/WriteCdDlg.h"
#include "burnlet/cddevice/DeviceRegistry.h"
#include "burnlet/cddevice/DiscWriter.h"
#include "burnlet/cddevice/TrackReader.h"
#include "platform/FileApi.h"
#include "platform/ScsiTransport.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"

namespace {

constexpr unsigned kMsgNotCdFormat = 5093;
constexpr unsigned kMsgTooShort = 5094;
constexpr unsigned kMsgTooManyTracks = 5095;
constexpr unsigned kMsgNoRecorder = 7600;
constexpr unsigned kMsgDoesNotFit = 7603;
constexpr unsigned kMsgWritten = 5411;    // Burnlet's: "The CD was written."
constexpr unsigned kMsgSimulated = 5412;  // Burnlet's: the simulation ended without an error

bool IsCdFormat(const WAVEFILEHEADER& h) {
  return h.formatTag == 1 && h.channels == 2 && h.sampleRate == 44100 && h.bitsPerSample == 16;
}

// One playlist entry as it goes to the disc.
struct Entry {
  std::string path;
  std::string source;       // the playlist's file, when path names its converted copy
  std::uint32_t bytes = 0;  // audio bytes in CD format
  double gap = 0;           // after this entry [s]
  bool convert = false;     // not in CD format: a converted copy goes to the disc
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

// The audio bytes of a soundfile once it is in CD format, four a frame: as many frames as
// it has when it is 16-bit at 44,100 Hz (copied or spread into stereo), else the count the
// resampler gives, with a frame to spare. Known before anything is converted, so the fit
// on a disc is too.
std::int64_t CdFormatBytes(const WAVEFILEHEADER& h, std::int64_t frames) {
  if (h.bitsPerSample == 16 && h.sampleRate == 44100) return frames * 4;
  return (static_cast<std::int64_t>(static_cast<double>(frames) * 44100.0 / h.sampleRate) + 1) * 4;
}

// The playlist's entries as they go to the disc, with their CD-format sizes; the entries
// that need converting are listed with their 5093 line. False after a file could not be
// used (its message shown).
bool CollectEntries(const CBurnletDoc& doc, std::vector<Entry>& entries, std::vector<std::string>& lines) {
  for (int i = 0; i < doc.GetCount(); ++i) {
    const std::string& path = doc.GetPath(i);
    CWaveFile file;
    WAVEFILEHEADER h;
    if (!OpenSoundfileReadOnly(file, path, &h)) return false;
    const std::int64_t frames = file.GetLengthFrames();
    const double seconds = static_cast<double>(frames) / h.sampleRate;
    file.Close();
    const std::string title = doc.GetTitle(i);
    const std::string shown = PathForText(path);
    if (seconds < 4.0) {
      ShowError(plat::FormatText(plat::LoadString(kMsgTooShort).c_str(), i + 1, title.c_str(), shown.c_str()));
      return false;
    }
    Entry e;
    e.path = path;
    e.gap = doc.GetEntry(i).gap;
    e.convert = !IsCdFormat(h);
    e.bytes = static_cast<std::uint32_t>(std::min<std::int64_t>(CdFormatBytes(h, frames), 0xFFFFFFF0));
    if (e.convert)
      lines.push_back(plat::FormatText(plat::LoadString(kMsgNotCdFormat).c_str(), i + 1, title.c_str(), shown.c_str()));
    entries.push_back(e);
  }
  return true;
}

// The folder chosen with Change in "Check CD Format": the folder for the rest of the run.
std::string& ChosenConversionFolder() {
  static std::string folder;
  return folder;
}

// "Check CD Format" for the listed entries, then their conversion into the chosen folder;
// each entry converted then names its copy. False when the user cancelled (cancelled set),
// or when a conversion failed (the conversion has said which and why) or was stopped. The
// copies made so far go with copies when the command ends.
bool ConvertEntries(QWidget* mainWindow, std::vector<Entry>& entries, std::vector<std::string> lines,
                    CConvertedCopies& copies, bool& cancelled) {
  std::int64_t convertBytes = 0;
  for (const Entry& e : entries)
    if (e.convert) convertBytes += e.bytes;
  CCheckCdFormatDlg check(mainWindow);
  std::string folder = ChosenConversionFolder();
  if (folder.empty()) {
    std::error_code ec;
    folder = std::filesystem::current_path(ec).string();
  }
  check.SetFiles(std::move(lines), static_cast<int>(convertBytes / 1048576 + 1), folder);
  const int answer = WriteCdCommandHooks().runCheckFormat ? WriteCdCommandHooks().runCheckFormat(check) : check.DoModal();
  if (check.FolderChosen()) ChosenConversionFolder() = check.TempDirectory();
  if (answer != IDOK) {
    cancelled = true;
    return false;
  }
  for (Entry& e : entries) {
    if (!e.convert) continue;
    std::string converted;
    if (!ConvertSoundfileToCdFormat(e.path, check.TempDirectory(), copies, &converted)) return false;
    e.source = e.path;
    e.path = converted;
  }
  return true;
}

// Builds the layout of the sources' disc; false after saying that they do not fit.
bool FitsOnCd(const std::vector<AUDIOTRACKSOURCE>& sources, WRITELAYOUT* layout) {
  if (BuildAudioWriteLayout(sources, layout) != 1) {
    ShowErrorId(kMsgDoesNotFit);
    return false;
  }
  return true;
}

}  // namespace

void ForgetChosenConversionFolder() {
  ChosenConversionFolder().clear();
}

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
  std::vector<std::string> lines;
  if (!CollectEntries(doc, entries, lines)) return WriteCdResult::kRefused;

  // The sources: each file's audio bytes, read in order while the disc is written. Their
  // sizes in CD format are known before anything is converted, so a playlist that cannot
  // fit is refused before any copy is made.
  std::vector<AUDIOTRACKSOURCE> sources(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    sources[i].bytes = entries[i].bytes;
    sources[i].preGapSectors = i == 0 ? 150 : static_cast<std::uint32_t>(std::lround(entries[i - 1].gap * 75.0));
  }
  auto layout = std::make_unique<WRITELAYOUT>();
  if (!FitsOnCd(sources, layout.get())) return WriteCdResult::kRefused;

  // Removed when the command ends, whatever its outcome; made before the files below, which
  // read the copies, so it outlives them.
  CConvertedCopies copies;
  if (!lines.empty()) {
    bool cancelled = false;
    if (!ConvertEntries(mainWindow, entries, std::move(lines), copies, cancelled))
      return cancelled ? WriteCdResult::kCancelled : WriteCdResult::kRefused;
  }
  std::vector<std::unique_ptr<CWaveFile>> files;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto file = std::make_unique<CWaveFile>();
    WAVEFILEHEADER h;
    const bool opened = entries[i].convert ? OpenConvertedCopy(*file, entries[i].path, entries[i].source, &h)
                                           : OpenSoundfileReadOnly(*file, entries[i].path, &h);
    if (!opened) return WriteCdResult::kRefused;
    AUDIOTRACKSOURCE& s = sources[i];
    s.bytes = static_cast<std::uint32_t>(std::min<std::int64_t>(file->GetLengthFrames() * 4, 0xFFFFFFF0));
    CWaveFile* f = file.get();
    s.read = [f](std::uint8_t* buffer, std::uint32_t n) {
      return f->ReadFrames(buffer, static_cast<std::int32_t>(n / 4)) == static_cast<std::int32_t>(n / 4);
    };
    files.push_back(std::move(file));
  }
  // The layout again from the sizes as they are (a copy is at most as long as reckoned).
  if (!FitsOnCd(sources, layout.get())) return WriteCdResult::kRefused;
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
          case DiscWriteResult::kDone:
            ShowInfoId(options.simulate ? kMsgSimulated : kMsgWritten);
            break;
          case DiscWriteResult::kSourceFailed: {
            const std::string path = PathForText(entries[static_cast<std::size_t>(outcome.failedTrack)].path);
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
