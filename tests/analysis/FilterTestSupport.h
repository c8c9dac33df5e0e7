#pragma once
// Helpers of the Filter Builder tests: filter files spelled out item by item (so that any
// graph, sound or damaged, can be stored), and a run host that records what a run shows.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/FilterRunHost.h"

namespace filter_test {

inline constexpr std::uint16_t kNone = 0xFFFF;

struct ItemDesc {
  std::string className;
  std::vector<std::uint8_t> params;  // the stored block
  std::int32_t index = -1;           // -1: its position
};

struct FilterDesc {
  std::string name = "MyFilter 1";
  std::string info;
  std::int32_t start = 0;
  std::int32_t end = 2;
  std::vector<ItemDesc> items;
  std::vector<std::uint16_t> next, branch, previous, secondInput, selected;
  std::uint16_t schema = 1;  // of every class announced
};

struct DocDesc {
  std::vector<std::string> names;  // empty: the filters' names
  std::vector<FilterDesc> filters;
  std::int32_t current = 0;
};

// The new filter's three items and links.
FilterDesc NewFilterDesc(const std::string& name = "MyFilter 1");
// A block of little-endian 32-bit words (ints, or floats given as such).
std::vector<std::uint8_t> Words(const std::vector<std::int32_t>& words);
std::vector<std::uint8_t> Floats(const std::vector<float>& floats, const std::vector<std::int32_t>& thenWords);
std::vector<std::uint8_t> DocBytes(const DocDesc& doc);

// Records the steps shown and the progress calls; stops the run at a given step's first
// progress report when asked.
class RecordingRunHost : public IFilterRunHost {
 public:
  int ShowRunningItem(const CFilterItem& item, int index) override;
  int Progress(double fraction) override;
  bool BreakRequested() const override { return broke_; }

  void BreakInStep(int step) { breakStep_ = step; }  // 1 = the first step shown
  std::vector<std::string> shown;
  std::vector<int> indices;
  int progressCalls = 0;

 private:
  int breakStep_ = 0;
  bool broke_ = false;
};

}  // namespace filter_test
