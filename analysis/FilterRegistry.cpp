/*
 * Builds the Filter Builder's class table once, as a function-local static, and derives from it
 * the archive tag list, name lookup, item creation and the tool palette. FindFilterClass scans the
 * table by exact name. CreateFilterItem goes through that lookup and answers null both for an
 * unknown name and for "CFilter", whose create pointer is null. The palette entries point into the
 * same static table, so their class pointers stay valid for the program's life.
 */
#include "analysis/FilterRegistry.h"

#include "analysis/FilterCDFormat.h"
#include "analysis/FilterDeClick.h"
#include "analysis/FilterFile.h"
#include "analysis/FilterIirItem.h"
#include "analysis/FilterMono.h"
#include "analysis/FilterNoiseItem.h"
#include "analysis/FilterResample.h"
#include "analysis/FilterReverse.h"
#include "analysis/FilterStereo.h"

namespace {

// Gives each item class a create function of the table's pointer type, so that construction, along
// with any defaults a constructor applies, happens only when an item is asked for.
template <class T>
std::unique_ptr<CFilterItem> Make() {
  return std::make_unique<T>();
}

}  // namespace

const std::vector<FilterClass>& FilterClasses() {
  // "CFilter" must stay first, since FilterClassOfFilter answers front(). The singleIO flag is set
  // on each processing class here.
  static const std::vector<FilterClass> classes = {
      {"CFilter", nullptr, false},
      {"CFilterStart", &Make<CFilterStart>, false},
      {"CFilterEnd", &Make<CFilterEnd>, false},
      {"CFilterFile", &Make<CFilterFile>, false},
      {"CFilterReverse", &Make<CFilterReverse>, true},
      {"CFilterLowPass", &Make<CFilterLowPass>, true},
      {"CFilterHighPass", &Make<CFilterHighPass>, true},
      {"CFilterBandStop", &Make<CFilterBandStop>, true},
      {"CFilterDeClick", &Make<CFilterDeClick>, true},
      {"CFilterDeHiss", &Make<CFilterDeHiss>, true},
      {"CFilterDeNoise", &Make<CFilterDeNoise>, true},
      {"CFilterBandPass", &Make<CFilterBandPass>, true},
      {"CFilterNotch", &Make<CFilterNotch>, true},
      {"CFilterStereo", &Make<CFilterStereo>, true},
      {"CFilterMono", &Make<CFilterMono>, true},
      {"CFilterResample", &Make<CFilterResample>, true},
      {"CFilterCDFormat", &Make<CFilterCDFormat>, true},
  };
  return classes;
}

const std::vector<ArchiveClass>& FilterArchiveClasses() {
  // Copied once from FilterClasses, entry for entry, so an archive tag's position matches its
  // class entry's.
  static const std::vector<ArchiveClass> classes = [] {
    std::vector<ArchiveClass> c;
    for (const FilterClass& f : FilterClasses()) c.push_back({f.name, 1});
    return c;
  }();
  return classes;
}

const FilterClass* FindFilterClass(std::string_view name) {
  for (const FilterClass& c : FilterClasses()) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

const FilterClass* FilterClassOfFilter() { return &FilterClasses().front(); }

std::unique_ptr<CFilterItem> CreateFilterItem(std::string_view name) {
  const FilterClass* c = FindFilterClass(name);
  if (!c || !c->create) return nullptr;
  return c->create();
}

const std::vector<FilterPaletteEntry>& FilterPalette() {
  // Each lookup runs once, on the first call. Every name listed here is in the class table, so no
  // entry's type is null.
  static const std::vector<FilterPaletteEntry> palette = {
      {"Reverse", FindFilterClass("CFilterReverse")},   {"LowPass Filter", FindFilterClass("CFilterLowPass")},
      {"HighPass Filter", FindFilterClass("CFilterHighPass")}, {"BandStop Filter", FindFilterClass("CFilterBandStop")},
      {"BandPass Filter", FindFilterClass("CFilterBandPass")}, {"Notch Filter", FindFilterClass("CFilterNotch")},
      {"DeClick", FindFilterClass("CFilterDeClick")},   {"DeHiss", FindFilterClass("CFilterDeHiss")},
      {"DeNoise", FindFilterClass("CFilterDeNoise")},   {"Stereo", FindFilterClass("CFilterStereo")},
      {"Mono", FindFilterClass("CFilterMono")},         {"Resample", FindFilterClass("CFilterResample")},
      {"CD Format", FindFilterClass("CFilterCDFormat")},
  };
  return palette;
}
