#pragma once
// CPlaylistPlayerDlg: the modeless player of the playlist (template 112, a popup without
// caption): plays one entry's soundfile after the other, driven by the device's buffer-done
// notifications in the program's normal event loop, with two level meters, clip lamps, a
// counter and a position marker. At every end of a file it tells its owner, which chooses
// the next entry (SetFileTitle, OpenFile, SetSampleLimit, Play) or stops it. Created by the
// playlist view's Play list and deleted by its Stop; user-interface thread only.
//
// States: idle (no device) -> playing (StartPlayback) <-> paused (PauseToggle) -> draining
// (endOfFile: the queued buffers are coming back) -> idle (StopAndClose, end of file reported).

#include <QPixmap>
#include <QRect>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "burnlet/PeakMeter.h"
#include "storage/WaveFile.h"
#include "ui/SkinDialog.h"

namespace plat {
class IWaveOut;
}

// What the player needs of the view that owns it.
class IPlaylistPlayerOwner {
 public:
  virtual ~IPlaylistPlayerOwner() = default;
  // A file has played to its end, was stopped, failed (Failed() tells) or could not be
  // opened (Opened() tells; reported after the Play that found nothing to play).
  virtual void OnPlayerFileEnded() = 0;
};

class CPlaylistPlayerDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 112;
  static constexpr int kBuffers = 16;
  static constexpr std::int64_t kMinFrames = 100;  // fewer frames left: nothing is played
  static constexpr unsigned kOutOfMemoryId = 5281;  // "Out of memory."
  // Controls.
  static constexpr unsigned kMeterLeft = 1039, kMeterRight = 1040, kLampLeft = 1018, kLampRight = 1019;
  static constexpr unsigned kScaleLeft = 1045, kScaleRight = 1041;
  static constexpr unsigned kTitle = 1038, kTrack = 1043, kMarker = 1044, kPlayingTime = 1046, kCounter = 1047;
  static constexpr unsigned kRate = 1050, kBits = 1051;

  // Opens the soundfile read-only (a missing or unreadable file plays nothing).
  CPlaylistPlayerDlg(const std::string& path, IPlaylistPlayerOwner* owner);
  // Closes the device and frees the buffers without reporting an end of file.
  ~CPlaylistPlayerDlg() override;

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  void SetFileTitle(const std::string& title);
  void OpenFile(const std::string& path);
  // Seconds from the start after which a file ends (sample mode); 0: the whole file.
  void SetSampleLimit(float seconds) { sampleLimit_ = seconds; }
  virtual void Play();
  virtual void Stop();
  virtual void PauseToggle();
  virtual void UpdateDisplay();

  bool IsPlaying() const { return playing_; }
  bool IsPaused() const { return paused_; }
  // The last file could not be read to its end (its message has been shown).
  bool Failed() const { return failed_; }
  bool Opened() const { return opened_; }  // the current file opened (else nothing plays)
  std::int64_t Position() const { return position_; }
  std::int64_t Length() const { return length_; }
  const PeakReading& Peaks() const { return peaks_; }
  int MeterLevel(int channel) const { return channel ? levelRight_ : levelLeft_; }
  bool ClipLamp(int channel) const { return channel ? clipRight_ : clipLeft_; }

  // A buffer came back from the device.
  void OnWomDone(std::uintptr_t tag, std::size_t bytes);

 private:
  void OpenSoundfile(const std::string& path);
  void StartPlayback();
  void StopAndClose();
  void UpdateCounters();
  void LayoutMeters();
  void ShowMeters(bool force);
  // Reads the next frames into buffer i: answers the frames read, -1 after a read error.
  std::int32_t Fill(int i);

  IPlaylistPlayerOwner* owner_;
  bool mono_ = true;
  std::uint32_t rate_ = 0;  // [frames/s]
  int bits_ = 16;
  bool playing_ = false, paused_ = false, endOfFile_ = false, failed_ = false;
  int levelLeft_ = -1, levelRight_ = -1;  // meter pictures shown (-1: none yet)
  int clipLeft_ = -1, clipRight_ = -1;
  std::int64_t framesPerBuffer_ = 0;
  int inFlight_ = 0;
  int returned_ = 0;
  std::vector<QPixmap> meterPictures_;  // levels 0..9
  QPixmap lampOff_, lampOn_;
  CWaveFile file_;
  bool opened_ = false;
  WAVEFILEHEADER header_;
  std::int64_t position_ = 0;  // [frames] handed back by the device since the file started
  std::int64_t length_ = 0;    // [frames]
  float sampleLimit_ = 0;      // [s]; 0 = the whole file
  std::vector<std::vector<std::uint8_t>> buffers_;
  std::vector<std::size_t> lengths_;  // [bytes] in each buffer
  std::unique_ptr<plat::IWaveOut> out_;
  PeakReading peaks_;
  QRect templateRects_[6];  // 1039, 1040, 1018, 1019, 1045, 1041 as laid out
  int halfDistance_ = 0;     // [pixels]
  bool ready_ = false;
  bool laidOut_ = false;
  std::string title_;
};
