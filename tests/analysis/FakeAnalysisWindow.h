#pragma once
// A stand-in for the wave window that the analysis tools watch: a soundfile written from
// samples into a temporary folder, with a cursor, a selection and shown channels of its own,
// and a record of the commands posted to it.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/AnalysisWindow.h"
#include "storage/WaveFile.h"
#include "tests/support/TestFiles.h"

class FakeAnalysisWindow : public IAnalysisWindow {
 public:
  // Interleaved 16-bit samples (channels 1 or 2) at rate; or 8-bit bytes with bits8.
  FakeAnalysisWindow(const std::vector<std::int16_t>& samples, int channels, int rate);
  static FakeAnalysisWindow Bytes8(const std::vector<std::uint8_t>& bytes, int channels, int rate);

  CWaveFile* GetFile() override { return &file_; }
  std::string GetPathName() const override { return path_; }
  std::int64_t GetLength() const override { return length_; }
  int GetSampleRate() const override { return rate_; }
  bool IsStereo() const override { return channels_ == 2; }
  std::int64_t GetCursorPos() const override { return cursor; }
  void MoveCursor(std::int64_t position) override { cursor = position; }
  void GetMarkedBlock(std::int64_t& lo, std::int64_t& hi) const override {
    lo = selectionLo;
    hi = selectionHi;
  }
  void SelectBlock(std::int64_t first, std::int64_t last) override {
    selectionLo = std::min(first, last);
    selectionHi = std::max(first, last);
  }
  unsigned GetHiddenChannels() const override { return channels_ == 2 ? hidden : 0; }
  void SetHiddenChannels(unsigned mask) override { hidden = mask; }
  void ToggleLeftChannel() override { hidden = hidden == 1 ? 0 : 1; }
  void ToggleRightChannel() override { hidden = hidden == 2 ? 0 : 2; }
  int GetResolution() const override { return resolution; }
  int GetMultiplier() const override { return multiplier; }
  bool FullPathNames() const override { return fullPaths; }
  void PostCommand(unsigned id) override { posted.push_back(id); }

  std::int64_t cursor = 0;
  std::int64_t selectionLo = -1, selectionHi = -1;
  unsigned hidden = 0;
  int resolution = 1;
  int multiplier = 1;
  bool fullPaths = false;
  std::vector<unsigned> posted;

 private:
  FakeAnalysisWindow(const testing_support::Bytes& data, int channels, int bits, int rate);
  void Open(const testing_support::Bytes& data, int bits);

  testing_support::TempDir dir_;
  std::string path_;
  CWaveFile file_;
  int channels_;
  int rate_;
  std::int64_t length_ = 0;
};
