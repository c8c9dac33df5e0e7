#pragma once
// IAuditionHost: what an audition dialog (and the restoration dialogs) asks of the sound
// window it works on and of the main frame around it, so that dialogs below the shell never
// see the window's class. The wave window implements it; tests implement it with a fake.
// Positions are frames of the source soundfile. User-interface thread only.

#include <cstdint>
#include <string>

class QWidget;

class IAuditionHost {
 public:
  virtual ~IAuditionHost() = default;

  // --- The source window ---
  virtual std::string GetPathName() const = 0;
  virtual std::int64_t GetCursor() const = 0;
  virtual std::int64_t GetLength() const = 0;  // [frames]
  virtual int GetSampleRate() const = 0;       // [frames/s]
  // lo is the lesser end when a selection is shown, else -1; answers the greater end.
  virtual std::int64_t GetSelection(std::int64_t& lo, std::int64_t& hi) const = 0;
  // 0 both channels, 1 the right channel only, 2 the left channel only.
  virtual int GetShownChannel() const = 0;
  // The window's file is registered in a soundtree.
  virtual bool IsRegistered() const = 0;
  // Moves the cursor as a click in the window would (redraw, synchronisation).
  virtual void MoveCursorTo(std::int64_t frame) = 0;
  // Plays frames first..last of the source file; returns when the sound ended or the user
  // stopped it. notify is the window the playback's progress belongs to.
  virtual void PlaySourceRange(std::int64_t first, std::int64_t last, QWidget* notify) = 0;
  // Plays frames first..last of another soundfile with the source window's channel choice.
  virtual void PlayOtherFile(const std::string& path, std::int64_t first, std::int64_t last,
                             QWidget* notify) = 0;

  // --- The main frame ---
  // The local processing time shared by the audition dialogs [s].
  virtual float GetLocalProcessingTime() const = 0;
  virtual void SetLocalProcessingTime(float seconds) = 0;
  // The working soundfile and detection-file names.
  virtual std::string GetWorkingWaveName() const = 0;
  virtual std::string GetWorkingDetName() const = 0;
  // The frame's checks of planned outputs (CMainMDIFrame's problem bits; 0: go ahead).
  virtual int CheckSourceDestination(const std::string& source, const std::string& destination,
                                     bool showMessage, int ignoreMask) const = 0;
  virtual int CheckOverwrite(const std::string& path, bool ask) const = 0;
  // Runs the frame command id once the current one has returned (a queued post).
  virtual void PostFrameCommand(unsigned id) = 0;
};
