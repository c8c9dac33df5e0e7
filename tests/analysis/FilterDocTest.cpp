// The Filter Builder document and its file "sonrest.fbd": the stored bytes, the round trip
// of every item class, the refusal of damaged files and what the document holds then.
#include "analysis/FilterBuilderDoc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "analysis/FilterCDFormat.h"
#include "analysis/FilterDeClick.h"
#include "analysis/FilterFile.h"
#include "analysis/FilterIirItem.h"
#include "analysis/FilterMono.h"
#include "analysis/FilterNoiseItem.h"
#include "analysis/FilterRegistry.h"
#include "analysis/FilterResample.h"
#include "analysis/FilterSingleIO.h"
#include "analysis/FilterStereo.h"
#include "platform/UserServices.h"
#include "tests/analysis/FilterTestSupport.h"
#include "tests/support/TestFiles.h"

using namespace filter_test;
using testing_support::FieldBytes;

namespace {

// Asserts the state that every refused or missing load must leave: exactly one filter, named
// "MyFilter 1" both in the name list and on the filter itself, selected as current, with the three
// items of a new filter. The tests call it after failed reads on documents that held other filters
// before, so passing it shows the old contents were replaced, not kept or half overwritten.
void ExpectNewDefault(const CFilterBuilderDoc& doc) {
  ASSERT_EQ(doc.GetFilterCount(), 1);
  EXPECT_EQ(doc.GetNames()[0], "MyFilter 1");
  EXPECT_EQ(doc.GetCurrent(), 0);
  const CFilter* f = doc.GetFilter(0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetItemCount(), 3);
  EXPECT_EQ(f->name, "MyFilter 1");
}

// Appends the bytes that announce a class the first time one of its objects is stored: the 16-bit
// marker 0xFFFF, a 16-bit 1, the 16-bit length of the name, then the name's characters without a
// terminator. Later objects of an announced class are written as 0x8000 plus its number instead,
// as the second half of the next test checks.
FieldBytes& ClassTag(FieldBytes& b, const std::string& name) {
  return b.I16(0xFFFF).I16(1).I16(static_cast<int>(name.size())).Text(name, name.size());
}

}  // namespace

// Spells out every expected byte of the default document: name list, filter count, the filter
// object with its items, five link arrays and the current index. Any change to field order or
// width fails here.
TEST(FilterBuilderDoc, ANewDocumentIsStoredByteForByte) {
  CFilterBuilderDoc doc;
  doc.NewDefault();
  FieldBytes b;
  // The name list is a 16-bit count of 1, then each name as a one-byte length (10) and its
  // characters.
  b.I16(1).U8(10).Text("MyFilter 1", 10);
  // The filter count, followed by the first filter object, which carries the class announcement.
  b.I16(1);
  ClassTag(b, "CFilter");
  // Two 32-bit words, 0 and 2, equal to the start's and the end's item indices in a new filter,
  // then the name with its length byte and a zero byte.
  b.I32(0).I32(2).U8(10).Text("MyFilter 1", 10).U8(0);
  // Three items, each a class tag, its 32-bit index (0, 1, 2), two 32-bit zeros and its parameter
  // block: one byte for the start and end, twelve bytes for the file.
  b.I16(3);
  ClassTag(b, "CFilterStart").I32(0).I32(0).I32(0).U8(0);
  ClassTag(b, "CFilterFile").I32(1).I32(0).I32(0).Zeros(12);
  ClassTag(b, "CFilterEnd").I32(2).I32(0).I32(0).U8(0);
  // Five arrays of three 16-bit words follow, one entry per item with 0xFFFF for none, in the
  // order next, branch, previous, second input, selected. Here next runs 0→1→2 and previous is the
  // same chain backwards.
  b.I16(3).I16(1).I16(2).I16(0xFFFF);
  b.I16(3).I16(0xFFFF).I16(0xFFFF).I16(0xFFFF);
  b.I16(3).I16(0xFFFF).I16(0).I16(1);
  b.I16(3).I16(0xFFFF).I16(0xFFFF).I16(0xFFFF);
  // Selection flags, all clear.
  b.I16(3).I16(0).I16(0).I16(0);
  // The current filter index as a 32-bit word.
  b.I32(0);
  EXPECT_EQ(doc.Serialize(), b.bytes());

  // A second filter refers back to the classes announced by the first: "CFilter" took
  // number 1 (its object 2), "CFilterStart" number 3.
  doc.AddFilter("MyFilter 2");
  const std::vector<std::uint8_t> two = doc.Serialize();
  // The second filter names its class only by reference, and its first item's class by reference
  // 3; the 3 before that is its item count.
  const FieldBytes second = FieldBytes().I16(0x8000 | 1).I32(0).I32(2).U8(10).Text("MyFilter 2", 10).U8(0).I16(3).I16(
      0x8000 | 3);
  // The run of bytes is searched anywhere in the output, so only its presence is pinned, not its
  // offset.
  EXPECT_NE(std::search(two.begin(), two.end(), second.bytes().begin(), second.bytes().end()), two.end());
}

// Builds a filter holding a pair of every palette class, non-default parameter blocks, a branch
// and a selection, plus three filters with a duplicate name. Reading the saved bytes and saving
// again must reproduce them exactly.
TEST(FilterBuilderDoc, EveryItemClassWithItsBlockABranchAndSeveralFiltersComeBackExactly) {
  CFilterBuilderDoc doc;
  doc.NewDefault();
  CFilter* f = doc.GetFilter(0);
  f->info = "Every class\r\nand a branch";
  int below = 1;
  for (const FilterPaletteEntry& entry : FilterPalette()) {
    // InsertItemPair returns the new step's index with its file right after it, so the next pair
    // goes below that file: the first insert below file 1 returns 3 and the loop then uses 4.
    const int n = f->InsertItemPair(below, entry.type);
    // Every palette class must be insertable; the call returns 0 for a class that is not a
    // processing step and -1 when the filter is full.
    ASSERT_GT(n, 0) << entry.text;
    below = n + 1;
  }
  // Non-default blocks.
  const auto set = [f](const char* cls, auto change) {
    for (int i = 0; i < f->GetItemCount(); ++i) {
      if (std::string(f->GetItem(i)->GetClassName()) == cls) change(f->GetItem(i));
    }
  };
  set("CFilterLowPass", [](CFilterItem* i) { static_cast<CFilterIirItem*>(i)->Set({1234, 0, 2, 1}); });
  set("CFilterBandPass", [](CFilterItem* i) { static_cast<CFilterIirItem*>(i)->Set({100, 9000, 1, 1}); });
  set("CFilterNotch", [](CFilterItem* i) { static_cast<CFilterIirItem*>(i)->Set({50, 0, 9, 0}); });
  set("CFilterDeClick", [](CFilterItem* i) { static_cast<CFilterDeClick*>(i)->Set({-1.0f, 3.2f, 0.3f, 1, 77}); });
  set("CFilterDeHiss", [](CFilterItem* i) { static_cast<CFilterNoiseItem*>(i)->Set({6.5f, 3, 1, 5, 4, 0}); });
  set("CFilterStereo", [](CFilterItem* i) { static_cast<CFilterStereo*>(i)->SetPhaseInversion(2); });
  set("CFilterMono", [](CFilterItem* i) { static_cast<CFilterMono*>(i)->Set({13, 1, 0}); });
  set("CFilterResample", [](CFilterItem* i) { static_cast<CFilterResample*>(i)->SetRate(12345); });
  set("CFilterCDFormat", [](CFilterItem* i) { static_cast<CFilterCDFormat*>(i)->SetOrder(4); });
  // A hand-made branch off the first file and a selected item.
  const CFilterHighPass high;
  const CFilterFile file;
  // false attaches HighPass to file 1 by its branch link; its own file is then attached to it by
  // next.
  const int b = f->InsertAfter(1, high, false);
  f->InsertAfter(b, file, true);
  // Gives the selection array one set flag so its round trip is tested too.
  f->SelectItem(b, false, nullptr);
  f->SetPositions(85, 27, 160, 15);
  doc.AddFilter("Second");
  doc.AddFilter("Second");  // equal names are kept
  // Index 2 is the second "Second"; an extra Reverse pair makes it differ from index 1.
  doc.GetFilter(2)->InsertItemPair(1, FindFilterClass("CFilterReverse"));
  // A current index other than 0, so the stored index is really read back rather than defaulted.
  doc.SetCurrent(2);

  const std::vector<std::uint8_t> bytes = doc.Serialize();
  CFilterBuilderDoc back;
  std::string reason;
  ASSERT_TRUE(back.Serialize(bytes.data(), bytes.size(), &reason)) << reason;
  // Saving what was read must give identical bytes, which also requires the class references to
  // come out the same after reading.
  EXPECT_EQ(back.Serialize(), bytes);
  EXPECT_EQ(back.GetNames(), doc.GetNames());
  EXPECT_EQ(back.GetCurrent(), 2);
  const CFilter* g = back.GetFilter(0);
  // Only filter 0 is compared item by item; the other filters are covered by the byte equality
  // above.
  ASSERT_EQ(g->GetItemCount(), f->GetItemCount());
  EXPECT_EQ(g->info, f->info);
  for (int i = 0; i < f->GetItemCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(g->GetItem(i)->GetClassName(), f->GetItem(i)->GetClassName());
    const int size = f->GetItem(i)->GetParamSize();
    // Parameter blocks are compared byte for byte over the original item's GetParamSize.
    EXPECT_TRUE(std::equal(f->GetItem(i)->Params(), f->GetItem(i)->Params() + size, g->GetItem(i)->Params()));
    EXPECT_EQ(g->GetNext(i), f->GetNext(i));
    EXPECT_EQ(g->GetBranch(i), f->GetBranch(i));
    EXPECT_EQ(g->GetPrevious(i), f->GetPrevious(i));
    EXPECT_EQ(g->GetSecondInput(i), f->GetSecondInput(i));
    EXPECT_EQ(g->IsSelected(i), f->IsSelected(i));
  }
}

// Feeds the reader one document per damage, each a sound one-filter description with a single
// change. Each must be refused with a non-empty reason and the default contents left behind. Every
// truncated prefix and one trailing byte are tried as well.
TEST(FilterBuilderDoc, ADamagedFileIsRefusedWithAReasonAndLeavesTheNewFilter) {
  const auto lowPassChain = [] {
    // The LowPass step and its file are appended as indices 3 and 4 after the three items
    // NewFilterDesc provides.
    FilterDesc f = NewFilterDesc();
    // start0 -> file1 -> LowPass3 -> file4 -> end2
    f.items.push_back({"CFilterLowPass", Words({1000, 0, 0})});
    f.items.push_back({"CFilterFile", Words({0, 0, 1})});
    // Each array has one entry per item, and previous mirrors next: for example next[3] = 4 and
    // previous[4] = 3.
    f.next = {1, 3, kNone, 4, 2};
    f.branch = {kNone, kNone, kNone, kNone, kNone};
    f.previous = {kNone, 0, 4, 1, 3};
    f.secondInput = {kNone, kNone, kNone, kNone, kNone};
    f.selected = {0, 0, 0, 0, 0};
    return f;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    std::function<void(DocDesc&)> damage;
  } cases[] = {
      {"names and filters differ", [](DocDesc& d) { d.names = {"MyFilter 1", "MyFilter 2"}; }},
      {"a name unlike its filter", [](DocDesc& d) { d.names = {"Other"}; }},
      {"an unknown class", [](DocDesc& d) { d.filters[0].items[1].className = "CFilterFoo"; }},
      {"an abstract item class", [](DocDesc& d) { d.filters[0].items[1].className = "CFilterItem"; }},
      {"the processing base", [](DocDesc& d) { d.filters[0].items[3].className = "CFilterSingleIO"; }},
      {"a filter where an item belongs", [](DocDesc& d) { d.filters[0].items[1].className = "CFilter"; }},
      {"another schema", [](DocDesc& d) { d.filters[0].schema = 2; }},
      {"a link outside the items", [](DocDesc& d) { d.filters[0].next[4] = 9; }},
      {"a word array of another length", [](DocDesc& d) { d.filters[0].selected.push_back(0); }},
      {"a short link array", [](DocDesc& d) { d.filters[0].branch.pop_back(); }},
      {"a start of the wrong class", [](DocDesc& d) { d.filters[0].start = 1; }},
      {"an end of the wrong class", [](DocDesc& d) { d.filters[0].end = 4; }},
      {"a start outside the items", [](DocDesc& d) { d.filters[0].start = 40; }},
      {"a step whose file is not right behind it",
       [](DocDesc& d) {
         auto& f = d.filters[0];
         // Swapping leaves the file at 3 and the step at 4. The links below rewire the chain as
         // 1→4→3→2 so they all agree, and the only fault left is that the step's file is not at
         // the index after it.
         std::swap(f.items[3], f.items[4]);
         f.next = {1, 4, kNone, 2, 3};
         f.previous = {kNone, 0, 3, 4, 1};
       }},
      {"a step followed by the end",
       [](DocDesc& d) {
         auto& f = d.filters[0];
         // Item 4 becomes a second LowPass with the old links, giving 3→4→2: a step whose next is
         // a step, and a step whose next is the end.
         f.items[4] = {"CFilterLowPass", Words({1000, 0, 0})};
         f.next = {1, 3, kNone, 4, 2};
       }},
      {"an index field unlike the position", [](DocDesc& d) { d.filters[0].items[4].index = 7; }},
      {"a link with no link back", [](DocDesc& d) { d.filters[0].previous[4] = 1; }},
      {"a cycle",
       [](DocDesc& d) {
         auto& f = d.filters[0];
         // file4 -> (branch) file1, which already leads down to file4.
         f.branch[4] = 1;
         // The second input is set to match the new branch, so the link pair agrees and the cycle
         // is the only fault.
         f.secondInput[1] = 4;
       }},
      {"a current index past the filters", [](DocDesc& d) { d.current = 1; }},
      {"a negative current index", [](DocDesc& d) { d.current = -1; }},
      {"no filter at all",
       [](DocDesc& d) {
         // No filter and no name, with current -1 to match the empty list, so only the absence of
         // a filter is at fault.
         d.filters.clear();
         d.names.clear();
         d.current = -1;
       }},
      {"a non-finite value",
       [nan](DocDesc& d) {
         // A DeClick block with a NaN in its first float.
         d.filters[0].items[3] = {"CFilterDeClick", Floats({nan, 3.5f, 0.2f}, {0, 50})};
       }},
      {"a negative sampling rate", [](DocDesc& d) { d.filters[0].items[3] = {"CFilterResample", Words({8, -5})}; }},
      {"an index outside its table", [](DocDesc& d) { d.filters[0].items[3].params = Words({1000, 3, 0}); }},
      {"a notch band outside its table",
       [](DocDesc& d) { d.filters[0].items[3] = {"CFilterNotch", Words({60, 10, 0})}; }},
      {"a file flag that is no flag", [](DocDesc& d) { d.filters[0].items[4].params = Words({0, 2, 1}); }},
      {"a selection flag that is no flag", [](DocDesc& d) { d.filters[0].selected[3] = 5; }},
  };
  // The undamaged document reads.
  {
    DocDesc sound;
    sound.filters = {lowPassChain()};
    const auto bytes = DocBytes(sound);
    CFilterBuilderDoc doc;
    std::string reason;
    ASSERT_TRUE(doc.Serialize(bytes.data(), bytes.size(), &reason)) << reason;
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DocDesc d;
    d.filters = {lowPassChain()};
    c.damage(d);
    const auto bytes = DocBytes(d);
    CFilterBuilderDoc doc;
    // A filter is added first; after the refusal, ExpectNewDefault shows it was dropped and the
    // default put in its place.
    doc.AddFilter("left over");
    std::string reason;
    EXPECT_FALSE(doc.Serialize(bytes.data(), bytes.size(), &reason));
    EXPECT_FALSE(reason.empty());
    ExpectNewDefault(doc);
  }
  // Every cut of a sound file, and bytes after its end.
  DocDesc sound;
  // Two filters, so the cuts also fall inside class references and inside the second filter.
  sound.filters = {lowPassChain(), NewFilterDesc("MyFilter 2")};
  auto bytes = DocBytes(sound);
  // Every prefix of length 0 to size - 1 must be refused, including the empty buffer.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    CFilterBuilderDoc doc;
    std::string reason;
    EXPECT_FALSE(doc.Serialize(bytes.data(), n, &reason)) << n;
    ExpectNewDefault(doc);
  }
  // One extra byte after a complete document is refused too, so the reader has to end exactly at
  // the buffer's end.
  bytes.push_back(0);
  CFilterBuilderDoc doc;
  std::string reason;
  EXPECT_FALSE(doc.Serialize(bytes.data(), bytes.size(), &reason));
}

// Exercises the file on disk. A damaged file is reported once and kept until the document really
// changes. A full disk leaves the previous save in place. A missing file yields the default
// without a message.
TEST(FilterBuilderDoc, ADamagedFileIsReportedAndNotWrittenOverUntilTheDocumentChanges) {
  testing_support::TempDir dir;
  plat::RecordingUserServices ui;
  // GetFilePath puts "sonrest.fbd" in the given directory.
  const std::string path = CFilterBuilderDoc::GetFilePath(dir.Path());
  EXPECT_EQ(path, dir.File("sonrest.fbd"));
  // Five bytes that do not form a document.
  const testing_support::Bytes damaged = {0x01, 0x00, 0x03, 'a', 'b'};
  testing_support::WriteFileBytes(path, damaged);

  CFilterBuilderDoc doc;
  EXPECT_EQ(doc.LoadFile(path), FilterDocLoad::Damaged);
  ExpectNewDefault(doc);
  ASSERT_EQ(ui.Messages().size(), 1u);
  // The single message names the path.
  EXPECT_NE(ui.Messages()[0].text.find(path), std::string::npos);

  // Showing the filter (layout, file flags) is no change.
  doc.GetFilter(-1)->SetPositions(85, 27, 160, 15);
  // Saving reports success, yet the damaged bytes stay on disk unchanged.
  EXPECT_TRUE(doc.SaveFile(path));
  EXPECT_EQ(testing_support::ReadFileBytes(path), damaged);

  // FreeFilterName gives "MyFilter 2" here. Adding a filter is a change, so the next save
  // overwrites the damaged file, and a fresh load reads both filters.
  doc.AddFilter(doc.FreeFilterName());
  EXPECT_TRUE(doc.SaveFile(path));
  CFilterBuilderDoc again;
  EXPECT_EQ(again.LoadFile(path), FilterDocLoad::Loaded);
  EXPECT_EQ(again.GetNames(), (std::vector<std::string>{"MyFilter 1", "MyFilter 2"}));
  // The reload adds no message.
  EXPECT_EQ(ui.Messages().size(), 1u);

  // A save that runs out of disk leaves the last saved file whole.
  doc.AddFilter("Longer name for a bigger file");
  // Forty DeClick pairs make the next save larger than the current file.
  for (int i = 0; i < 40; ++i) doc.GetFilter(2)->InsertItemPair(1, FindFilterClass("CFilterDeClick"));
  const auto saved = testing_support::ReadFileBytes(path);
  // The limit passed is the saved file's size plus 100 bytes, which the grown document exceeds.
  testing_support::ExpectFullDiskKeepsOldFile(path, saved.size() + 100, [&] { return doc.SaveFile(path); });

  // A missing file gives the new filter without a word.
  CFilterBuilderDoc fresh;
  // A missing file gives the default contents, and the message count stays at the single earlier
  // one.
  EXPECT_EQ(fresh.LoadFile(dir.File("none.fbd")), FilterDocLoad::Missing);
  ExpectNewDefault(fresh);
  EXPECT_EQ(ui.Messages().size(), 1u);
}

// Checks the filter list: free default names, appending, case-sensitive lookup, selection by index
// and by name, removal, and the default refilled when the list empties.
TEST(FilterBuilderDoc, FiltersAreFoundAddedSelectedAndRemovedAsTheListShowsThem) {
  CFilterBuilderDoc doc;
  int updates = 0;
  // Counts calls of the view-update callback; NewDefault must call it at least once.
  doc.SetUpdateViews([&updates] { ++updates; });
  doc.NewDefault();
  EXPECT_GT(updates, 0);
  doc.AddFilter("MyFilter 3");
  // With "MyFilter 1" and "MyFilter 3" present, the lowest free number is 2.
  EXPECT_EQ(doc.FreeFilterName(), "MyFilter 2");
  // AddFilter appends and returns the new index, even for a duplicate name.
  EXPECT_EQ(doc.AddFilter("Twin"), 2);
  EXPECT_EQ(doc.AddFilter("Twin"), 3);
  EXPECT_EQ(doc.GetCurrent(), 0);  // adding does not select
  EXPECT_EQ(doc.FindFilter("Twin"), 3);  // the later of two equal names
  EXPECT_EQ(doc.FindFilter("twin"), -1);
  doc.SelectByName("Twin");
  EXPECT_EQ(doc.GetCurrent(), 3);
  // Out-of-range indices return -1 and leave the current filter at 3.
  EXPECT_EQ(doc.SetCurrent(4), -1);
  EXPECT_EQ(doc.SetCurrent(-2), -1);
  EXPECT_EQ(doc.GetCurrent(), 3);
  // -1 stands for the current filter.
  EXPECT_EQ(doc.GetFilter(-1), doc.GetFilter(3));
  EXPECT_EQ(doc.GetFilter(4), nullptr);

  // Removing by index takes the earlier of two equal names when that one is asked for.
  CFilter* later = doc.GetFilter(3);
  // Index 2 is the earlier "Twin", so the later one moves down to 2. The current index is expected
  // back at 0 although the filter it named still exists.
  EXPECT_EQ(doc.RemoveFilter(2), 0);
  EXPECT_EQ(doc.GetFilter(2), later);
  EXPECT_EQ(doc.GetCurrent(), 0);
  EXPECT_EQ(doc.RemoveFilter(7), 0);  // out of range: nothing happens
  EXPECT_EQ(doc.GetFilterCount(), 3);

  // Removing the last filter leaves a new "MyFilter 1".
  while (doc.GetFilterCount() > 1) doc.RemoveFilter(doc.GetFilterCount() - 1);
  doc.RenameFilter(0, "Kept");
  EXPECT_EQ(doc.GetFilter(0)->name, "Kept");
  EXPECT_EQ(doc.RemoveFilter(0), 0);
  ExpectNewDefault(doc);
  // The default filter lays out as one column of three rows.
  EXPECT_EQ(doc.GetColumnCount(), 1);
  EXPECT_EQ(doc.GetRowCount(), 3);
}

TEST(FilterBuilderDoc, ManyJoinedBranchesLoadLayOutAndRunTheirChecksQuickly) {
  // Forty diamonds one after the other, each a file that branches into two steps whose
  // files join in the next step: 2^40 paths from the start, which a walk of every path
  // would never finish.
  FilterDesc f = NewFilterDesc();
  // Appends an item with kNone in every link array and 0 in the selection array, and returns its
  // index.
  auto add = [&f](const std::string& cls, std::vector<std::uint8_t> params) {
    f.items.push_back({cls, std::move(params)});
    for (auto* l : {&f.next, &f.branch, &f.previous, &f.secondInput, &f.selected}) l->push_back(l == &f.selected ? 0 : kNone);
    return static_cast<std::uint16_t>(f.items.size() - 1);
  };
  std::uint16_t join = 1;  // the first file
  const auto lowPass = Words({1000, 0, 0});
  const auto file = Words({0, 0, 0});
  for (int d = 0; d < 40; ++d) {
    const std::uint16_t a = add("CFilterLowPass", lowPass);
    const std::uint16_t fa = add("CFilterFile", file);
    const std::uint16_t b = add("CFilterLowPass", lowPass);
    const std::uint16_t fb = add("CFilterFile", file);
    const std::uint16_t step = add("CFilterLowPass", lowPass);
    const std::uint16_t out = add("CFilterFile", file);
    // join's next link goes to a and its branch link to b; b records join as its second input, the
    // branch's counterpart.
    f.next[join] = a;
    f.previous[a] = join;
    f.branch[join] = b;
    f.secondInput[b] = join;
    f.next[a] = fa;
    f.previous[fa] = a;
    f.next[b] = fb;
    f.previous[fb] = b;
    // Both files lead to step by next; step takes fa as previous and fb as second input.
    f.next[fa] = step;
    f.previous[step] = fa;
    f.next[fb] = step;
    f.secondInput[step] = fb;
    f.next[step] = out;
    f.previous[out] = step;
    join = out;
  }
  // The last diamond's file leads to the end, item 2.
  f.next[join] = 2;
  f.previous[2] = join;
  DocDesc d;
  d.filters = {f};
  const auto bytes = DocBytes(d);
  CFilterBuilderDoc doc;
  std::string reason;
  ASSERT_TRUE(doc.Serialize(bytes.data(), bytes.size(), &reason)) << reason;
  // Rows: 2 for the start and first file, 4 per diamond because a and b share rows in two columns
  // (steps, files, then the joining step and its file), and 1 for the end: 2 + 160 + 1 = 163.
  EXPECT_EQ(doc.GetRowCount(), 2 + 40 * 4 + 1);
  // CanRun passes, so the checks finish on this graph.
  EXPECT_TRUE(doc.GetFilter(-1)->CanRun());
  // Running it would run the last step 2^40 times: the run is refused with a reason.
  plat::RecordingUserServices ui;
  EXPECT_EQ(doc.GetFilter(-1)->Run("/nonexistent/a.wav", "/nonexistent/b.wav", nullptr), kFilterStepFailed);
  ASSERT_EQ(ui.Messages().size(), 1u);
  // The expected message names 65,535 times, a count that 2^40 runs exceed.
  EXPECT_NE(ui.Messages()[0].text.find("65,535 times"), std::string::npos);
}

// The fuzzer's seed documents must load as Loaded without any message.
TEST(FilterBuilderDoc, TheFuzzSeedsAreSoundDocuments) {
  plat::RecordingUserServices ui;
  for (const char* name : {"new.fbd", "branch.fbd"}) {
    CFilterBuilderDoc doc;
    std::string reason;
    EXPECT_EQ(doc.LoadFile(std::string(SONREST_SOURCE_DIR) + "/tests/fuzz/seeds/filterdoc/" + name, &reason),
              FilterDocLoad::Loaded)
        << name << ": " << reason;
  }
  EXPECT_TRUE(ui.Messages().empty());
}
