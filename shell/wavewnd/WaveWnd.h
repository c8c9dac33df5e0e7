#pragma once
// CWaveWnd: the sound window that shows one soundfile (a CWaveFile) as a waveform. It adds
// to CSoundWnd the opening of its file, the amplitude band (span, bottom, top and the
// multiplier), the min/max envelope cache that feeds the drawing, and stereo display in two
// bands or of one channel. The frame's open routine makes it through the window factory and
// the MDI area owns it once created; other code may make one without a window only to play
// a range of its file. User-interface thread only.
//
// The code is split by concern: WaveWnd.cpp (file, display, state), WaveWndPlay.cpp (play
// commands and PlayRange; one run of playback is a CWavePlayback), WaveWndFilter.cpp,
// WaveWndInfo.cpp (File info), WaveWndAnalysis.cpp (the analysis tools),
// WaveWndAudition.cpp (what the dialogs ask, IAuditionHost), WaveWndNoise.cpp (DeNoise,
// DeHiss and NoisePrint), WaveWndConvert.cpp, WaveWndEqualize.cpp and WaveWndRate.cpp (Toolbox
// conversions, equalizer, rate tools), WaveWndRestore.cpp (DeClick, Test DeClick, ReTouch and
// the compare panel).

#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/AnalysisWindow.h"
#include "shell/soundwnd/SoundWnd.h"
#include "shell/wavewnd/WaveSummaryBuilder.h"
#include "storage/WaveFile.h"
#include "ui/AuditionHost.h"
#include "restore/ProgressWindow.h"
#include "restore/RestoreHost.h"
#include "ui/BitmapCheckBox.h"

struct CClickParams;
struct CClickRunStats;
struct CIirFilterParams;
class CRestoreCompareDlg;
class CRestoreEngine;
class CProcessRecord;
class CSoundInfo;
class CWavePlayback;
class QPoint;

class CWaveWnd : public CSoundWnd, public IRestoreHost, public IAnalysisWindow {
 public:
  // rawFormat: the format of a headerless file, or null for a WAV file.
  explicit CWaveWnd(const std::string& path, const WAVEFILEHEADER* rawFormat = nullptr);
  ~CWaveWnd() override;

  CWaveFile* GetFile() override { return &file_; }
  // Opens the soundfile again by its path (after it was replaced on disk).
  bool ReopenFile() override;

 protected:
  void SyncVerticalFromScrollBar(int p) override;
  // Minimising a source or destination window drops both roles.
  void changeEvent(QEvent* event) override;

 public:
  bool IsStereo() const override { return stereo_; }
  bool Is8Bit() const { return bits8_; }
  // 0 both channels, 1 the right channel only, 2 the left channel only (mono: 0).
  int GetShownChannel() const override { return stereo_ ? shownChannel_ : 0; }
  void SetShownChannel(int channel) override;
  // Full range / span.
  int GetMultiplier() const override { return (bits8_ ? 256 : 65536) / span_; }
  // Vertical zoom; answers the previous span, or -1 when nothing changed.
  int SetMultiplier(unsigned m) override;
  int GetVisibleBottom() const { return bottom_; }
  int GetVisibleTop() const { return top_; }
  // Minimum and maximum of a cached column of a channel (0 left, 1 right), in the file's
  // sample units (raw bytes for 8-bit files).
  int CachedMin(int column, int channel) const;
  int CachedMax(int column, int channel) const;
  // Columns of the envelope read from the file since the window was made (a scroll by whole
  // columns reads only the uncovered ones).
  std::int64_t EnvelopeColumnsRead() const { return envelopeColumnsRead_; }

  // CSoundWnd
  std::int64_t GetLength() const override { return length_; }
  int GetSampleRate() const override { return sampleRate_; }
  void UpdateScrollRanges() override;
  // Up and Down zoom the amplitude band (x 2, with Ctrl x 8), Ctrl+Home centres it on 0.
  bool OnKeyDownWnd(int key, Qt::KeyboardModifiers modifiers) override;
  // The band's centre in 16-bit units for every file.
  void SetVerticalCentre(int centre) override;
  int GetVerticalCentre() const override;

  // ISoundWindow
  char GetKind() const override { return kWaveWindowKind; }
  std::string GetPathName() const override { return path_; }
  bool IsOpened() const override { return opened_; }
  bool CreateForFile(CMainMDIFrame& frame) override;
  bool RestoreState(const GroupWindowRecord& record, CMainMDIFrame& frame) override;
  bool SaveState(GroupWindowRecord& record) override;
  int QueryClose() override { return 0; }
  void UpdateTitle() override;
  // Under Full synchronisation an activated window takes the program-wide last play command;
  // the analysis tools follow the active wave window.
  void OnMDIActivate(bool activate, ISoundWindow* activated, ISoundWindow*) override;
  // Field 3: the value(s) at the cursor; the others as in every sound window.
  void UpdateToolBarField(int field) override;
  // The values at the cursor's column (left and right; mono gives one value twice); 0
  // outside the view.
  void GetValueAtCursor(int& left, int& right) const;
  // The first and the last frame the plot shows, the last not beyond the file's last
  // frame; answers the last.
  std::int64_t GetVisibleRange(std::int64_t& first, std::int64_t& last) const;
  // The companion detection file: the path with the extension "DET", or the existing file
  // of that name in another letter case.
  std::string GetDetFileName() const;
  // The open window showing the companion detection file, or null.
  ISoundWindow* FindDetWindow() const;
  void ReloadFile() override;
  // Also leaves re-edit mode and forgets the edits of the detection window.
  void ForgetEdits() override;
  // Delete (WaveWndDelete.cpp): a root file is asked about first; the window's Delete
  // question, then the soundfile, its detection file (its window closed first) and its
  // node in its soundtree. A file that could not be deleted is reported and nothing else
  // changes.
  void DeleteFileCmd() override;
  int GetMinTrackHeight() const override { return kBottomMargin + FrameAndBarsHeight() + 30; }
  bool HandlesCommand(unsigned id) const override;
  void OnCommand(unsigned id) override;
  WindowMenu GetWindowMenu() const override { return WindowMenu::Wave; }
  // The Play menu's check marks (the last play command, Loop); Play paste buffer greyed
  // while the paste buffer is empty.
  void UpdateMenuStates(IMenuState& menu) override;
  void UpdateEditMenu(IMenuState& menu) override;

  // Runs the IIR filter of type (kIirLowPass..kIirBandStop) over this window's soundfile
  // into outputPath, with a progress dialog that can stop it. first = -1: the whole file,
  // or the selection written into a copy of the file (the frames around it only warm the
  // filters up); the parameters become the tool's remembered ones, and the output is shown
  // afterwards (reloaded where a window shows it, else opened) unless the run failed. The
  // whole file is built beside the output and takes its name when the run ends (done or
  // stopped); a failed write keeps the earlier output and is said once, naming it.
  // first >= 0: a preview of frames first..last into a new file, shown nowhere. A range of
  // fewer than two frames creates nothing. Answers the engine's 0 done, 1 stopped, -1 error.
  int ApplyIirFilter(int type, const CIirFilterParams* params, std::int64_t first, std::int64_t last,
                     const char* outputPath);
  // --- Toolbox commands (WaveWndToolbox.cpp) ---
  // The five filter commands on this window as the source, after the frame picked the
  // destination name: the tool's dialog, the run, the registration of the result.
  void DoLowPass();
  void DoHighPass();
  void DoBandPass();
  void DoNotch();
  void DoBandStop();
  // The in-place edits of the selection (or, after a question, the whole file). Each goes
  // ahead only over a saved undo copy of its range, never on a file open only for reading. A
  // write that fails on the way (WriteInPlace) leaves the window showing the file as it then
  // is, with one message, and Undo last edit puts back what was changed.
  void OnMute();
  void OnReverse();
  void OnScale();
  void OnMaximize();
  void OnFadeIn();
  void OnFadeOut();
  // The two-file tools with the frame's destination window, and Duplicate.
  void DoCompare();
  void OnDuplicate();
  void DoCrossfade();
  static bool IsToolboxCommand(unsigned id);
  bool OnToolboxCommand(unsigned id);
  // --- Conversions (WaveWndConvert.cpp) ---
  // The bodies of Stereo (40086), Mono (40085) and CD format (40087) on the picked source:
  // the refusal of a file that has the format already, the dialog, the run into the
  // frame's destination name, then (only for an output this run wrote, done or stopped)
  // the registration of a registered source's result, the result shown and made the
  // destination. Answers the engine's result, or -2 when nothing ran.
  int DoStereo();
  int DoMono();
  int DoCDFormat();
  // The end of a whole-file run into output (closed). When the run wrote it (wrote), a
  // window that shows output reads it again, a registered source's result is entered into its
  // soundtree (code, record; a refusal is shown) and the result is shown (opened when no
  // window has it) and made the destination; otherwise output and its window are as they were.
  void FinishWholeFileResult(const std::string& output, bool wrote, int code, const CProcessRecord& record);
  // --- Rate tools (WaveWndRate.cpp) ---
  // Frames first .. last - 1 of this window's file resampled into destination (truncated;
  // the header at rate), with the engine's progress window; ratio (when given) receives the
  // processing time / play time ratio, -1 for a range of no frames. Answers the run's
  // result (kResampleDone ...).
  int ResampleInto(std::int64_t first, std::int64_t last, CWaveFile* destination, int rate, int order,
                   double* ratio);
  // Resample (40073), Trim length (40075) into the frame's destination name, and Adjust
  // sample rate (40074) of this window's own header. Answer the run's result, or -2 when
  // nothing ran. The output is built beside its name and takes it when the run ends, done
  // or stopped (then the time ratio is told, and the output registered and shown); after a
  // failed write the earlier output is kept and the failure said once (kResampleWriteError).
  int DoResample();
  int DoTrimLength();
  int DoAdjustSampleRate();
  // The older Resample (40072): the order dialog, the run into its output name (the
  // frame's destination name to start with, written as Resample writes it), the result
  // shown; nothing is registered.
  int DoResampleOrder();
  // --- Equalizer (WaveWndEqualize.cpp) ---
  // Runs the equalizer of bandCount bands (settings -15..15 each) over this window's file
  // into outputPath, with a progress dialog; the settings become the remembered set of
  // that count. first = -1: the whole file (built beside the output, as ApplyIirFilter
  // does), or the selection written into a copy of the file (256 frames before it settle
  // the filters); the output is then shown (reloaded or opened) when the run wrote it, done
  // or stopped. first >= 0: frames first..last into a new file (a preview), shown nowhere.
  // Full-scale output of a run that wrote it is warned about (5284).
  // Answers 0 done, 1 stopped, -1 error (shown).
  int RunEqualizer(int bandCount, const int* settings, std::int64_t first, std::int64_t last, bool linear,
                   const std::string& outputPath);
  // The Equalize command (40022) on the picked source: the dialog, the run into the
  // frame's destination name, a registered source's result registered (code 4).
  int DoEqualize();
  // --- Roles ---
  // The indicators at the client's top-left corner: a click on one toggles that role; the
  // keys S and D do the same.
  static constexpr int kSourceIndicatorId = 10001;
  static constexpr int kDestinationIndicatorId = 10002;
  static constexpr unsigned kCmdToggleSource = 40066;
  static constexpr unsigned kCmdToggleDestination = 40067;
  bool IsSource() const override { return source_; }
  bool IsDestination() const override { return destination_; }
  void SetSource(bool on) override;
  void SetDestination(bool on) override;
  void MarkDestination() override;
  // Unless the window is the destination, the frame makes it the source; beeps when it is
  // not the source afterwards.
  void OnToggleSource();
  // Unless the window is the source: the destination drops its role, any other window asks
  // the frame for it; beeps when the role did not change.
  void OnToggleDestination();
  bool IsRawFile() const override { return raw_; }
  void MarkRegistered() override { registered_ = true; }
  bool IsRegistered() const override { return registered_; }
  bool SkipsRegisterQuestion() const override { return skipRegisterQuestion_; }
  void SetSkipRegisterQuestion(bool skip) override { skipRegisterQuestion_ = skip; }

  // --- File info (WaveWndInfo.cpp) ---
  static constexpr unsigned kCmdFileInfo = 130;
  // Reads the info file into info (a RAW file's record then names this window's path);
  // false, reported, when it cannot be read.
  bool ReadInfoFile(CSoundInfo& info) const;
  // Writes info to the info file, except for a RAW file; false when nothing was written.
  bool WriteInfoFile(CSoundInfo& info) const;
  // File info: the File info dialog of a file that is not registered yet (Register makes
  // it a soundtree's root), then the info record in its dialog; the notes the user keeps
  // there go back into the info file.
  void OnFileInfo();

  // --- Soundtree registration (WaveWndRegister.cpp) ---
  static constexpr unsigned kCmdRegister = 40031;
  // The file name of a soundtree file beside this window's file: root: the tree's stem and
  // "00.WAV"; otherwise the stem and the tree's first free node. Empty when the tree file
  // is missing, cannot be opened or has no free node.
  std::string MakeTreeFileName(bool root) const;
  // Register (40031): RegisterCommand without the question.
  void OnRegister();
  // Makes the window's file the root of a new soundtree (ask: asks first whether to). True
  // only when the window's file now has the root's name and the tree exists.
  bool RegisterFile(bool ask);
  // Register without the File info dialog: the file is registered when it is not yet, then
  // its info record is shown and kept.
  void RegisterCommand(bool ask);
  // A file the program made and never saved is offered Save as first; true when the file
  // has a name of the user's afterwards.
  bool NameTemporaryFile();
  // The info record in its dialog; OK writes the notes back into the info file.
  void EditInfoRecord();

  // --- Recording (WaveWndRecord.cpp) ---
  // The Record dialog on this window's soundfile (newRecording: a new or overwritten file);
  // afterwards the window shows what was recorded, becomes the source, offers to register
  // the file (Register with its question) and the first other wave window follows it.
  void RunRecordDialog(bool newRecording);
  // The name of the input device of the last recording in this run (for File info).
  static std::string& LastRecordDeviceName();

  // --- Analysis tools (WaveWndAnalysis.cpp) ---
  static constexpr unsigned kCmdSpectrum = 40042;
  static constexpr unsigned kCmdSpectralView = 40070;
  static constexpr unsigned kCmdFindPattern = 40071;
  static bool IsAnalysisCommand(unsigned id);
  bool OnAnalysisCommand(unsigned id);
  // On activation (active) or deactivation in favour of activated: the tools' notices.
  void NotifyAnalysisTools(bool active, ISoundWindow* activated);
  // IAnalysisWindow: what the spectrum window, the spectral view and Find Pattern ask.
  std::int64_t GetCursorPos() const override { return GetCursor(); }
  void MoveCursor(std::int64_t position) override;
  void GetMarkedBlock(std::int64_t& lo, std::int64_t& hi) const override;
  void SelectBlock(std::int64_t first, std::int64_t last) override;
  unsigned GetHiddenChannels() const override;
  void SetHiddenChannels(unsigned mask) override;
  void ToggleLeftChannel() override;
  void ToggleRightChannel() override;
  int GetResolution() const override { return CSoundWnd::GetResolution(); }
  bool FullPathNames() const override;
  void PostCommand(unsigned id) override;
  // Resolution changes of the active window reach Find Pattern's preview.
  int SetResolution(int r) override;

  // --- Playback (WaveWndPlay.cpp) ---
  // Plays frames first..last (last included; first below 0 counts as 0, last below 0 or
  // beyond the file as the last frame) through the setup's output device and returns when
  // the sound has ended or the user stopped it. otherPath null: window mode on this window's
  // soundfile, the cursor following the sound. Else other-file mode: the file at otherPath
  // (rawFormat: the format of a headerless file) with a progress dialog over progressParent
  // (or this window), moved to progressPos when given and captioned with the file's name when
  // captionWithName is set. loopAllowed lets the Loop flag repeat the call; follow scrolls
  // the view along (window mode with Play and Show on only).
  void PlayRange(std::int64_t first, std::int64_t last, const char* otherPath = nullptr,
                 QWidget* progressParent = nullptr, const QPoint* progressPos = nullptr,
                 bool captionWithName = false, bool loopAllowed = false,
                 const WAVEFILEHEADER* rawFormat = nullptr, bool follow = false);
  bool IsPlaying() const { return playback_ != nullptr; }
  unsigned GetPlayCommand() const { return lastPlayCommand_; }
  // Makes id the window's and the program-wide last play command.
  void SetPlayCommand(unsigned id);
  // Play mix from this window (the source) with the destination: the two files as an
  // audition pair, Tab switching between them while they play.
  void OnPlayMix(CWaveWnd& destination);
  // Frame where the last local play began; -1 after any cursor move.
  std::int64_t GetLastLocalStart() const { return lastLocalStart_; }
  // A window without an MDI child reads the setup values of these settings (null: the
  // defaults); a window of the frame reads the frame's.
  void UseSettings(const SetupSettings* settings) { settings_ = settings; }
  // Numbered markers [frames], in the order they were set; -1 is an empty entry. SetMarker
  // appends one.
  void SetMarker(std::int64_t pos);
  const std::vector<std::int32_t>& GetMarkers() const { return markers_; }
  int GetMarkerCount() const override { return static_cast<int>(markers_.size()); }
  std::int64_t GetMarkerAt(int index) const override;
  // Sets entry index (extending the list with empty entries); a negative position empties it.
  void SetMarkerAt(int index, std::int64_t pos) override;

  // --- Editing and the paste buffer (WaveWndEdit.cpp) ---
  // The frame's paste buffer holds what the last Copy or Cut took (its whole file is valid).
  static constexpr int kPasteOver = 1;
  static constexpr int kPasteInsert = 2;
  static constexpr int kPasteFill = 3;
  // Cuts the selection (the arguments are not used): 0 done, 1 not done.
  int Cut(int first = -1, int last = -1);
  // Copies the selection into the paste buffer: 0 done (also without a selection), 1 failed.
  int Copy();
  // Pastes the buffer at the cursor (over, insert) or over the selection (fill): 0 done or
  // nothing to paste, 1 failed or refused.
  int Paste(int mode);
  void OnSavePasteBuffer();
  void OnCreateUndoFile();
  void OnOpenUndoFile();
  void OnSaveAs();
  void OnRename();
  // Continues on a copy of the soundfile under newName; the old file stays as it was (a
  // file the window made itself is removed). False, with the window unchanged, when the
  // copy could not be made; the user is then told which copy and why (5861).
  bool SwitchToCopy(const std::string& newName);
  // Gives the soundfile a new name (null: asked with the save dialog); askIfRegistered asks
  // first for a registered file. False when nothing was renamed.
  bool RenameFile(const char* newName, bool askIfRegistered);

  // --- Markers and the frame range (WaveWndMarkers.cpp) ---
  static constexpr int kClickSlots = 32;
  static constexpr int kMaxMarkers = 1000;
  // Click markers: slot index gets (position, amplitude). Numbered markers: entry index gets
  // the position (negative: empty). A negative index does nothing.
  void SetMarker(std::int64_t position, int amplitude, int index, bool clickMarker);
  // The marker's position, or -1 (empty, a negative index or a number beyond the list).
  std::int64_t GetMarker(int index, bool clickMarker) const override;
  // A click slot's amplitude [16-bit units for 16-bit files, byte units for 8-bit files].
  int GetClickAmplitude(int index) const;
  void RemoveMarker(int index, bool clickMarker);
  // Click markers: slots A to H; numbered: every one.
  void RemoveAllMarkers(bool clickMarker);
  int HighestClickSlot() const { return highestClick_; }
  int ClickCompanion() const { return clickCompanion_; }
  // Next (forward) or previous numbered marker from the cursor; beeps when there is none.
  void GoToNextMarker(bool forward);
  // Mixes the clicks of the click markers into n frames of raw data read from frame first
  // (bits 8 or 16, channels 1 or 2 as stored): each sample moves by the amplitude away from
  // the centre towards the extreme, saturated. A position shared by several slots clicks once.
  void AddMarkerClicks(std::uint8_t* samples, std::int64_t first, std::int32_t n, int bits, int channels) const;
  // The frame range (first and end sample; -1, -1 none).
  std::int64_t FrameStart() const { return frameStart_; }
  std::int64_t FrameEnd() const { return frameEnd_; }
  void SetFrameRange(std::int64_t start, std::int64_t end);
  // The setup's local play time [s] this window plays with.
  float LocalPlayTime() const;
  // The tool dialogs follow this window's cursor and activation.
  void NotifyFrameCursor(std::int64_t pos);
  static void NotifyFrameActivate(CWaveWnd* window);
  // The tool dialogs working on this window are left without one (deactivation, closing).
  void LeaveToolDialogs();
  void OnSetRemoveFrame();
  // Opens the markers dialog of that kind (none while one is open).
  void OnMarkersDialog(bool clickMarkers);
  void UpdatePositionStrip() override;
  // Empties entry index and drops the empty entries at the end of the list.
  void RemoveMarkerAt(int index) override;
  void SetMarkerCount(int count) override;
  // --- What the audition and restoration dialogs ask of the window (WaveWndAudition.cpp) ---
  std::int64_t GetCursor() const override { return CSoundWnd::GetCursor(); }
  std::int64_t GetSelection(std::int64_t& lo, std::int64_t& hi) const override {
    return CSoundWnd::GetSelection(lo, hi);
  }
  void MoveCursorTo(std::int64_t frame) override;
  void PlaySourceRange(std::int64_t first, std::int64_t last, QWidget* notify) override;
  // Other-file mode: the file with this window's channel choice.
  void PlayOtherFile(const std::string& path, std::int64_t first, std::int64_t last, QWidget* notify) override;
  // Without a frame: 1 s, the setup's default names, no checks (0) and no posts.
  float GetLocalProcessingTime() const override;
  void SetLocalProcessingTime(float seconds) override;
  std::string GetWorkingWaveName() const override;
  std::string GetWorkingDetName() const override;
  int CheckSourceDestination(const std::string& source, const std::string& destination, bool showMessage,
                             int ignoreMask) const override;
  int CheckOverwrite(const std::string& path, bool ask) const override;
  void PostFrameCommand(unsigned id) override;
  // Forgets the last local-play start, then moves the cursor.
  std::int64_t SetCursorPos(std::int64_t pos, bool update, bool scroll, bool snap) override;

  // --- DeNoise, DeHiss and NoisePrint (WaveWndNoise.cpp) ---
  // The commands 40047, 40050 (after the frame's pick: the output is the picked name),
  // 40053, 40054 (the test forms) and 40055 on the source window.
  void RunDeNoise();
  void RunDeHiss();
  void RunDeNoiseTest();
  void RunDeHissTest();
  void OnNoisePrint();
  // The NoisePrint dialog over owner, for this window's soundfile.
  void RunNoisePrintDialog(QWidget* owner);
  void GetShownRange(std::int64_t& first, std::int64_t& last) const override { GetVisibleRange(first, last); }
  // The dialog of one of the four forms and, after Process, the run; after Test the test form
  // is posted to the frame.
  void RunNoiseDialog(bool deHiss, bool testRun);
  // --- DeClick, Test DeClick and ReTouch (WaveWndRestore.cpp) ---
  // The commands 40048, 40051 and 40049 on the source window, after the frame picked the
  // working names. Every caller passes -1, -1 to the runs: the range comes from the dialogs.
  void OnDeClick();
  void OnDeClickTest();
  void OnReTouch();
  void RunDeClick(std::int64_t first, std::int64_t last);
  void RunReTouch(std::int64_t first, std::int64_t last);
  // IRestoreHost
  bool ShowsFullPathNames() const override;
  void SetWorkingNames(const std::string& path) override;
  void SetSelectionRange(std::int64_t lo, std::int64_t hi) override;
  int RunDeClickPreview(std::int64_t first, std::int64_t last, const std::string& result,
                        const std::string& detection) override;
  // The compare panel on this (result) window: the alternatives (source copy, before, and
  // the after files that exist; the window owns and deletes them), the range's first frame.
  // False, with no panel, the alternatives deleted and the window's file as it was, when an
  // alternative cannot be opened or does not cover the compared range (reported).
  bool ShowComparePanel(std::int64_t first, const std::string& sourceCopy, const std::string& before,
                        const std::string& afterLeft, const std::string& afterRight, bool threeChoice,
                        const std::string& sourcePath);
  // Copies alternative index (2 before, 3 after-left or the only after, 4 after-right) into
  // the range of the window's file; false when the copy failed. A failed read is reported; a
  // write into the file that failed or stopped short is not: its errno goes to writeError
  // (0 when none), and the window shows the file as it then is.
  bool AuditionSwitch(int index, int* writeError = nullptr);
  // A button of the panel that shows alternative index: AuditionSwitch, and one message,
  // naming the file and the cause, when a write failed.
  void SwitchAlternative(int index);
  void CloseComparePanel();
  // A button of the panel (WM_USER+3), delivered queued.
  void OnCompareCommand(unsigned id);
  // While the compare panel is open the commands that would write the file or replace the
  // undo copy Reject restores (edits, Toolbox edits in place, Save as, Rename) are greyed
  // and refused (with a beep).
  bool EditBlockedByComparePanel(unsigned id);
  void GreyEditsUnderComparePanel(IMenuState& menu) const;
  CRestoreCompareDlg* ComparePanel() const { return comparePanel_; }
  bool IsComparing() const override { return comparePanel_ != nullptr; }
  int AlternativeCount() const { return altCount_; }
  // The compared range: its first frame and the length of the source copy [frames].
  std::int64_t CompareFirst() const { return compareFirst_; }
  std::int64_t CompareLength() const { return compareLength_; }
  bool IsReEditing() const { return reEdit_; }
  // Leaves re-edit mode: the next ReTouch takes new undo copies (a DeClick run, an edit of
  // the detection window that replaced its undo copy).
  void EndReEdit() { reEdit_ = false; }
  int GetDeClickRange() const { return deClickRange_; }
  // The program-wide ReTouch range choice (0 All .. 3 Auto).
  static int& ReTouchRangeChoice();
  // Answers the reconciliation questions in place of the dialog (tests); empty: the dialog.
  static std::function<int(unsigned dialog, const std::string& body)> s_runQuestion;

 protected:
  void Draw(QPainter& painter, const QRect& clip) override;
  void DisplayStartMoved() override { FillCache(); }
  void DropViewCache() override { cacheResolution_ = -1; }
  unsigned GetToolBarTemplate() const override { return stereo_ ? 11003 : 11001; }
  std::unique_ptr<CBufferedFile> NewFileObject() const override { return std::make_unique<CWaveFile>(); }
  // Gives a RAW file a WAVE name before it takes a role; true when the window's file is no
  // longer RAW.
  virtual bool ConvertRawToWave();
  // Re-edit mode restores the range from the undo copy: an edit that replaces the copy ends it.
  void UndoCopyReplaced() override { reEdit_ = false; }

 private:
  friend class CWavePlayback;
  // Toolbox helpers (WaveWndToolbox.cpp).
  void DoIirFilterCommand(int type);
  void DoFade(int direction);
  // Opens the window's file for reading and writing, else (a file this user may only read)
  // for reading alone; a failure of the second try is reported when reportReadFailure is set,
  // else as the program's file messages are set to be.
  bool OpenWritableElseReadOnly(const WAVEFILEHEADER* format, bool reportReadFailure);
  // The range of an in-place edit: the selection, or the whole file after Yes to question.
  bool EditRange(std::int64_t& first, std::int64_t& last, unsigned question);
  // A fresh undo copy of first..last; false when it could not be saved.
  bool SaveEditUndo(std::int64_t first, std::int64_t last);
  // The play commands; false for any other id.
  bool OnPlayCommand(unsigned id);
  static bool IsPlayCommand(unsigned id);
  // The commands that become the window's last play command (what Space and repeat play).
  static bool IsLastPlayCommand(unsigned id);
  // Half the local play time [frames].
  std::int64_t LocalHalfSpan() const;
  void PlayNextLocal(bool forward);
  void PlayPasteBuffer();
  void RepeatPlay();
  const SetupSettings& PlaySettings() const;
  // The markers changed: the position strip follows, and the synchronised windows.
  void MarkersChanged();
  // The client widget (the plot), or null before the MDI child exists.
  QWidget* ClientWidget() const;

  // The role indicators: made with the MDI child; ShowRoles sets what they show and whether
  // they take clicks from the flags.
  void CreateIndicators();
  void ShowRoles();
  // A RAW file takes a role only when the user has it converted: asks, then converts.
  bool AgreeToConvertRaw();
  // The registered and root flags, from the info file beside the soundfile.
  void ReadInfoFlags();
  static bool IsRoleCommand(unsigned id);
  bool OnRoleCommand(unsigned id);

  void OpenSoundfile(const WAVEFILEHEADER* rawFormat);
  void TakeHeader();
  void ResetVerticalModel();
  // The vertical bar's thumb for the band: 0 when the band touches the maximum.
  int VerticalThumb() const;
  // The band follows the vertical bar's position p.
  void TakeVerticalBar(int p);
  int vScrollMax_ = 1;
  void FillCache();
  // Reads columns first .. first + count - 1 of the view into the envelope cache.
  void ReadEnvelopeColumns(int first, int count);
  // Coarse dense views read from an exact summary of the file: made in the background the
  // first time one is needed, dropped when the file changes on disk other than through file_.
  void UseSummary();
  void OnSummaryBuilt(std::shared_ptr<CWaveSummary> summary, const CWaveSummary::Stamp& before);
  void DrawBand(QPainter& painter, int channel, int bandTop, int bandHeight, bool limit, int fromColumn,
                int toColumn);
  // The sound window's Delete: the question, the file deleted, the window closed. False when
  // the user declined or the file is still there (reported).
  bool DeleteShownFile();

  CWaveFile file_;
  bool hasRawFormat_ = false;
  WAVEFILEHEADER rawFormat_;
  std::string path_;
  bool opened_ = false;
  bool keepFile_ = true;
  bool raw_ = false;
  bool registered_ = false;  // an info file is beside the soundfile
  bool root_ = false;        // the info file marks the soundfile as its soundtree's root
  bool skipRegisterQuestion_ = false;
  bool stereo_ = false;
  bool bits8_ = false;
  int sampleRate_ = 11025;   // [frames/s]
  std::int64_t length_ = 0;  // [frames]
  int shownChannel_ = 0;
  // The amplitude model [sample units]: whole range and the visible band.
  int span_ = 65536;
  int vMinimum_ = -32768;
  int vMaximum_ = 32767;
  int bottom_ = -32768;
  int top_ = 32767;
  // Envelope cache: per column and channel the minimum and the maximum, filled for the key.
  std::vector<std::int32_t> cacheMin_;
  std::vector<std::int32_t> cacheMax_;
  int cacheResolution_ = -1;
  std::int64_t cacheStart_ = -1;
  int cacheColumns_ = -1;
  std::int64_t envelopeColumnsRead_ = 0;  // [columns] read from the file since construction
  std::unique_ptr<CWaveSummaryBuilder> summaryBuilder_;
  CWaveSummary::Stamp summaryRefused_;  // the file as it was when no summary could be made
  bool source_ = false;
  bool destination_ = false;
  QPointer<CBitmapCheckBox> sourceIndicator_;       // child of the client
  QPointer<CBitmapCheckBox> destinationIndicator_;  // child of the client

  // Playback.
  unsigned lastPlayCommand_;
  std::int64_t lastLocalStart_ = -1;  // [frames]; -1 none
  // The audition pair: the two windows whose files Tab switches between while playing.
  struct AuditionPair {
    CWaveWnd* windows[2] = {nullptr, nullptr};
    bool active = false;
  };
  AuditionPair audition_;
  CWavePlayback* playback_ = nullptr;  // the run under way
  const SetupSettings* settings_ = nullptr;
  std::vector<std::int32_t> markers_;  // [frames]

  // DeClick and ReTouch (WaveWndRestore.cpp).
  bool CheckRestorable();
  ProgressWindowFactory RestoreProgressFactory();
  std::unique_ptr<CRestoreEngine> MakeClickEngine(bool declick);
  int AskRunQuestion(unsigned dialog, const std::string& body);
  std::string ReconcileBody(const std::string& file, std::int64_t have) const;
  void RunDeClickFiles(CClickParams params, std::int64_t first, std::int64_t last);
  // registerRun: the run is entered into the source's soundtree (not after a whole run the
  // user stopped).
  void ReopenDeClickResults(const CClickParams& params, const CClickRunStats& stats, bool range,
                            bool registerRun);
  void MarkRetouched();
  int runMode_ = 1;       // 1 DeClick, 0x11 the test run
  int deClickRange_ = 0;  // 0 All, 1 Window, 2 Block
  CClickParams* activeParams_ = nullptr;  // the dialog's record while it runs
  // The compare state: the panel, the alternatives, the range [frames].
  CRestoreCompareDlg* comparePanel_ = nullptr;
  std::array<std::unique_ptr<CWaveFile>, 4> alternatives_;
  int altCount_ = 0;
  std::int64_t compareFirst_ = 0;
  std::int64_t compareLength_ = 0;
  std::string compareSource_;
  bool reEdit_ = false;  // ReEdit left the shown alternative: the next ReTouch starts from the undo copy
  // Click markers: position (-1 empty) and amplitude of each slot.
  std::int32_t clickPositions_[kClickSlots];
  std::int32_t clickAmplitudes_[kClickSlots];
  int highestClick_ = -1;
  int clickCompanion_ = -1;
  std::int32_t frameStart_ = -1;  // [frames]
  std::int32_t frameEnd_ = -1;
  std::int32_t frameThird_ = 0;

  // Editing helpers (WaveWndEdit.cpp).
  static bool IsEditCommand(unsigned id);
  bool OnEditCommand(unsigned id);
  // Markers (WaveWndMarkers.cpp).
  static bool IsMarkerCommand(unsigned id);
  bool OnMarkerCommand(unsigned id);
  void DrawMarkers(QPainter& painter);
  void UpdateMarkerMenu(IMenuState& menu);
  void DrawFrameRange(QPainter& painter);
  void RecomputeHighestClick();
  // Replaces the soundfile by newName: switches path, open-file list and caption, opens it.
  void TakeNewPath(const std::string& newName);
};
