#include "burnlet/cddevice/TrackReader.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>

#include "burnlet/cddevice/DeviceRegistry.h"
#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "storage/FileServices.h"
#include "storage/PathUtil.h"
#include "storage/WaveFile.h"

namespace {

constexpr unsigned kMsgNoRecorder = 7600;     // "Unable to find a known CD-Recorder device on the SCSI bus!"
constexpr unsigned kMsgReadingTrack = 7601;   // "Reading track #%d"
constexpr unsigned kMsgReplaceTrack = 7602;   // "The file %s already exists.\nDo you want to replace it?"

// What the audio callback needs while one track is read.
struct TrackWrite {
  CWaveFile* file = nullptr;
  plat::IProgress* progress = nullptr;
  int total = 0;  // sectors delivered so far
  int count = 0;  // sectors to read
};

void FinishHeader(CWaveFile& file) {
  file.GetLengthFrames();
  file.WriteHeader();
}

// The audio callback: writes the frames, reports progress, stops on an abort or a write error.
int OnReadTrackData(void* user, std::uint8_t* data, std::uint16_t blockSize, std::uint16_t sectors) {
  auto& w = *static_cast<TrackWrite*>(user);
  const auto frames = static_cast<std::int32_t>(static_cast<std::int64_t>(blockSize) * sectors / 4);
  if (frames > 0 && w.file->WriteFrames(data, frames) != frames) throw TrackFileFailure{w.file->GetFileName()};
  w.total += sectors;
  if (w.progress) {
    const int percent = w.count > 0 ? static_cast<int>(static_cast<long long>(w.total) * 100 / w.count) : 100;
    if (w.progress->SetPercent(std::min(percent, 100)) != 0) ThrowMsgVec(cdlib::kAborted);
  }
  return 1;
}

void ShowError(const std::string& text) { plat::UserServices().MessageBox(text, plat::MB_OK | plat::MB_ICONSTOP); }

}  // namespace

std::string& ReadTrackPrefix() {
  static std::string prefix;
  return prefix;
}

std::string TrackFileName(const std::string& prefix, int trackIndex) {
  char number[16];
  std::snprintf(number, sizeof number, "%02d", trackIndex + 1);
  std::string name = prefix + number + ".wav";
  if (name.size() > 259) name.resize(259);
  return name;
}

void SetCdAudioHeader(CWaveFile& file) {
  WAVEFILEHEADER header;
  file.GetHeader(&header);
  header.formatTag = 1;
  header.channels = 2;
  header.sampleRate = 44100;
  header.bytesPerSecond = 176400;
  header.blockAlign = 4;
  header.bitsPerSample = 16;
  file.SetHeader(header);
  FinishHeader(file);
}

int TrackSectorsToRead(const TRACKLAYOUT& t) {
  return t.length - t.counts[0] - t.counts[1] - t.counts[3] - t.counts[4];
}

void ReadSelectedTracks(CCdDrive& drive, const DISCLAYOUT& layout, const TRACKSELECTION& selection,
                        const std::string& prefix) {
  for (int i = 0; i < layout.trackCount && i < 100; ++i) {
    if (selection.selected[i] != 1) continue;
    const TRACKLAYOUT& track = layout.tracks[i];
    const std::string name = TrackFileName(prefix, i);
    if (FileExists(name)) {
      const std::string question = plat::FormatText(plat::LoadString(kMsgReplaceTrack).c_str(), PathForText(name).c_str());
      if (plat::UserServices().MessageBox(question, plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES) continue;
    }
    // The track is read into a file beside its name, which takes the name when the read
    // ends: done, stopped by the user or by the drive (what was read is kept, as ever). A
    // write that fails keeps nothing: the earlier file of that name stays as it was, and one
    // message names the track's file and the cause.
    std::exception_ptr stop;
    const bool kept = WriteOutputBeside(name, [&](const std::string& beside) {
      CWaveFile file;
      if (!file.Open(beside, OF_CREATE | OF_READWRITE)) return false;  // the file class has said why
      SetCdAudioHeader(file);

      TrackWrite write;
      write.file = &file;
      write.count = std::max(TrackSectorsToRead(track), 0);
      std::string title = plat::FormatText(plat::LoadString(kMsgReadingTrack).c_str(), i + 1);
      if (title.size() > 63) title.resize(63);
      std::unique_ptr<plat::IProgress> progress = plat::UserServices().CreateProgress(title);
      write.progress = progress.get();
      progress->SetPercent(0);
      drive.SetSpeed(static_cast<std::uint8_t>(std::max(selection.speedChoice - 1, 0)), false);
      bool whole = true;
      try {
        drive.ExtractAudio(2352, track.start, write.count, 0, OnReadTrackData, &write, false, false);
      } catch (const TrackFileFailure&) {
        whole = false;
      } catch (...) {
        stop = std::current_exception();
      }
      FinishHeader(file);
      progress->Close();
      progress.reset();
      return file.Close() && whole;
    });
    if (!kept) throw TrackFileFailure{name};
    if (stop) std::rethrow_exception(stop);
  }
}

std::string ReadTrackFailureText(const MSGVEC& record) {
  std::string text = RenderMsgVec(record);
  const std::string more = plat::ScsiTransport().Diagnostic();
  if (!more.empty()) text += "\r\n" + more;
  return text;
}

ReadTrackResult RunReadTrack(ITrackReaderUi& ui) {
  ReadTrackResult result = ReadTrackResult::kDone;
  bool listShown = false;
  try {
    InitAspi(true);
    ScanScsiBus(false);
    auto* drive = dynamic_cast<CCdDrive*>(FindDevice(kMaskRecorder, 0xFF, 0xFF, 0xFF));
    if (!drive) {
      std::string text = plat::LoadString(kMsgNoRecorder);
      const std::string more = plat::ScsiTransport().Diagnostic();
      if (!more.empty()) text += "\r\n" + more;
      ShowError(text);
      result = ReadTrackResult::kNoRecorder;
    } else {
      auto layout = std::make_unique<DISCLAYOUT>();
      ui.ShowReadingList(true);
      listShown = true;
      drive->ReadDiscLayout(layout.get(), false, false);
      ui.ShowReadingList(false);
      listShown = false;
      TRACKSELECTION selection;
      if (!ui.ChooseTracks(*layout, std::min<int>(drive->MaxAudioSpeedIndex(), 10), selection)) {
        result = ReadTrackResult::kCancelled;
      } else {
        ReadSelectedTracks(*drive, *layout, selection, ReadTrackPrefix());
      }
    }
  } catch (const MSGVEC& record) {
    if (listShown) ui.ShowReadingList(false);
    ShowError(ReadTrackFailureText(record));
    result = record.code == cdlib::kAborted ? ReadTrackResult::kAborted : ReadTrackResult::kFailed;
  } catch (const TrackFileFailure&) {
    // Its message has been shown.
    if (listShown) ui.ShowReadingList(false);
    result = ReadTrackResult::kFailed;
  }
  DeleteAllDevices();
  return result;
}
