// Opening the files of a click run.

#include <vector>

#include "restore/ReTouchEngine.h"
#include "storage/DetFile.h"
#include "storage/WaveFile.h"

bool CReTouchEngine::SourceChannelsFit(const WAVEFILEHEADER& header) const {
  // A negative channel_ marks a mono run, which needs a one-channel source; a selected channel
  // needs a stereo source.
  return header.channels == (channel_ < 0 ? 1 : 2);
}

// Fresh file objects are made for every call and files_ points at them. The files open in this
// order: detection, source, then the result files. Any failure answers 0 and leaves the files
// opened so far as they are. On success the answer is the count of initial samples read from
// start.
int CReTouchEngine::OpenFiles(float* buffer, int count, std::int64_t start) {
  ownDetection_ = std::make_unique<CDetFile>();
  ownSource_ = std::make_unique<CWaveFile>();
  ownResult_ = std::make_unique<CWaveFile>();
  ownRangeResult_ = std::make_unique<CWaveFile>();
  ownSecond_ = std::make_unique<CWaveFile>();
  files_ = {ownSource_.get(), ownResult_.get(), ownRangeResult_.get(), ownSecond_.get(), ownDetection_.get()};
  for (CWaveFile* f : {files_.source, files_.result, files_.rangeResult, files_.second}) f->SetExpand8Bit(1);

  CDetFile& det = *files_.detection;
  // An existing detection file is reopened for update; otherwise a new one is created.
  if (!det.Open(cfg_.detection, detExisted_ ? OF_READWRITE : OF_CREATE | OF_READWRITE)) return 0;
  if (cfg_.declick && cfg_.range) {
    // The range is written in place. A file that ends before it (a new one, say) first gets
    // zero flags up to it, so that the range's flags land at their own positions.
    if (det.GetLength() < cfg_.first) {
      det.Seek(0, 2);
      det.WriteZeros(cfg_.first - det.GetLength());
    }
    det.Seek(cfg_.first, 0);
  }

  CWaveFile& source = *files_.source;
  WAVEFILEHEADER header;
  if (!source.Open(cfg_.source, OF_READ) || !source.GetHeader(&header) || !SourceChannelsFit(header))
    return 0;
  const int read = ReadInitialSamples(buffer, count, start);

  if (!rangeResult_) {
    CWaveFile& result = *files_.result;
    if (cfg_.declick && cfg_.range) {
      if (!result.Open(cfg_.result, OF_READWRITE)) return 0;
      // A result that already has frames is positioned at the range start, so the range overwrites
      // its own place in that file.
      if (result.GetLengthFrames() > 0 && cfg_.recordFirstPositive) result.SeekFrame(cfg_.first, 0);
    } else {
      if (!result.Open(cfg_.result, OF_CREATE | OF_READWRITE)) return 0;
      result.SetHeader(header);
    }
    if (secondOn_) {
      if (!files_.second->Open(cfg_.second, OF_CREATE | OF_READWRITE)) return 0;
      files_.second->SetHeader(header);
      files_.second->WriteHeader();
    }
  } else {
    if (!files_.rangeResult->Open(cfg_.rangeResult, OF_CREATE | OF_READWRITE)) return 0;
    files_.rangeResult->SetHeader(header);
  }
  return read;
}

// Reads count frames from start and keeps one channel as floats: channel_ for stereo, channel 0
// for mono. Answers 0 when the seek fails or no frame is read.
int CReTouchEngine::ReadInitialSamples(float* buffer, int count, std::int64_t start) {
  if (files_.source->SeekFrame(start, 0) < 0) return 0;
  std::vector<std::int16_t> frames(static_cast<std::size_t>(count * stride_), 0);
  const std::int32_t read = files_.source->ReadFrames(frames.data(), count);
  if (read <= 0) return 0;
  const int channel = channel_ < 0 ? 0 : channel_;
  for (int i = 0; i < read; ++i) buffer[i] = frames[static_cast<std::size_t>(i * stride_ + channel)];
  return read;
}
