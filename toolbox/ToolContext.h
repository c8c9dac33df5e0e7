#pragma once
// IToolContext: what the Toolbox dialogs ask of the program around them, so that they stay
// apart from the frame and the wave window: the frame's name checks, the setup's local
// processing time, playing a file with the source window's channel choice and the wave
// window's filter driver. The shell implements it for one source window; tests may use
// their own. User-interface thread only.

#include <cstdint>
#include <string>

struct CIirFilterParams;
class QWidget;

class IToolContext {
 public:
  virtual ~IToolContext() = default;
  // 0 to go ahead: no such file, the destination window's own file, or Yes to the question.
  virtual int CheckOverwrite(const std::string& path) = 0;
  // 0 when the pair is acceptable; shows the reason otherwise.
  virtual int CheckSourceDestination(const std::string& source, const std::string& destination) = 0;
  // 0 when output may be written from the two inputs; shows the reason otherwise.
  virtual int CheckTwoInputsOutput(const std::string& input1, const std::string& input2,
                                   const std::string& output) = 0;
  // The setup's local processing time [s]; the filter dialogs change it.
  virtual float GetLocalProcessingTime() const = 0;
  virtual void SetLocalProcessingTime(float seconds) = 0;
  // Plays frames first..last of the soundfile at path, only the channel the source window
  // shows; returns when playing ends.
  virtual void PlayFile(const std::string& path, std::int64_t first, std::int64_t last, QWidget* owner) = 0;
  // Shows a tool's new output: reloaded where a window shows it, else opened in a new one.
  virtual void ShowResult(const std::string& path) = 0;
  // The source window's filter driver over frames first..last into a new file (a preview).
  // Answers 0 done, 1 stopped, -1 error.
  virtual int FilterPreview(int type, const CIirFilterParams& params, std::int64_t first, std::int64_t last,
                            const std::string& outputPath) = 0;
};
