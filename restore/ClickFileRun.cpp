/*
 * Turns a Filter Builder DeClick item's values into a click parameter record, and runs one DeClick
 * pass from a source file to a destination file. The source's channel count picks the stereo or
 * the mono engine. The engine then gets the progress callback, and any old detection file is
 * deleted. The engine's answer and statistics come back in a ClickFileRun.
 */
#include "restore/ClickFileRun.h"

#include <memory>
#include <new>

#include "restore/DeClickEngine.h"
#include "restore/DeClickStereoEngine.h"
#include "storage/FileServices.h"
#include "storage/WaveFile.h"

namespace {

// The value of a stage and its off word: a negative value is stored as 0 with the stage off.
float StageValue(float value, std::int16_t& off) {
  // Example: a smoothing of -1 sets the off word to 1 and stores 0, while a value of 0 stays on
  // with the value 0.
  off = value < 0.0f ? 1 : 0;
  return off ? 0.0f : value;
}

}  // namespace

CClickParams MakeDeClickItemParams(const DeClickItemValues& values) {
  CClickParams p{};
  p.m_wInit = 1;
  p.m_bSpeechMode = static_cast<std::int16_t>(values.mode);
  p.m_bRange = 0;
  p.m_bDetect = 1;
  p.m_wExtra = 1;
  p.m_bUnfiltered = 0;
  p.m_nLargeBlocks = 0;
  p.m_fSmoothing = StageValue(values.smoothing, p.m_bSmoothingOff);
  p.m_fThreshold = StageValue(values.threshold, p.m_bNoDetection);
  p.m_fPostfilter = StageValue(values.postfiltering, p.m_bPostfilterOff);
  p.m_fPostStepDown = -0.005f;
  p.m_fPostStepUp = 0.0005f;
  p.m_fPreEmphasis = 0.0f;
  p.m_nFirst = 0;
  p.m_nLast = 0;
  p.m_nMaxAlarm = static_cast<std::int16_t>(values.maxAlarm);
  return p;
}

ClickFileRun RunDeClickFile(const CClickParams& params, const std::string& source,
                            const std::string& destination, const std::string& detection,
                            plat::ProgressCallback callback, ProgressWindowFactory progress) {
  ClickFileRun run;
  {
    CWaveFile file;
    WAVEFILEHEADER header;
    // Stereo is chosen only when the source opens, its header reads and it has two channels; a
    // failed open or read runs the mono engine.
    if (file.Open(source, OF_READ) && file.GetHeader(&header)) run.stereo = header.channels == 2;
  }
  std::unique_ptr<CRestoreEngine> engine;
  try {
    if (run.stereo) {
      engine = std::make_unique<CDeClickStereoEngine>(std::move(progress));
    } else {
      engine = std::make_unique<CDeClickEngine>(std::move(progress));
    }
  } catch (const std::bad_alloc&) {
    run.result = kClickOutOfMemory;
    return run;
  }
  engine->SetProgressCallback(std::move(callback));
  if (FileExists(detection)) {
    plat::OpenRecord record;
    plat::OpenFile(detection, record, OF_DELETE);
  }
  run.result = engine->Run(&params, &run.stats, source.c_str(), destination.c_str(), detection.c_str());
  return run;
}
