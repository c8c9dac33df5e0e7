/*
 * Builds the fake window's soundfile: both public ways in reach the private constructor, which
 * writes a WAV with the given channels, bits and rate into the object's own temporary folder, then
 * reopens that file for reading and takes the frame count from it.
 */
#include "tests/analysis/FakeAnalysisWindow.h"

#include "platform/FileApi.h"

using testing_support::Bytes;

FakeAnalysisWindow::FakeAnalysisWindow(const std::vector<std::int16_t>& samples, int channels, int rate)
    : FakeAnalysisWindow(testing_support::Samples16(samples), channels, 16, rate) {}

FakeAnalysisWindow FakeAnalysisWindow::Bytes8(const std::vector<std::uint8_t>& bytes, int channels, int rate) {
  return FakeAnalysisWindow(bytes, channels, 8, rate);
}

FakeAnalysisWindow::FakeAnalysisWindow(const Bytes& data, int channels, int bits, int rate)
    : channels_(channels), rate_(rate) {
  Open(data, bits);
}

void FakeAnalysisWindow::Open(const Bytes& data, int bits) {
  path_ = dir_.File("sound.wav");
  testing_support::WriteFileBytes(
      path_, testing_support::WavBuilder().Format(channels_, bits, static_cast<std::uint32_t>(rate_)).Data(data).Build());
  file_.Open(path_, OF_READ);
  length_ = file_.GetLengthFrames();
}
