#pragma once
// The write driver behind "Write to CD": turns a list of CD-format audio tracks into a write
// layout and calls a recorder's write slots in the order they expect:
//   SetWriteParameters (speed, Simulate as test write) -> BeginDisc (the disc description)
//   -> per track SetWriteMode, BeginTrack, the track's pre-gap as digital silence and its
//   sectors through WriteWithRetry in disc order, EndTrack -> EndDisc -> CloseSession.
// The slots the recorder's family lacks (HasWriteSlot: the write-track family's BeginDisc and
// EndDisc, the disc-at-once-only recorder's BeginTrack and CloseSession) are not called, and
// every other slot's answer but 1 fails the run, -28 (a refused command) included. The one
// exception: after a test write, a close the drive refuses with -28 ends the simulation as
// done, since nothing was recorded that could be left open.
// Track 1 gets a two-second pre-gap (index 0 at 00:00:00, index 1 at 00:02:00); each further
// track's pre-gap is the gap the playlist gives the entry before it. Progress and Abort go
// through IDiscWriterUi; library failures come back as the MSGVEC to show. Qt-free.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "burnlet/cddevice/CdErrors.h"
#include "burnlet/cddevice/CdRecorder.h"

inline constexpr int kMaxCdTracks = 99;
inline constexpr int kMinTrackSectors = 4 * 75;   // a CD track lasts at least 4 seconds
inline constexpr int kMaxDiscSectors = 80 * 4500;  // what the longest blank discs hold

// One audio track to write: its length in bytes of CD audio (44,100 Hz, 16 bits, stereo) and
// its pre-gap. read fills the next n bytes of the track in order; false is a read failure.
struct AUDIOTRACKSOURCE {
  std::uint32_t bytes = 0;
  std::uint32_t preGapSectors = 0;  // ignored for track 1 (always 150)
  std::function<bool(std::uint8_t* buffer, std::uint32_t n)> read;
};

class IDiscWriterUi {
 public:
  virtual ~IDiscWriterUi() = default;
  // Sectors written so far of the whole disc; false stops the writing (Abort).
  virtual bool Progress(std::uint32_t written, std::uint32_t total) = 0;
};

struct DISCWRITEOPTIONS {
  std::uint8_t speedIndex = 0;  // a write-speed code of the recorder
  bool simulate = false;
  bool multisession = false;
};

enum class DiscWriteResult { kDone, kFailed, kAborted, kSourceFailed };

struct DISCWRITEOUTCOME {
  DiscWriteResult result = DiscWriteResult::kDone;
  MSGVEC failure;  // for kFailed
  int failedTrack = -1;  // for kSourceFailed: the track index whose data could not be read
};

// Sectors of a track of that many bytes (the last one padded with silence).
std::uint32_t TrackSectors(std::uint32_t bytes);
// Builds the layout of an audio disc. Answers -101 (nothing built) for no tracks, more than 99
// or a disc beyond kMaxDiscSectors. A fixedPreGap above 0 (a recorder's FixedPreGapSectors)
// replaces every track's gap.
int BuildAudioWriteLayout(const std::vector<AUDIOTRACKSOURCE>& tracks, WRITELAYOUT* layout, int fixedPreGap = 0);
// Writes the disc. The recorder must be on the bus (InitAspi done).
DISCWRITEOUTCOME WriteAudioDisc(CCdRecorder& recorder, const std::vector<AUDIOTRACKSOURCE>& tracks,
                                const DISCWRITEOPTIONS& options, IDiscWriterUi& ui);
