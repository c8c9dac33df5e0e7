#include "toolbox/OutputFiles.h"

#include "platform/FileApi.h"
#include "storage/CompanionFile.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"

namespace {

constexpr unsigned kMsgOutputIsInput = 5053;

// Reads the header of an existing soundfile without showing the file classes' messages:
// a file that cannot be read is simply overwritten.
bool ReadExistingHeader(const std::string& path, WAVEFILEHEADER* out) {
  const int shown = g_showFileErrors;
  g_showFileErrors = 0;
  CWaveFile file;
  const bool ok = file.Open(path, OF_READWRITE) && file.GetHeader(out);
  file.Close();
  g_showFileErrors = shown;
  return ok;
}

}  // namespace

bool PrepareOutputCopy(const std::string& outputPath, CWaveFile* source) {
  WAVEFILEHEADER header;
  if (!source || !source->GetHeader(&header)) return false;
  const std::string& sourcePath = source->GetFileName();
  if (IsSameFile(sourcePath, outputPath)) {
    ShowErrorId(kMsgOutputIsInput);
    return false;
  }
  if (IsKeptOutputCopy(outputPath, header)) return true;
  // The copy takes the output's name only when whole: a copy that fails keeps the earlier
  // output as it was.
  return WriteOutputBeside(outputPath, [&sourcePath](const std::string& beside) {
    return CopyFileWithProgress(sourcePath, beside) == 0;
  });
}

bool IsKeptOutputCopy(const std::string& outputPath, const WAVEFILEHEADER& format) {
  if (!plat::PathExists(outputPath)) return false;
  WAVEFILEHEADER existing;
  return ReadExistingHeader(outputPath, &existing) && existing.channels == format.channels &&
         existing.sampleRate == format.sampleRate && existing.bitsPerSample == format.bitsPerSample &&
         existing.dataSize == format.dataSize;
}

WAVEFILEHEADER* BuildWavHeader(WAVEFILEHEADER* header, std::uint16_t channels, std::uint32_t sampleRate,
                               std::uint16_t blockAlign, std::uint16_t bitsPerSample,
                               std::uint32_t dataBytes) {
  *header = WAVEFILEHEADER{};
  header->riffSize = dataBytes + 36;
  header->fmtSize = 16;
  header->formatTag = 1;
  header->channels = channels;
  header->sampleRate = sampleRate;
  header->bytesPerSecond = sampleRate * blockAlign;
  header->blockAlign = blockAlign;
  header->bitsPerSample = bitsPerSample;
  header->dataSize = dataBytes;
  return header;
}
