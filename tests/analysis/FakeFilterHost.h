#pragma once
// A stand-in for the wave window and frame that a Filter Builder dialog works on: a real
// soundfile path with a cursor, a block and a shown range of its own, and a record of the
// frame commands posted and the files played.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/AuditionHost.h"

struct FakeFilterHost : IAuditionHost {
  std::string path;
  std::int64_t cursor = 0;
  std::int64_t length = 0;
  int rate = 44100;
  std::int64_t blockLo = -1, blockHi = -1;
  std::int64_t shownFirst = 0, shownLast = -1;  // -1: the whole file
  bool registered = false;
  float localTime = 1.0f;
  std::vector<unsigned> posted;
  std::vector<std::string> played;

  std::string GetPathName() const override { return path; }
  std::int64_t GetCursor() const override { return cursor; }
  std::int64_t GetLength() const override { return length; }
  int GetSampleRate() const override { return rate; }
  std::int64_t GetSelection(std::int64_t& lo, std::int64_t& hi) const override {
    lo = blockLo;
    hi = blockHi;
    return hi;
  }
  void GetShownRange(std::int64_t& first, std::int64_t& last) const override {
    first = shownFirst;
    last = shownLast < 0 ? length - 1 : shownLast;
  }
  int GetShownChannel() const override { return 0; }
  bool IsRegistered() const override { return registered; }
  void MoveCursorTo(std::int64_t frame) override { cursor = frame; }
  void PlaySourceRange(std::int64_t, std::int64_t, QWidget*) override { played.push_back(path); }
  void PlayOtherFile(const std::string& p, std::int64_t, std::int64_t, QWidget*) override {
    played.push_back(p);
  }
  float GetLocalProcessingTime() const override { return localTime; }
  void SetLocalProcessingTime(float seconds) override { localTime = seconds; }
  std::string GetWorkingWaveName() const override { return path + ".out.wav"; }
  std::string GetWorkingDetName() const override { return path + ".out.det"; }
  int CheckSourceDestination(const std::string&, const std::string&, bool, int) const override { return 0; }
  int CheckOverwrite(const std::string&, bool) const override { return 0; }
  void PostFrameCommand(unsigned id) override { posted.push_back(id); }
};
