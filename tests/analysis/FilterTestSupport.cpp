/*
 * Builds the byte image of a stored filter document for tests and supplies a run host that records
 * a run. DocBytes writes the described filters through CArchiveWriter: the name list, the filters
 * with their items and five link arrays, then the current index. Words and Floats build the item
 * parameter blocks. RecordingRunHost logs each shown item, counts progress calls and reports a
 * break once enough steps have been shown.
 */
#include "tests/analysis/FilterTestSupport.h"

#include <cstring>

#include "analysis/FilterItem.h"
#include "storage/ObjectArchive.h"

namespace filter_test {

FilterDesc NewFilterDesc(const std::string& name) {
  FilterDesc f;
  f.name = name;
  f.items = {{"CFilterStart", {0}}, {"CFilterFile", std::vector<std::uint8_t>(12, 0)}, {"CFilterEnd", {0}}};
  // The links chain items 0→1→2, with previous mirroring them back; kNone marks no link.
  f.next = {1, 2, kNone};
  f.branch = {kNone, kNone, kNone};
  f.previous = {kNone, 0, 1};
  f.secondInput = {kNone, kNone, kNone};
  f.selected = {0, 0, 0};
  return f;
}

std::vector<std::uint8_t> Words(const std::vector<std::int32_t>& words) {
  std::vector<std::uint8_t> b;
  for (std::int32_t w : words) {
    const auto v = static_cast<std::uint32_t>(w);
    // Low byte first: 1 becomes 01 00 00 00, and -1 keeps its two's-complement bits, FF FF FF FF.
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  }
  return b;
}

std::vector<std::uint8_t> Floats(const std::vector<float>& floats, const std::vector<std::int32_t>& thenWords) {
  std::vector<std::int32_t> words;
  for (float f : floats) {
    std::int32_t w;
    // Copies the float's bits unchanged, so 1.0f is stored as the word 0x3F800000.
    std::memcpy(&w, &f, 4);
    words.push_back(w);
  }
  words.insert(words.end(), thenWords.begin(), thenWords.end());
  return Words(words);
}

std::vector<std::uint8_t> DocBytes(const DocDesc& doc) {
  CArchiveWriter out;
  std::vector<std::string> names = doc.names;
  // An empty name list falls back to the filters' own names, in filter order.
  if (names.empty()) {
    for (const FilterDesc& f : doc.filters) names.push_back(f.name);
  }
  out.Count(static_cast<std::uint32_t>(names.size()));
  for (const std::string& n : names) out.String(n);
  out.Count(static_cast<std::uint32_t>(doc.filters.size()));
  for (const FilterDesc& f : doc.filters) {
    out.ObjectTag("CFilter", f.schema);
    out.I32(f.start);
    out.I32(f.end);
    out.String(f.name);
    out.String(f.info);
    out.Count(static_cast<std::uint32_t>(f.items.size()));
    for (std::size_t i = 0; i < f.items.size(); ++i) {
      const ItemDesc& item = f.items[i];
      out.ObjectTag(item.className, f.schema);
      // The default -1 stores each item's position, giving 0, 1, 2.
      out.I32(item.index < 0 ? static_cast<std::int32_t>(i) : item.index);
      out.I32(0);
      out.I32(0);
      out.Raw(item.params.data(), item.params.size());
    }
    // The five arrays are always written in this order, each as a count followed by 16-bit values.
    for (const auto* links : {&f.next, &f.branch, &f.previous, &f.secondInput, &f.selected}) {
      out.Count(static_cast<std::uint32_t>(links->size()));
      for (std::uint16_t v : *links) out.U16(v);
    }
  }
  out.I32(doc.current);
  return out.Data();
}

int RecordingRunHost::ShowRunningItem(const CFilterItem& item, int index) {
  shown.push_back(item.Name());
  indices.push_back(index);
  return 0;
}

int RecordingRunHost::Progress(double) {
  ++progressCalls;
  // Once set, the break stays set. With BreakInStep(2), the first progress call after the second
  // shown item returns 1. A step of 0 never breaks.
  if (breakStep_ > 0 && static_cast<int>(shown.size()) >= breakStep_) broke_ = true;
  return broke_ ? 1 : 0;
}

}  // namespace filter_test
