#include "burnlet/cddevice/DiscWriter.h"

#include <algorithm>
#include <cstring>

#include "burnlet/cddevice/SectorCoding.h"

namespace {

constexpr int kSectorsPerWrite = 27;  // 63,504 bytes: one write of a 65,000-byte buffer

// The run in progress, for the library's progress function (which takes no context).
struct RUNSTATE {
  IDiscWriterUi* ui = nullptr;
  std::uint32_t written = 0;
  std::uint32_t total = 0;
};
RUNSTATE* g_run = nullptr;

// The lead-in and lead-out a recorder takes from the host count as part of the run: at low
// speed they take a minute or more each, which would otherwise show no progress at all.
int ForwardProgress(PROGRESSMSG* message) {
  if (!g_run || message->argCount < 2 || message->args[1] < 0) return 1;
  const auto sectors = static_cast<std::uint32_t>(message->args[1]);
  if (message->event == kEventBlankBegin) g_run->total += sectors;
  if (message->event != kEventBlankWritten) return 1;
  g_run->written += sectors;
  return g_run->ui->Progress(g_run->written, g_run->total) ? 1 : 0;
}

void PutPoint(INDEXPOINT& p, std::uint8_t track, std::uint8_t index, int lba) {
  std::uint8_t msf[3];
  LbaToMsf(lba, msf);
  p.track = track;
  p.index = index;
  p.minute = msf[0];
  p.second = msf[1];
  p.frame = msf[2];
}

// Restores the progress function and run state however the run ends.
struct RunScope {
  explicit RunScope(RUNSTATE* run) {
    g_run = run;
    SetProgressFunction(ForwardProgress);
  }
  ~RunScope() {
    SetProgressFunction(nullptr);
    g_run = nullptr;
  }
};

}  // namespace

std::uint32_t TrackSectors(std::uint32_t bytes) { return (bytes + kRawSectorBytes - 1) / kRawSectorBytes; }

int BuildAudioWriteLayout(const std::vector<AUDIOTRACKSOURCE>& tracks, WRITELAYOUT* layout, int fixedPreGap) {
  if (tracks.empty() || tracks.size() > kMaxCdTracks) return kErrBadParameter;
  *layout = WRITELAYOUT{};
  DISCLAYOUT& disc = layout->disc;
  disc.firstTrack = 1;
  disc.trackCount = static_cast<std::uint8_t>(tracks.size());
  int lba = -150;
  int points = 0;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const auto number = static_cast<std::uint8_t>(i + 1);
    const int preGap = fixedPreGap > 0 ? fixedPreGap
                       : i == 0        ? 150
                                       : static_cast<int>(std::min<std::uint32_t>(tracks[i].preGapSectors, 30 * 75));
    if (preGap > 0) PutPoint(layout->points[points++], number, 0, lba);
    lba += preGap;
    PutPoint(layout->points[points++], number, 1, lba);
    TRACKLAYOUT& t = disc.tracks[i];
    t.start = lba;
    t.length = static_cast<std::int32_t>(TrackSectors(tracks[i].bytes));
    t.number = number;
    t.index = 1;
    t.blockSize = kRawSectorBytes;
    t.writeType = kWriteAudio;
    t.kind = kTrackAudio;
    lba += t.length;
    if (lba > kMaxDiscSectors - 150) return kErrBadParameter;
  }
  PutPoint(layout->points[points++], kLeadOutTrack, 1, lba);
  layout->pointCount = static_cast<std::uint16_t>(points);
  disc.leadOut = lba;
  return 1;
}

DISCWRITEOUTCOME WriteAudioDisc(CCdRecorder& recorder, const std::vector<AUDIOTRACKSOURCE>& tracks,
                                const DISCWRITEOPTIONS& options, IDiscWriterUi& ui) {
  DISCWRITEOUTCOME outcome;
  auto layout = std::make_unique<WRITELAYOUT>();
  if (BuildAudioWriteLayout(tracks, layout.get(), recorder.FixedPreGapSectors()) != 1) {
    outcome.result = DiscWriteResult::kFailed;
    outcome.failure = MakeMsgVec(kErrBadParameter);
    return outcome;
  }
  RUNSTATE run;
  run.ui = &ui;
  run.total = static_cast<std::uint32_t>(layout->disc.leadOut + 150);
  RunScope scope(&run);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kSectorsPerWrite) * kRawSectorBytes);
  // A slot's failure as the thrown record the user is shown.
  auto check = [&recorder](const char* operation, int result) {
    if (result != 1) recorder.ThrowCommandFailure(operation, result);
  };
  try {
    check("WRITE PARAMETERS", recorder.SetWriteParameters(kWriteAudio, options.speedIndex, options.simulate));
    WRITEJOB job;
    job.layout = layout.get();
    job.flags = static_cast<std::uint8_t>(kJobReportProgress | (options.multisession ? kJobMultisession : 0));
    // A slot the family lacks is skipped; every other slot must answer 1. Its -28 would
    // read the same as a drive refusing the slot's command, which must never pass.
    const bool describesDisc = recorder.HasWriteSlot(WriteSlot::kBeginDisc);
    if (describesDisc) check("BEGIN DISC", recorder.BeginDisc(&job));
    const bool beginsTracks = recorder.HasWriteSlot(WriteSlot::kBeginTrack) &&
                              !(describesDisc && recorder.BeginDiscDescribesTracks());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
      TRACKLAYOUT& track = layout->disc.tracks[i];
      check("SET WRITE MODE", recorder.SetWriteMode(track.writeType, track.blockSize));
      if (beginsTracks) check("BEGIN TRACK", recorder.BeginTrack(&track));
      // The pre-gap, then the track's own sectors, in runs of one buffer.
      const TRACKLAYOUT* previous = i == 0 ? nullptr : &layout->disc.tracks[i - 1];
      const int preGap = previous ? track.start - (previous->start + previous->length) : 150;
      std::uint32_t silence = static_cast<std::uint32_t>(std::max(preGap, 0));
      std::uint32_t left = tracks[i].bytes;
      std::uint32_t sectors = silence + TrackSectors(tracks[i].bytes);
      while (sectors > 0) {
        const auto n = static_cast<std::uint16_t>(std::min<std::uint32_t>(sectors, kSectorsPerWrite));
        std::fill(buffer.begin(), buffer.end(), 0);
        const std::uint16_t quiet = static_cast<std::uint16_t>(std::min<std::uint32_t>(silence, n));
        const std::uint32_t want = std::min<std::uint32_t>(left, static_cast<std::uint32_t>(n - quiet) * kRawSectorBytes);
        if (want > 0 && !tracks[i].read(buffer.data() + static_cast<std::size_t>(quiet) * kRawSectorBytes, want)) {
          outcome.result = DiscWriteResult::kSourceFailed;
          outcome.failedTrack = static_cast<int>(i);
          return outcome;
        }
        silence -= quiet;
        left -= want;
        recorder.WriteWithRetry(buffer.data(), kRawSectorBytes, n, recorder.NextWriteAddress(), true);
        sectors -= n;
        run.written += n;
        if (!ui.Progress(run.written, run.total)) ThrowMsgVec(cdlib::kAborted);
      }
      check("END TRACK", recorder.EndTrack());
    }
    if (recorder.HasWriteSlot(WriteSlot::kEndDisc)) check("END DISC", recorder.EndDisc(true));
    if (recorder.HasWriteSlot(WriteSlot::kCloseSession)) {
      const int closed = recorder.CloseSession(kWriteAudio, options.multisession);
      // A test write records nothing, so no disc is left open: a drive that refuses to close
      // what it did not record ends the simulation as it would have ended. Any other failure
      // of the close fails it.
      if (!(options.simulate && closed == kErrIllegalRequest)) check("CLOSE SESSION", closed);
    }
  } catch (const MSGVEC& record) {
    outcome.result = record.code == cdlib::kAborted ? DiscWriteResult::kAborted : DiscWriteResult::kFailed;
    outcome.failure = record;
  }
  return outcome;
}
