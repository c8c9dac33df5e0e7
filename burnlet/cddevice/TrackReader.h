#pragma once
// The Read track command without its windows: find the first CD recorder on the bus, read the
// disc layout, let the user choose tracks (through ITrackReaderUi), and copy each chosen
// audio track into "<prefix><NN>.wav" (44,100 Hz, 16 bits, stereo) with a progress dialog
// of the user services. Failures are shown in error boxes; the devices of the scan are
// deleted at the end whatever happened. The Qt side (burnlet/ReadTrackDlg) supplies the
// dialogs; tests supply a scripted ITrackReaderUi.
//
// Reading states of one track: file made beside the track's name -> chunks written
// (progress, abort) -> header finished -> file closed -> the file takes the track's name. An
// abort or a drive failure still finishes the header, and what was read takes the name; a
// write that failed (a full disk, the file-size limit) keeps nothing and leaves an earlier
// file of that name as it was, with one message naming it and the cause.

#include <string>

#include "burnlet/cddevice/CdDrive.h"
#include "burnlet/cddevice/CdErrors.h"

// The user's choice in the Read Track dialog.
struct TRACKSELECTION {
  int speedChoice = 0;       // 0 "Auto"; k > 0: speed index k - 1
  int selected[100] = {};    // per track index: 1 to read
};

class ITrackReaderUi {
 public:
  virtual ~ITrackReaderUi() = default;
  // The "Reading track list..." window while the layout is read.
  virtual void ShowReadingList(bool show) = 0;
  // Runs the Read Track dialog; answers true for OK with the selection filled. It may change
  // the prefix (ReadTrackPrefix).
  virtual bool ChooseTracks(const DISCLAYOUT& layout, int maxSpeedIndex, TRACKSELECTION& selection) = 0;
};

// The file name prefix for the whole process; empty until the dialog first makes it.
std::string& ReadTrackPrefix();
// "<prefix><NN>.wav" of a track index (NN = index + 1), at most 259 characters.
std::string TrackFileName(const std::string& prefix, int trackIndex);
// The sectors Read track takes from a track: its length less its first, second, fourth
// and fifth sector counts.
int TrackSectorsToRead(const TRACKLAYOUT& track);

class CWaveFile;
// Sets an open soundfile's header to CD audio (PCM, 2 channels, 44,100 Hz, 16 bits) and
// writes it with the sizes brought up to date.
void SetCdAudioHeader(CWaveFile& file);

// Outcome of a Read track run.
enum class ReadTrackResult {
  kDone,        // every chosen track read (or none chosen)
  kCancelled,   // the dialog was cancelled
  kNoRecorder,  // no known recorder on the bus
  kFailed,      // a failure was shown (including a file that could not be written)
  kAborted,     // the user stopped the reading
};

// The whole command. Runs on the user-interface thread.
ReadTrackResult RunReadTrack(ITrackReaderUi& ui);

// Reads the chosen tracks of a layout from a drive; failures are thrown as MSGVEC (code 2
// for an abort), a file failure as TrackFileFailure after its message was shown.
struct TrackFileFailure {
  std::string path;
};
void ReadSelectedTracks(CCdDrive& drive, const DISCLAYOUT& layout, const TRACKSELECTION& selection,
                        const std::string& prefix);

// The catcher's text for a failure, with what the transport knows beyond it (a node without
// permission) on a line of its own.
std::string ReadTrackFailureText(const MSGVEC& record);
