#pragma once
// CWavePlayback: one run of CWaveWnd::PlayRange, from opening the output device to closing
// it. In window mode it plays the wave window's own soundfile (or, with an audition pair
// active, the pair's file being heard), moves the window's cursor along with the sound and
// lights the play indicators; in other-file mode it plays a soundfile opened by path and shows
// a progress dialog. Either way it runs a loop of its own on the user-interface thread until
// the sound has ended or the user stopped it: the device's buffer-done notifications arrive
// as posted events, windows keep being painted, and the user's input goes to the playback
// only (keys and clicks stop it, Tab switches the audition file, Enter sets a marker).
//
// Made on the stack by CWaveWnd::PlayRange for each run (a loop or a restart makes a new one).
// Every exit path leaves the device reset and closed, the window's cursor and notify flag as
// the run's end asks, the 8-bit expansion of the files as it was and the indicators gone.
// User-interface thread only.
//
// States of a run: preparing (device open, buffers filling), playing (buffers come back and
// are refilled), draining (stopped or no more data: waiting for the rest to come back),
// finished (device closed).

#include <QElapsedTimer>
#include <QPoint>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/AudioSystem.h"
#include "storage/WaveFile.h"

class CWaveWnd;
class CInputGate;
class CProgressDlg;
class QEvent;
class QLabel;
class QObject;
class QPointF;
class QWidget;
struct SetupSettings;

// The program-wide values of playback: the Loop command's flag and the play command that new
// wave windows take as their last one. Tests put them back with PlayGlobals() = {}.
struct WavePlayGlobals {
  bool loop = false;
  unsigned lastPlayCommand = 1001;  // Play all
};
WavePlayGlobals& PlayGlobals();

// The arguments of one CWaveWnd::PlayRange call.
struct WavePlayRequest {
  std::int64_t first = 0;  // [frames]
  std::int64_t last = -1;  // [frames], included; below 0 or beyond the file: the last frame
  bool otherFile = false;  // other-file mode: play otherPath, not the window's soundfile
  std::string otherPath;
  QWidget* progressParent = nullptr;        // other-file mode: the progress dialog's parent
  std::optional<QPoint> progressPos;        // the progress dialog's place, when given
  bool captionWithName = false;             // "Play: name.ext" rather than "Playing..."
  bool loopAllowed = false;                 // the Loop flag may repeat the call
  std::optional<WAVEFILEHEADER> rawFormat;  // format of a headerless other file
  bool follow = false;                      // the view follows the cursor (Play and Show)
};

// How a run ended: played to its end, stopped by the user (or by an error), or stopped by a
// click on the main toolbar's Play button, which starts it again.
struct WavePlayOutcome {
  bool completed = false;
  bool restart = false;
};

class CWavePlayback {
 public:
  static constexpr int kBufferCount = 5;
  static constexpr int kOtherFileBuffersPerSecond = 5;
  static constexpr int kIndicatorId = 11111;

  CWavePlayback(CWaveWnd& owner, const WavePlayRequest& request, const SetupSettings& settings);
  ~CWavePlayback();
  CWavePlayback(const CWavePlayback&) = delete;
  CWavePlayback& operator=(const CWavePlayback&) = delete;

  WavePlayOutcome Run();

  // Size of one play buffer [bytes] for a soundfile's format: rate x block align /
  // buffersPerSecond in 64 bits, buffersPerSecond below 1 taken as 1, 64000 above 65535.
  static std::uint32_t BufferBytes(const WAVEFILEHEADER& header, int buffersPerSecond);

 private:
  struct Buffer {
    std::vector<std::uint8_t> data;
    std::size_t length = 0;  // bytes to play [bytes]
  };

  bool Begin();
  bool OpenFile();
  bool OpenDevice();
  void StartBuffers();
  void Loop();
  void End();
  bool Fill(Buffer& buffer);
  void ExtractChannel(Buffer& buffer, std::int32_t frames) const;
  void OnBufferDone(const plat::WaveOutDone& done);
  bool OnInput(QObject* receiver, QEvent* event);
  void Stop(bool stay);
  void SwitchAudition();
  // Window mode: the cursor (and the position strip's) to the heard position, or to pos;
  // update as for CSoundWnd::SetCursorPos (the toolbar's fields, and the view may follow).
  void FollowCursor();
  void FollowCursor(std::int64_t pos, bool update);
  // Between two returned buffers the cursor moves on with the clock, so that it moves often
  // enough to look smooth whatever the number of buffers per second.
  void MoveCursorBetweenBuffers();
  void ShowLed(std::int64_t from, std::int64_t to);
  void MakeIndicators();
  void ReportReadError() const;
  void CheckStall();
  bool OnPlayButton(const QPointF& globalPos) const;
  CWaveFile* File() const;

  CWaveWnd& owner_;
  WavePlayRequest request_;
  const SetupSettings& settings_;
  bool windowMode_;
  std::int64_t markerDelay_ = 0;  // Enter sets a marker this far before the heard position [frames]

  // The file played: the window's (or the audition pair's), or the other file.
  std::unique_ptr<CWaveFile> otherFile_;
  bool fileOpen_ = false;
  int savedExpand_[2] = {0, 0};  // 8-bit expansion of the files before the run
  bool expandTaken_[2] = {false, false};
  int auditionIndex_ = 0;
  WAVEFILEHEADER header_;
  int fileAlign_ = 1;        // [bytes/frame] as stored
  int outputAlign_ = 1;      // [bytes/frame] as played (one channel of a stereo file: half)
  int extractChannel_ = -1;  // 0 left, 1 right, -1 all

  std::unique_ptr<plat::IWaveOut> device_;
  std::vector<Buffer> buffers_;
  std::int32_t framesPerBuffer_ = 0;
  std::int64_t first_ = 0;
  std::int64_t last_ = 0;
  std::int64_t readPosition_ = 0;  // [frames]
  std::int64_t remaining_ = 0;     // [frames]
  std::int64_t heard_ = 0;         // [frames]
  bool moreData_ = false;
  int queued_ = 0;
  int returned_ = 0;
  bool stopping_ = false;
  bool stay_ = false;
  bool restart_ = false;
  bool allDone_ = false;
  bool readFailed_ = false;
  bool readReported_ = false;  // the file class has shown its own message
  QElapsedTimer sinceReturn_;  // time since a buffer last came back
  bool resetForStall_ = false;

  // Window mode: the state put back at the end.
  bool windowStateTaken_ = false;
  bool savedNotify_ = false;
  std::int64_t savedCursor_ = 0;
  bool ledLit_ = false;
  std::vector<QPointer<QLabel>> indicators_;  // one per window of the audition pair (or this window)

  std::unique_ptr<CInputGate> gate_;  // the user's input goes to the playback only
  QPointer<CProgressDlg> progress_;
};
