#pragma once
// CPlayFileDlg: plays one soundfile from start to end while a progress dialog shows how far
// it got (the view's Play and speaker buttons). PlayRange runs its own loop on the device's
// buffer-done notifications and returns when playing has ended; any key or mouse click
// anywhere (the progress dialog's Abort included) stops it. Made on the stack by the view;
// user-interface thread only.
//
// States: idle -> playing (16 buffers of 1/16 s queued, each refilled as it comes back) ->
// draining (no more data, or stopped: waiting for the queued buffers) -> idle.

#include <cstdint>
#include <string>
#include <vector>

#include "storage/WaveFile.h"
#include "ui/ProgressDlg.h"

namespace plat {
class IWaveOut;
}

class CPlayFileDlg : public CProgressDlg {
  Q_OBJECT
 public:
  static constexpr int kBuffers = 16;
  static constexpr unsigned kOutOfMemoryId = 5281;  // "Out of memory."

  // Opens the soundfile read-only; a failure has shown its message and leaves 0 frames.
  CPlayFileDlg(const std::string& path, QWidget* parent);
  ~CPlayFileDlg() override;

  // Plays frames first..last (both -1: the whole file). position and showCaption are kept
  // for the callers and not used. Returns when playback has ended.
  void PlayRange(std::int64_t first, std::int64_t last, std::int64_t position = -1, bool showCaption = false);

  std::int64_t Frames() const { return frames_; }
  bool StoppedByUser() const { return stoppedByUser_; }

 private:
  // Reads the next frames into buffer i; false after a read error (its message shown).
  bool Fill(int i);
  void OnDone(std::uintptr_t tag, std::size_t bytes);

  CWaveFile file_;
  WAVEFILEHEADER header_;
  bool opened_ = false;
  std::int64_t frames_ = 0;  // [frames] in the file
  int device_ = -1;          // the wave mapper

  // One run of PlayRange.
  plat::IWaveOut* out_ = nullptr;
  std::vector<std::vector<std::uint8_t>> buffers_;
  std::vector<std::size_t> lengths_;  // [bytes] of each buffer's data
  std::int64_t framesPerBuffer_ = 0;
  bool playing_ = false;
  bool stoppedByUser_ = false;
  bool finished_ = false;
  std::int64_t first_ = 0, last_ = 0;
  std::int64_t pos_ = 0;        // next frame to read
  std::int64_t remaining_ = 0;  // [frames] still to read
  std::int64_t shown_ = 0;      // [frames] the progress shows
  int queued_ = 0, done_ = 0;
};
