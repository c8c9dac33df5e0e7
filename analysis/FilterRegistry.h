#pragma once
// The class registry of the Filter Builder: every item class by its stored name, with the
// function that creates a new object of it (processing items start from the current tool
// settings), and the palette of the dialog's tool list. "CFilter" itself is registered so
// that a view can name a whole copied filter as what it inserts.

#include <memory>
#include <string_view>
#include <vector>

#include "storage/ObjectArchive.h"

class CFilterItem;

struct FilterClass {
  std::string_view name;                   // "CFilterLowPass" ...
  std::unique_ptr<CFilterItem> (*create)();  // null for "CFilter"
  bool singleIO = false;                   // derived from CFilterSingleIO
};

// Every registered class: the item classes and "CFilter".
const std::vector<FilterClass>& FilterClasses();
// The class of that name, or null.
const FilterClass* FindFilterClass(std::string_view name);
// Every registered class as the object archive reads tags (same order as FilterClasses).
const std::vector<ArchiveClass>& FilterArchiveClasses();
// The registered "CFilter" entry.
const FilterClass* FilterClassOfFilter();
// A new item of the named class (defaults applied), or null for an unknown name or "CFilter".
std::unique_ptr<CFilterItem> CreateFilterItem(std::string_view name);

// The dialog's tool list, in list order: entry text and class.
struct FilterPaletteEntry {
  std::string_view text;  // "LowPass Filter" ...
  const FilterClass* type;
};
const std::vector<FilterPaletteEntry>& FilterPalette();
