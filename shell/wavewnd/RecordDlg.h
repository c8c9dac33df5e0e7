#pragma once
// CRecordDlg: "Record" (template 208, help 20044), the tape recorder of a wave window's
// soundfile. It records from the setup's input device straight into the file, monitors the
// input with level meters and clip lights without writing, plays the file back from the
// position, and for an existing file records over it from a position chosen with rewind and
// forward. Modal, made on the stack by CWaveWnd::RunRecordDialog; everything runs on the
// user-interface thread: the devices' buffers come back as notifications through the audio
// system's poster and are handled in the dialog's loop.
//
// States: idle; monitoring (input running, meters, not writing); recording (input running,
// writing); recording paused (input running, not writing, Record blinking); playing; playing
// paused. Close stops everything from any state.
//
// The file keeps a valid header after every recording: stopping resets the input, writes
// every buffer handed back while writing was on, closes the device and rewrites the header
// whatever the device answered.

#include <QPointer>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/AudioSystem.h"
#include "storage/WaveFile.h"
#include "ui/SkinDialog.h"

class CWaveWnd;
class QTimer;
struct SetupSettings;

// The format a new recording offers: the one chosen when the last Record dialog closed in
// this run (not saved). Tests put it back with LastRecordFormat() = {}.
struct RecordFormat {
  bool mono = true;
  std::uint32_t rate = 22050;       // [frames/s]
  std::uint32_t otherRate = 22050;  // [frames/s] the "Other" field
  int bits = 16;
  bool operator==(const RecordFormat&) const = default;
};
RecordFormat& LastRecordFormat();

// Input and output buffers handled by every Record dialog of the run (never reset); their
// lowest two bits pace the texts and the Record button's blinking.
struct RecordBufferCounters {
  std::uint32_t input = 0;
  std::uint32_t output = 0;
};
RecordBufferCounters& RecordCounters();

class CRecordDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 208;
  static constexpr unsigned kHelpId = 20044;
  // Controls.
  static constexpr unsigned kRate11 = 101, kRate22 = 103, kRate44 = 104, kRateOther = 111, kOtherRate = 1119;
  static constexpr unsigned kMono = 105, kStereo = 106, kBits8 = 108, kBits16 = 109;
  static constexpr unsigned kFreeText = 1013, kRecordedText = 1014, kCounterText = 1015;
  static constexpr unsigned kRewind = 1020, kStop = 1021, kPlay = 1022, kForward = 1023, kRecord = 1024,
                            kPause = 1025;
  static constexpr unsigned kLeftMeter = 1039, kRightMeter = 1040, kLeftClip = 1018, kRightClip = 1019;
  static constexpr unsigned kLeftScale = 1045, kRightScale = 1041;
  static constexpr int kBufferCount = 16;
  static constexpr int kMaxLevel = 11;
  // Play does nothing this close to the end [frames].
  static constexpr std::int64_t kPlayEndMargin = 100;
  // The most sample bytes a RIFF file can describe: its 32-bit size counts 36 header bytes
  // besides the data.
  static constexpr std::uint64_t kRiffDataLimit = 0xFFFFFFFFull - 36;

  // path: the window's soundfile; window: the wave window recorded for (may be null for a
  // dialog shown on its own); newRecording: a new or overwritten file (else a modification
  // of the existing one, which keeps its format); fullPathCaption: the caption names the
  // whole path.
  CRecordDlg(const std::string& path, CWaveWnd* window, bool newRecording, bool fullPathCaption,
             const SetupSettings& settings, QWidget* parent);
  ~CRecordDlg() override;

  bool OnInitDialog() override;
  void OnCommand(unsigned id) override;
  // Close: stops everything, keeps the format of the controls as the last record format.
  void OnCancel() override;

  virtual void OnRecordButton();
  virtual void OnStopButton();
  virtual void OnPauseButton();
  virtual void OnPlayButton();
  // One second back or forward (kept within 0 .. end), the file sought there.
  virtual void StepBack();
  virtual void StepForward();
  virtual void GoToStart();
  // The last frame: end - 1, not below 0.
  virtual void GoToEnd();
  // A tick of the rewind or forward repeat.
  virtual void OnTimer(unsigned button);
  virtual void OnFormatChange();
  void EnableFormatControls(bool enable);
  // Mono: only the left meter and clip light, moved to the middle; stereo: both.
  void ArrangeMeters();

  // The rewind or forward button went down (ctrl: held with Ctrl) or up.
  void OnWindButton(unsigned button, bool down, bool ctrl);

  // --- Pure helpers, exposed for the tests ---
  // One record or play buffer [bytes]: block align x rate / buffersPerSecond rounded down
  // to a multiple of 256, 64000 above 65535, at least 256.
  static std::uint32_t BufferBytes(const plat::PcmFormat& format, int buffersPerSecond);
  // The level (0..11) and clip of a peak [16-bit units].
  static int LevelOfPeak(int peak);
  static bool ClipOfPeak(int peak) { return peak > 32000; }
  // Peaks of a buffer per channel (right = left for mono); with sparse only every 256th
  // byte (16-bit data) or every 128th byte (8-bit data) is looked at.
  static void MeasurePeaks(std::span<const std::uint8_t> bytes, int channels, int bits, bool sparse,
                           int peaks[2]);
  // "%10ld bytes (%3ld:%1ld%1ld)": bytes, then minutes, tens and units of seconds.
  static std::string BytesTimeText(std::int64_t bytes, std::int64_t seconds);
  // The counter: hh:mm:ss of the position (less 1 when above 0 and at or beyond the end).
  static std::string CounterText(std::int64_t position, std::int64_t end, std::uint32_t rate);
  // The room for sound: the free disk bytes, or less when the file would pass the RIFF limit
  // first (dataBytes: what the file's data reach now).
  static std::int64_t RoomBytes(std::int64_t freeDisk, std::uint64_t dataBytes);

  // The soundfile opened (or was created); the dialog is not run otherwise.
  bool FileOpened() const { return fileOpen_; }

  // --- State, for the tests and the gallery ---
  std::int64_t Position() const { return position_; }
  std::int64_t End() const { return end_; }
  bool IsInputRunning() const { return inputRunning_; }
  bool IsWriting() const { return writing_; }
  bool IsMonitoring() const { return monitoring_; }
  bool IsArmed() const { return armed_; }
  bool IsPlaying() const { return playing_; }
  bool IsPlaybackPaused() const { return playPaused_; }
  int Level(int channel) const { return levels_[channel]; }
  bool Clip(int channel) const { return clips_[channel]; }
  std::uint32_t InputBufferBytes() const { return inputBytes_; }
  const WAVEFILEHEADER& Header() const { return header_; }
  // Puts levels and clips on the meters as a buffer would (the gallery's still pictures).
  void ShowLevels(int left, int right, bool clipLeft, bool clipRight);

 private:
  // The rate of the controls; 0 (with 5338 when showMessage) for an invalid Other rate.
  std::uint32_t RateFromControls(bool showMessage) const;
  bool IsChecked(unsigned id) const;
  void Check(unsigned id);
  void EnableItem(unsigned id, bool enable);
  // The header takes the format of the controls and is written; false when the rate is invalid.
  bool TakeFormatFromControls();
  bool StartInput();
  bool OpenInput();
  // Stops the input, writes what it hands back and closes it with the header rewritten.
  void StopInput();
  void CloseInput();
  void OnWimData(const plat::WaveInData& filled);
  // Writes frames at the position; false (input closed, message shown) when the disk or the
  // RIFF limit cut them short.
  bool WriteRecorded(std::span<const std::uint8_t> bytes);
  void StartPlayback();
  void StopPlayback();
  void OnWomDone(const plat::WaveOutDone& done);
  // Reads the next buffer from the file into buffer tag and queues it; false at the end.
  bool QueuePlayBuffer(int tag);
  void Measure(std::span<const std::uint8_t> bytes);
  void DrawLevels(bool force);
  void DrawClips(bool force);
  void ZeroMeters();
  void ShowFreeTime();
  void ShowRecorded();
  void ShowCounter();
  void ShowRecordPicture(bool armed);
  void SeekToPosition();
  void ReadFreeBytes();
  void WaitForInputBuffers();
  plat::PcmFormat FilePcm() const;
  void StepBy(std::int64_t frames);

  CWaveWnd* window_;
  CWaveFile file_;
  bool fileOpen_ = false;
  std::string path_;
  bool newRecording_;
  bool fullPathCaption_;
  const SetupSettings& settings_;
  RecordFormat format_;
  WAVEFILEHEADER header_;
  std::int64_t freeBytes_ = 0;
  std::int64_t position_ = 0;  // [frames] where the next frame is written or read
  std::int64_t end_ = 0;       // [frames]

  std::unique_ptr<plat::IWaveIn> input_;
  std::uint32_t inputBytes_ = 0;
  int inputOutstanding_ = 0;  // buffers queued on the device
  std::unique_ptr<plat::IWaveOut> output_;
  std::uint32_t outputBytes_ = 0;
  std::array<std::vector<std::uint8_t>, kBufferCount> playBuffers_;
  std::int64_t readPosition_ = 0;  // [frames] the next frame read for playback
  int queued_ = 0;

  bool inputRunning_ = false;
  bool writing_ = false;
  bool monitoring_ = false;
  bool armed_ = false;  // the input was started by Record
  bool stopping_ = false;
  bool playing_ = false;
  bool playPaused_ = false;
  bool noMoreToPlay_ = false;
  bool blinkOn_ = false;
  bool laidOut_ = false;
  bool recordedHere_ = false;  // something was recorded in this dialog
  bool inputFailed_ = false;   // the disk or the RIFF limit stopped the recording

  int levels_[2] = {0, 0};
  bool clips_[2] = {false, false};
  int shownLevels_[2] = {-1, -1};
  int shownClips_[2] = {-1, -1};

  QTimer* windTimer_ = nullptr;  // owned through Qt
  unsigned windButton_ = 0;      // the button the timer repeats
  int windTicks_ = 0;
};
