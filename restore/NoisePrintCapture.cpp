/*
 * Estimates one channel's noise models from a marked block. CaptureNoisePrint clamps the block to
 * the file and reads it through a ChannelReader, which keeps the file open with 8-bit expansion
 * off. For each of the five frame sizes it removes a tracked mean from every frame and fits a Burg
 * model to each frame. It then averages the error powers and reflection coefficients of the frames
 * that fit. A stop from the progress window clears the models of the frame sizes not yet reached.
 */
#include "restore/NoisePrintCapture.h"

#include <algorithm>
#include <new>
#include <vector>

#include "restore/PcmSamples.h"
#include "restore/WaveWindow.h"
#include "storage/ArModel.h"
#include "storage/MessageBoxes.h"
#include "storage/WaveFile.h"

namespace {

constexpr unsigned kMsgBlockTooSmall = 5254;
constexpr unsigned kMsgNoParentWindow = 5255;
constexpr unsigned kMsgOutOfMemory = 5281;
constexpr int kOrder = CNoiseModel::kOrder;
constexpr int kInitialMeanSamples = 100;

// Reads frames of one channel of a soundfile as float samples: 16-bit values as they are,
// 8-bit bytes minus 128. While the reader lives the file's 8-bit expansion is off and the
// file stays open between reads (a window's file is otherwise reopened for every frame).
class ChannelReader {
 public:
  // Saves the file's previous settings so that the destructor can restore them. offset_ takes
  // sample 1 of a stereo frame for channel 0 (the right one), and sample 0 otherwise. raw_ holds
  // 2,048 frames of up to four bytes each.
  ChannelReader(CWaveFile& file, const WAVEFILEHEADER& format, int channel)
      : file_(file),
        previousExpand_(file.SetExpand8Bit(0)),
        previousCloseBetween_(file.SetCloseBetweenAccesses(0)),
        channels_(format.channels),
        eightBit_(format.bitsPerSample == 8),
        offset_(format.channels == 2 && channel == 0 ? 1 : 0),
        raw_(static_cast<std::size_t>(kNoiseFrameSize[CNoisePrint::kFrameSizes - 1]) * 4) {}
  ~ChannelReader() {
    file_.SetExpand8Bit(previousExpand_);
    file_.SetCloseBetweenAccesses(previousCloseBetween_);
  }
  ChannelReader(const ChannelReader&) = delete;
  ChannelReader& operator=(const ChannelReader&) = delete;

  // count (at most 2,048) samples from frame position into out; missing ones are 0.
  void Read(std::int64_t position, int count, float* out) {
    std::int32_t got = 0;
    // A failed seek or read leaves got at 0, so every output sample is 0; a short read zero-fills
    // the rest.
    if (file_.SeekFrame(position, 0) >= 0) got = std::max(0, file_.ReadFrames(raw_.data(), count));
    for (int i = 0; i < count; ++i) {
      const std::size_t at = static_cast<std::size_t>(i) * channels_ + offset_;
      out[i] = i < got ? pcm::Get(raw_.data(), at, eightBit_) : 0.0f;
    }
  }

 private:
  CWaveFile& file_;
  int previousExpand_;
  int previousCloseBetween_;
  std::size_t channels_;
  bool eightBit_;
  std::size_t offset_;  // of the channel within a frame [samples]
  std::vector<std::uint8_t> raw_;
};

void ClearModels(CNoisePrint::Models& models, int from) {
  for (int s = from; s < CNoisePrint::kFrameSizes; ++s) models[static_cast<std::size_t>(s)].Clear();
}

}  // namespace

// Any other rate gets the 22,050 value.
float MeanTrackingCoefficient(std::uint32_t sampleRate) {
  switch (sampleRate) {
    case 11025:
      return 0.97f;
    case 22050:
      return 0.98f;
    case 44100:
      return 0.99f;
    default:
      return 0.98f;
  }
}

int CaptureNoisePrint(NoisePrintCaptureRequest& request, CNoisePrint& print) {
  CWaveFile* file = request.window ? request.window->GetFile() : nullptr;
  WAVEFILEHEADER format;
  // The block is clamped to position 0 and to the file's last frame, and must still hold at least
  // 2,048 frames.
  std::int64_t first = std::max<std::int64_t>(0, request.first);
  std::int64_t last = request.last;
  if (file && file->GetHeader(&format)) last = std::min(last, file->GetLengthFrames() - 1);
  if (last - first + 1 < kMinNoisePrintBlock) {
    ShowErrorId(kMsgBlockTooSmall);
    return 1;
  }
  if (!file || !file->GetHeader(&format)) {
    ShowErrorId(kMsgNoParentWindow);
    return 1;
  }
  request.mono = format.channels == 1 ? 1 : 0;
  const float alpha = MeanTrackingCoefficient(format.sampleRate);
  const int channel = request.channel ? 1 : 0;
  CNoisePrint::Models& models = print.Channel(channel);
  // The early returns below leave the print not present.
  print.present = 0;

  std::vector<float> frame;
  std::unique_ptr<ChannelReader> reader;
  try {
    frame.resize(static_cast<std::size_t>(kNoiseFrameSize[CNoisePrint::kFrameSizes - 1]));
    reader = std::make_unique<ChannelReader>(*file, format, channel);
  } catch (const std::bad_alloc&) {
    ShowErrorId(kMsgOutOfMemory);
    return 1;
  }
  std::unique_ptr<plat::IProgress> progress = OpenProgressWindow(request.progressParent, ProgressKind::Plain);
  ProgressThrottle window(progress.get());
  PumpMessages();

  const std::int64_t length = last - first + 1;
  bool stopped = false;
  for (int s = 0; s < CNoisePrint::kFrameSizes && !stopped; ++s) {
    const int frameLength = kCaptureFrameLength[s];
    // A fresh order-20 Burg model is made for each frame size, sized to that size's analysis frame
    // length.
    CArModel model(CArModel::kBurg, kOrder, frameLength, true);
    if (!model.IsOk()) {
      // The model has shown "Out of memory."; the caller's check rejects the cleared models.
      ClearModels(models, s);
      break;
    }
    const std::int64_t frames = length / frameLength;
    // The mean tracker starts from the average of the block's first 100 samples, taken again for
    // each frame size.
    reader->Read(first, kInitialMeanSamples, frame.data());
    float mean = 0.0f;
    for (int i = 0; i < kInitialMeanSamples; ++i) mean += frame[static_cast<std::size_t>(i)];
    mean /= static_cast<float>(kInitialMeanSamples);

    float errorSum = 0.0f;
    float kSum[kOrder] = {};
    int count = 0;
    for (std::int64_t j = 0; j < frames; ++j) {
      reader->Read(first + j * frameLength, frameLength, frame.data());
      for (int i = 0; i < frameLength; ++i) {
        float& x = frame[static_cast<std::size_t>(i)];
        // mean becomes alpha * mean + (1 - alpha) * x, and x keeps the difference. With alpha
        // 0.98, mean 0 and x 100, the mean becomes 2 and x becomes 98.
        mean = (mean - x) * alpha + x;
        x -= mean;
      }
      if (model.EstimateFloat(frame.data(), nullptr)) {
        errorSum += model.GetErrorPower();
        for (int i = 0; i < kOrder; ++i) kSum[i] += model.Reflection()[i];
        ++count;
      }
      // Progress spans all five frame sizes: with 10 frames, s 2 and j 4, it is 25 * 100 / 50 = 50
      // percent.
      const auto percent = static_cast<int>((frames * s + j + 1) * 100 / (5 * frames));
      if (window.Report(percent)) {
        stopped = true;
        break;
      }
    }

    CNoiseModel& target = models[static_cast<std::size_t>(s)];
    if (count > 0) {
      const float m = static_cast<float>(kNoiseFrameSize[s]);
      target.Clear();
      // The mean error power over the count fitted frames is scaled by m / frameLength. That
      // factor halves it for index 0 (128 / 256) and leaves it unchanged for the other sizes.
      target.errorPower = errorSum * m / (static_cast<float>(frameLength) * static_cast<float>(count));
      float k[kOrder];
      for (int i = 0; i < kOrder; ++i) k[i] = kSum[i] / static_cast<float>(count);
      // The averages are taken on reflection coefficients, and ReflectionToPredictor turns them
      // back into a1..a20 for the stored model.
      model.ReflectionToPredictor(k);
      std::copy(model.Predictor(), model.Predictor() + kOrder, target.a.begin());
      target.valid = 1;
    } else {
      target.Clear();
    }
    // After a stop, the models of every later frame size are cleared to invalid.
    if (stopped) ClearModels(models, s + 1);
  }
  progress->Close();
  PumpMessages();

  // Reached after a stop as well, so a stopped capture still marks the print present and records
  // its source.
  print.mono = static_cast<std::int16_t>(request.mono);
  print.present = 1;
  print.sourcePath = file->GetFileName();
  print.first = static_cast<std::int32_t>(first);
  print.last = static_cast<std::int32_t>(last);
  return stopped ? 1 : 0;
}
