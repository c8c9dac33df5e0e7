/*
 * Implements CFilter's graph edits, copying, stored form and checks. Items live in items_, and
 * five parallel 16-bit arrays (next_, branch_, previous_, secondInput_, selected_) are indexed by
 * item position; they must keep one entry per item, and each item's index field must equal its
 * position. AddItem appends an item; InsertAfter and InsertBefore build on it and then patch the
 * neighbours' links, while RemoveItem erases an item and renumbers every link. Reading a stored
 * body fills the arrays unchecked and then calls Check, whose cycle test uses TopologicalOrder, so
 * later walks end. Each structural change clears layoutValid_ so the layout cache is rebuilt.
 */
#include "analysis/Filter.h"

#include <algorithm>
#include <cstring>

#include "analysis/FilterFile.h"
#include "analysis/FilterRegistry.h"
#include "storage/ObjectArchive.h"

namespace {

// Any negative index, such as -1, becomes kNone; other indices are stored as they are, and
// kMaxItems keeps them within 16 bits.
std::uint16_t ToLink(int index) { return index < 0 ? CFilter::kNone : static_cast<std::uint16_t>(index); }

// The fewest bytes one stored item takes: a class reference (2), index, column and row
// (12) and a one-byte block.
constexpr std::size_t kMinItemBytes = 15;

}  // namespace

CFilter::CFilter() = default;
CFilter::~CFilter() = default;

// Reads one link with a bounds check: an index outside the array and a stored kNone both give -1.
int CFilter::Link(const std::vector<std::uint16_t>& links, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= links.size()) return -1;
  const std::uint16_t v = links[static_cast<std::size_t>(index)];
  return v == kNone ? -1 : v;
}

bool CFilter::IsSelected(int index) const {
  return index >= 0 && static_cast<std::size_t>(index) < selected_.size() && selected_[static_cast<std::size_t>(index)] != 0;
}

// After Clear, start_ and end_ are -1, so AddItem's start and end tracking also matches the -1
// links passed here and moves them. That is why both are set explicitly at the end.
void CFilter::MakeNew() {
  Clear();
  const CFilterStart start;
  const CFilterFile file;
  const CFilterEnd end;
  AddItem(start, 1, -1, -1, -1);
  AddItem(file, 2, -1, 0, -1);
  AddItem(end, -1, -1, 1, -1);
  start_ = 0;
  end_ = 2;
}

void CFilter::Clear() {
  items_.clear();
  next_.clear();
  branch_.clear();
  previous_.clear();
  secondInput_.clear();
  selected_.clear();
  start_ = end_ = -1;
  grid_.clear();
  gridWidth_ = 0;
  rowCount_ = 0;
  highestColumn_ = -1;
  layoutValid_ = false;
}

// Each item is recreated from its class name, so the copy owns its own items. The link arrays are
// copied unchanged because links are positions and the positions are the same.
void CFilter::CopyFrom(const CFilter& other) {
  Clear();
  items_.reserve(other.items_.size());
  for (const auto& item : other.items_) {
    std::unique_ptr<CFilterItem> copy = CreateFilterItem(item->GetClassName());
    copy->CopyFrom(*item);
    items_.push_back(std::move(copy));
  }
  next_ = other.next_;
  branch_ = other.branch_;
  previous_ = other.previous_;
  secondInput_ = other.secondInput_;
  selected_ = other.selected_;
  info = other.info;
  start_ = other.start_;
  end_ = other.end_;
  layoutValid_ = false;
  carryingDetFile_ = false;
}

// Only the new item's own links are set here; callers that splice it in patch the neighbours'
// links. If the new item follows the current end, it becomes the end; if it leads to the current
// start, it becomes the start. Example: with end_ 2, AddItem(m, -1, -1, 2, -1) makes end_ 3.
int CFilter::AddItem(const CFilterItem& model, int next, int branch, int previous, int secondInput) {
  if (GetItemCount() >= kMaxItems) return -1;
  std::unique_ptr<CFilterItem> item = CreateFilterItem(model.GetClassName());
  if (!item) return -1;
  item->CopyFrom(model);
  const int n = GetItemCount();
  item->index = n;
  items_.push_back(std::move(item));
  next_.push_back(ToLink(next));
  branch_.push_back(ToLink(branch));
  previous_.push_back(ToLink(previous));
  secondInput_.push_back(ToLink(secondInput));
  selected_.push_back(0);
  if (previous == end_) end_ = n;
  if (secondInput == end_) end_ = n;
  if (next == start_) start_ = n;
  if (branch == start_) start_ = n;
  layoutValid_ = false;
  return n;
}

// Splices a new item into the out link of index. Example: 0 leads to 1 by next; InsertAfter(0, m,
// true) appends 3 with next 1 and previous 0, sets next_[0] to 3 and previous_[1] to 3. A negative
// index appends an unlinked item.
int CFilter::InsertAfter(int index, const CFilterItem& model, bool viaNext) {
  if (index < 0) return AddItem(model, -1, -1, -1, -1);
  if (index >= GetItemCount() || !items_[static_cast<std::size_t>(index)]) return -1;
  std::vector<std::uint16_t>& out = viaNext ? next_ : branch_;
  const int old = Link(out, index);
  const int n = AddItem(model, old, -1, viaNext ? index : -1, viaNext ? -1 : index);
  if (n < 0) return -1;
  out[static_cast<std::size_t>(index)] = ToLink(n);
  if (old >= 0) previous_[static_cast<std::size_t>(old)] = ToLink(n);
  return n;
}

// p is the item feeding index. wasNext tells whether p's next or its branch pointed at index, so
// that link is the one redirected to the new item. Example: 0 leads to 1; InsertBefore(1, m, true)
// appends 3 between them.
int CFilter::InsertBefore(int index, const CFilterItem& model, bool viaPrevious) {
  if (index < 0) return AddItem(model, -1, -1, -1, -1);
  if (index >= GetItemCount() || !items_[static_cast<std::size_t>(index)]) return -1;
  const int p = Link(viaPrevious ? previous_ : secondInput_, index);
  const bool wasNext = p < 0 || Link(next_, p) == index;
  const int n = AddItem(model, index, -1, p, -1);
  if (n < 0) return -1;
  if (p >= 0) (wasNext ? next_ : branch_)[static_cast<std::size_t>(p)] = ToLink(n);
  previous_[static_cast<std::size_t>(index)] = ToLink(n);
  return n;
}

// own holds the removed item's four links, already shifted for the erase. Every link that pointed
// at the removed item takes the removed item's link of the same kind. Example: chain 0, 1, 2;
// removing 1 sets next_[0] to own next (old 2, now 1) and the former 2's previous to 0. The start
// and end are never removed.
void CFilter::RemoveItem(int index) {
  if (index < 0 || index >= GetItemCount() || index == start_ || index == end_) return;
  const auto i = static_cast<std::size_t>(index);
  const auto shifted = [index](std::uint16_t v) {
    return v != kNone && v > index ? static_cast<std::uint16_t>(v - 1) : v;
  };
  const std::uint16_t own[4] = {shifted(next_[i]), shifted(branch_[i]), shifted(previous_[i]),
                                shifted(secondInput_[i])};
  items_.erase(items_.begin() + index);
  for (std::vector<std::uint16_t>* links : {&next_, &branch_, &previous_, &secondInput_, &selected_}) {
    links->erase(links->begin() + index);
  }
  // Restores the rule that each index field equals its position, which Check enforces.
  for (std::size_t k = i; k < items_.size(); ++k) items_[k]->index = static_cast<int>(k);
  std::vector<std::uint16_t>* kinds[4] = {&next_, &branch_, &previous_, &secondInput_};
  for (int kind = 0; kind < 4; ++kind) {
    for (std::uint16_t& v : *kinds[kind]) {
      if (v == kNone) continue;
      if (v == index) {
        v = own[kind];
      } else if (v > index) {
        --v;
      }
    }
  }
  if (start_ > index) --start_;
  if (end_ > index) --end_;
  layoutValid_ = false;
}

// The walk stops after GetItemCount() + 1 steps even if the next links loop.
bool CFilter::CanRun() const {
  // Check refuses cycles, but a graph built in memory is walked with a bound all the same.
  int index = start_;
  for (int steps = 0; index >= 0 && steps <= GetItemCount(); ++steps) {
    if (!items_[static_cast<std::size_t>(index)]->CanRun()) return false;
    index = GetNext(index);
  }
  return true;
}

// With a top connector, the step goes before index; otherwise it goes after it. Its file item is
// then linked directly behind it, and because AddItem appends, that file item sits at n + 1, as
// Check requires. The count check up front keeps the step from being added without its file item.
bool CFilter::InsertPairBelow(int index, std::unique_ptr<CFilterItem> item, int* inserted) {
  *inserted = 0;
  if (index < 0 || index >= GetItemCount()) return true;
  const CFilterItem* at = items_[static_cast<std::size_t>(index)].get();
  if (!at->HasTopConnector() && !at->HasBottomConnector()) return true;
  // The step and its file item go in together or not at all.
  if (GetItemCount() + 2 > kMaxItems) {
    *inserted = -1;
    return false;
  }
  const int n = at->HasTopConnector() ? InsertBefore(index, *item, true) : InsertAfter(index, *item, true);
  const CFilterFile file;
  InsertAfter(n, file, true);
  *inserted = n;
  return true;
}

int CFilter::InsertItemPair(int index, const FilterClass* type) {
  if (!type || !type->create) return -1;
  std::unique_ptr<CFilterItem> item = type->create();
  if (!item) return -1;
  if (!item->IsSingleIO()) return 0;
  int inserted = 0;
  InsertPairBelow(index, std::move(item), &inserted);
  return inserted;
}

// The index is set again after the copy so that it stays equal to the item's position.
int CFilter::InsertItemPairLike(int index, const CFilterItem& model) {
  const int n = InsertItemPair(index, FindFilterClass(model.GetClassName()));
  if (n > 0) {
    CFilterItem* item = items_[static_cast<std::size_t>(n)].get();
    item->CopyFrom(model);
    item->index = n;
  }
  return n;
}

// After the first removal, the file item that was at index + 1 has shifted to index, so the same
// index is removed again.
int CFilter::RemoveItemPair(int index) {
  if (index < 0 || index >= GetItemCount() || !items_[static_cast<std::size_t>(index)]->IsSingleIO()) return -1;
  RemoveItem(index);
  if (index < GetItemCount()) RemoveItem(index);
  return -1;
}

int CFilter::InsertFilterCopy(int index, const CFilter& clip) {
  int count = 0;
  int walked = clip.end_;
  // Walks clip backwards from its end along previous links, bounded like CanRun. Only items that
  // report IsProcessing are inserted, each with a fresh file item.
  for (int steps = 0; walked >= 0 && steps <= clip.GetItemCount(); ++steps) {
    const CFilterItem* item = clip.GetItem(walked);
    if (item->IsProcessing() && InsertItemPairLike(index, *item) > 0) ++count;
    walked = clip.GetPrevious(walked);
  }
  return count;
}

void CFilter::SelectItem(int index, bool add, std::vector<FilterRect>* changed) {
  if (!add) {
    for (std::size_t i = 0; i < selected_.size(); ++i) {
      if (!selected_[i]) continue;
      selected_[i] = 0;
      if (changed) changed->push_back(items_[i]->GetIconRect());
    }
  }
  if (index >= 0 && index < GetItemCount()) {
    selected_[static_cast<std::size_t>(index)] = 1;
    if (changed) changed->push_back(items_[static_cast<std::size_t>(index)]->GetIconRect());
  }
}

// ---- The stored form ----

void CFilter::Serialize(CArchiveWriter& out) const {
  // The reader below takes the fields back in this exact order.
  out.I32(start_);
  out.I32(end_);
  out.String(name);
  out.String(info);
  out.Count(static_cast<std::uint32_t>(items_.size()));
  for (const auto& item : items_) {
    out.ObjectTag(item->GetClassName(), kSchema);
    out.I32(item->index);
    out.I32(item->column);
    out.I32(item->row);
    out.Raw(item->Params(), static_cast<std::size_t>(item->GetParamSize()));
  }
  for (const std::vector<std::uint16_t>* links : {&next_, &branch_, &previous_, &secondInput_, &selected_}) {
    out.Count(static_cast<std::uint32_t>(links->size()));
    for (std::uint16_t v : *links) out.U16(v);
  }
}

bool CFilter::Serialize(CArchiveReader& in) {
  Clear();
  start_ = in.I32();
  end_ = in.I32();
  name = in.String();
  info = in.String();
  // Each item takes at least kMinItemBytes, and at most kMaxItems items are accepted.
  const std::uint32_t count = in.Count(kMinItemBytes);
  if (count > static_cast<std::uint32_t>(kMaxItems)) in.Fail("a filter holds more than 65,535 items");
  for (std::uint32_t i = 0; i < count && in.Ok(); ++i) {
    // Every class shares one list, so a tag that names "CFilter" where an item belongs is
    // seen for what it is.
    const int tag = in.ObjectTag(FilterArchiveClasses());
    if (tag < 0 || !FilterClasses()[static_cast<std::size_t>(tag)].create) {
      in.Fail("a filter item is missing or of another class");
      break;
    }
    std::unique_ptr<CFilterItem> item = FilterClasses()[static_cast<std::size_t>(tag)].create();
    item->index = in.I32();
    item->column = in.I32();
    item->row = in.I32();
    // The whole block is zeroed first, so bytes past this class's parameter size are zero and not
    // left over.
    std::memset(item->Params(), 0, CFilterItem::kBlockSize);
    in.Raw(item->Params(), static_cast<std::size_t>(item->GetParamSize()));
    items_.push_back(std::move(item));
  }
  // Link arrays are read as raw words of any length; their sizes and values are trusted only after
  // Check passes.
  for (std::vector<std::uint16_t>* links : {&next_, &branch_, &previous_, &secondInput_, &selected_}) {
    if (!in.Ok()) break;
    const std::uint32_t n = in.Count(2);
    links->reserve(n);
    for (std::uint32_t k = 0; k < n && in.Ok(); ++k) links->push_back(in.U16());
  }
  layoutValid_ = false;
  if (!in.Ok()) return false;
  std::string reason;
  if (!Check(&reason)) {
    in.Fail("filter \"" + name + "\": " + reason);
    return false;
  }
  return true;
}

bool CFilter::Check(std::string* reason) const {
  const auto fail = [reason](const std::string& why) {
    if (reason) *reason = why;
    return false;
  };
  const std::size_t n = items_.size();
  if (n > static_cast<std::size_t>(kMaxItems)) return fail("more than 65,535 items");
  for (const std::vector<std::uint16_t>* links : {&next_, &branch_, &previous_, &secondInput_, &selected_}) {
    if (links->size() != n) return fail("a link array does not have one entry per item");
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (items_[i]->index != static_cast<int>(i)) return fail("an item's index is not its position");
    if (selected_[i] > 1) return fail("a selection flag is neither 0 nor 1");
    for (const std::vector<std::uint16_t>* links : {&next_, &branch_, &previous_, &secondInput_}) {
      const std::uint16_t v = (*links)[i];
      if (v != kNone && v >= n) return fail("a link leads outside the items");
    }
    std::string why;
    if (!items_[i]->CheckParams(&why)) return fail(why);
  }
  if (start_ < 0 || static_cast<std::size_t>(start_) >= n ||
      std::strcmp(items_[static_cast<std::size_t>(start_)]->GetClassName(), "CFilterStart") != 0) {
    return fail("the start is not a start item");
  }
  if (end_ < 0 || static_cast<std::size_t>(end_) >= n ||
      std::strcmp(items_[static_cast<std::size_t>(end_)]->GetClassName(), "CFilterEnd") != 0) {
    return fail("the end is not an end item");
  }
  if (GetPrevious(start_) >= 0 || GetSecondInput(start_) >= 0) return fail("something leads to the start");
  if (GetNext(end_) >= 0 || GetBranch(end_) >= 0) return fail("the end leads somewhere");
  for (std::size_t i = 0; i < n; ++i) {
    const int x = static_cast<int>(i);
    const bool isStart = x == start_;
    const bool isEnd = x == end_;
    if (!isStart && std::strcmp(items_[i]->GetClassName(), "CFilterStart") == 0) return fail("a second start item");
    if (!isEnd && std::strcmp(items_[i]->GetClassName(), "CFilterEnd") == 0) return fail("a second end item");
    // Links out and in must agree both ways.
    for (int target : {GetNext(x), GetBranch(x)}) {
      if (target >= 0 && GetPrevious(target) != x && GetSecondInput(target) != x) {
        return fail("a link has no matching link back");
      }
    }
    for (int source : {GetPrevious(x), GetSecondInput(x)}) {
      if (source >= 0 && GetNext(source) != x && GetBranch(source) != x) {
        return fail("a link back has no matching link");
      }
    }
    if (GetNext(x) >= 0 && GetNext(x) == GetBranch(x)) return fail("both links of an item lead to the same item");
    if (items_[i]->IsSingleIO()) {
      const int file = GetNext(x);
      // The file item must be the very next position, as InsertPairBelow places it.
      if (file != x + 1 || std::strcmp(items_[static_cast<std::size_t>(file)]->GetClassName(), "CFilterFile") != 0) {
        return fail("a processing item is not followed by its own file item");
      }
    }
  }
  // TopologicalOrder emits only items whose count of incoming links falls to zero; items on a
  // cycle, or reached only through one, never get there, so a shorter order means a cycle.
  if (TopologicalOrder().size() != n) return fail("the links form a cycle");
  return true;
}

// Counts incoming next and branch links, then repeatedly takes an item with none left and releases
// its targets. ready is filled from the highest index down, so the lowest index is popped first.
// Example: with three unlinked items, ready is [2, 1, 0] and the order is 0, 1, 2.
std::vector<int> CFilter::TopologicalOrder() const {
  const std::size_t n = items_.size();
  std::vector<int> incoming(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    for (int t : {GetNext(static_cast<int>(i)), GetBranch(static_cast<int>(i))}) {
      if (t >= 0 && static_cast<std::size_t>(t) < n) ++incoming[static_cast<std::size_t>(t)];
    }
  }
  std::vector<int> order;
  order.reserve(n);
  std::vector<int> ready;
  for (std::size_t i = n; i-- > 0;) {
    if (incoming[i] == 0) ready.push_back(static_cast<int>(i));
  }
  while (!ready.empty()) {
    const int x = ready.back();
    ready.pop_back();
    order.push_back(x);
    for (int t : {GetNext(x), GetBranch(x)}) {
      if (t >= 0 && static_cast<std::size_t>(t) < n && --incoming[static_cast<std::size_t>(t)] == 0) ready.push_back(t);
    }
  }
  return order;
}
