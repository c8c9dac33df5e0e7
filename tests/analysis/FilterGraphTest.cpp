// The graph operations of a user filter: insertion and deletion with relinking, the layout
// grid, the file items' flags, hit tests and connectors.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "analysis/Filter.h"
#include "analysis/FilterFile.h"
#include "analysis/FilterIirItem.h"
#include "analysis/FilterPainter.h"
#include "analysis/FilterRegistry.h"

namespace {

const FilterClass* Class(const char* name) { return FindFilterClass(name); }

std::string ClassAt(const CFilter& f, int i) { return f.GetItem(i)->GetClassName(); }

// The chain from the start along next links, as class names.
std::vector<std::string> Chain(const CFilter& f) {
  std::vector<std::string> names;
  for (int i = f.GetStart(); i >= 0 && names.size() < 100; i = f.GetNext(i)) names.push_back(ClassAt(f, i));
  return names;
}

// Every link agrees with its counterpart and every index field is its position.
void ExpectConsistent(const CFilter& f) {
  std::string reason;
  EXPECT_TRUE(f.Check(&reason)) << reason;
}

const CFilterFile& FileAt(const CFilter& f, int i) { return dynamic_cast<const CFilterFile&>(*f.GetItem(i)); }

}  // namespace

TEST(FilterGraph, ANewFilterIsStartFileEndInOneColumn) {
  CFilter f;
  f.MakeNew();
  EXPECT_EQ(Chain(f), (std::vector<std::string>{"CFilterStart", "CFilterFile", "CFilterEnd"}));
  EXPECT_EQ(f.GetStart(), 0);
  EXPECT_EQ(f.GetEnd(), 2);
  EXPECT_EQ(f.GetPrevious(1), 0);
  EXPECT_EQ(f.GetPrevious(2), 1);
  EXPECT_EQ(f.GetRowCount(), 3);
  EXPECT_EQ(f.GetHighestColumn(), 0);
  f.SetPositions(85, 27, 160, 15);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(f.GetItem(i)->row, i);
    EXPECT_EQ(f.GetItem(i)->column, 0);
  }
  EXPECT_TRUE(FileAt(f, 1).Terminal());
  ExpectConsistent(f);
}

TEST(FilterGraph, TheFirstItemAddedToAnEmptyFilterIsStartAndEnd) {
  CFilter f;
  const CFilterStart model;
  EXPECT_EQ(f.AddItem(model, -1, -1, -1, -1), 0);
  EXPECT_EQ(f.GetStart(), 0);
  EXPECT_EQ(f.GetEnd(), 0);
}

TEST(FilterGraph, InsertedStepsGoBelowTheFileWithTheirOwnFileAndSetTerminalFlags) {
  CFilter f;
  f.MakeNew();
  const int lowPass = f.InsertItemPair(1, Class("CFilterLowPass"));
  EXPECT_EQ(lowPass, 3);
  EXPECT_EQ(Chain(f), (std::vector<std::string>{"CFilterStart", "CFilterFile", "CFilterLowPass", "CFilterFile",
                                                "CFilterEnd"}));
  f.SetPositions(85, 27, 160, 15);
  EXPECT_EQ(f.GetRowCount(), 5);
  EXPECT_EQ(f.GetItem(3)->row, 2);
  EXPECT_TRUE(FileAt(f, 1).Terminal());  // follows the start
  EXPECT_TRUE(FileAt(f, 4).Terminal());  // leads to the end
  ExpectConsistent(f);

  // A second step below the first file: the file between the two steps is intermediate.
  const int deClick = f.InsertItemPair(1, Class("CFilterDeClick"));
  EXPECT_EQ(deClick, 5);
  EXPECT_EQ(Chain(f), (std::vector<std::string>{"CFilterStart", "CFilterFile", "CFilterDeClick", "CFilterFile",
                                                "CFilterLowPass", "CFilterFile", "CFilterEnd"}));
  dynamic_cast<CFilterFile&>(*f.GetItem(6)).SetKeep(true);
  f.SetPositions(85, 27, 160, 15);
  EXPECT_FALSE(FileAt(f, 6).Terminal());
  EXPECT_FALSE(FileAt(f, 6).Keep());
  ExpectConsistent(f);
}

TEST(FilterGraph, OnlyProcessingClassesAreInsertedAndOnlyBelowAConnector) {
  CFilter f;
  f.MakeNew();
  const struct {
    int at;
    const FilterClass* type;
    int expected;
  } cases[] = {
      {1, nullptr, -1},                          // no class
      {1, FilterClassOfFilter(), -1},            // not an item class
      {1, Class("CFilterFile"), 0},              // not a processing class
      {0, Class("CFilterLowPass"), 0},           // the start has no connector
      {2, Class("CFilterLowPass"), 0},           // nor has the end
  };
  for (const auto& c : cases) EXPECT_EQ(f.InsertItemPair(c.at, c.type), c.expected);
  EXPECT_EQ(f.GetItemCount(), 3);
}

TEST(FilterGraph, RemovingTheMiddleOfAChainRelinksAndRenumbersEveryLink) {
  CFilter f;
  f.MakeNew();
  f.InsertItemPair(1, Class("CFilterLowPass"));   // 3, 4
  f.InsertItemPair(4, Class("CFilterHighPass"));  // 5, 6 below LowPass's file
  // start0 -> file1 -> LowPass3 -> file4 -> HighPass5 -> file6 -> end2
  f.RemoveItem(3);
  // LowPass gone: file1 -> file(was 4, now 3) and everything above 3 moved down by one.
  EXPECT_EQ(f.GetNext(1), 3);
  EXPECT_EQ(f.GetPrevious(3), 1);
  EXPECT_EQ(f.GetNext(3), 4);
  EXPECT_EQ(ClassAt(f, 4), "CFilterHighPass");
  EXPECT_EQ(f.GetPrevious(4), 3);
  EXPECT_EQ(f.GetNext(5), 2);
  EXPECT_EQ(f.GetPrevious(2), 5);
  for (int i = 0; i < f.GetItemCount(); ++i) EXPECT_EQ(f.GetItem(i)->index, i);
  ExpectConsistent(f);  // the lone file 3 now stands between two files, which Check allows

  // The start and end are never removed.
  f.RemoveItem(f.GetStart());
  f.RemoveItem(f.GetEnd());
  EXPECT_EQ(f.GetItemCount(), 6);
}

TEST(FilterGraph, RemoveItemPairTakesTheStepAndItsFile) {
  CFilter f;
  f.MakeNew();
  const int lowPass = f.InsertItemPair(1, Class("CFilterLowPass"));
  f.InsertItemPair(lowPass + 1, Class("CFilterMono"));
  EXPECT_EQ(f.RemoveItemPair(lowPass), -1);
  EXPECT_EQ(Chain(f), (std::vector<std::string>{"CFilterStart", "CFilterFile", "CFilterMono", "CFilterFile",
                                                "CFilterEnd"}));
  ExpectConsistent(f);
  // A file, the start or the end is not removed this way.
  EXPECT_EQ(f.RemoveItemPair(1), -1);
  EXPECT_EQ(f.RemoveItemPair(0), -1);
  EXPECT_EQ(f.GetItemCount(), 5);
}

TEST(FilterGraph, AStepIsInsertedOnlyWhenItsFileFitsToo) {
  CFilter f;
  f.MakeNew();
  const CFilterFile file;
  // Fill up to one below the limit with lone files after the end's file.
  int last = 1;
  while (f.GetItemCount() < CFilter::kMaxItems - 1) last = f.InsertAfter(last, file, true);
  ASSERT_EQ(f.GetItemCount(), CFilter::kMaxItems - 1);
  EXPECT_EQ(f.InsertItemPair(1, Class("CFilterLowPass")), -1);
  EXPECT_EQ(f.GetItemCount(), CFilter::kMaxItems - 1);
  // The last free index still takes a single item; then nothing more.
  EXPECT_EQ(f.InsertAfter(last, file, true), CFilter::kMaxItems - 1);
  EXPECT_EQ(f.InsertAfter(last, file, true), -1);
  EXPECT_EQ(f.GetItemCount(), CFilter::kMaxItems);
  // The long chain lays out without running out of stack.
  EXPECT_EQ(f.GetRowCount(), CFilter::kMaxItems);
}

TEST(FilterGraph, ACopiedFilterIsInsertedInItsOwnOrderWithItsBlocks) {
  CFilter clip;
  clip.MakeNew();
  const int a = clip.InsertItemPair(1, Class("CFilterLowPass"));
  const int b = clip.InsertItemPair(a + 1, Class("CFilterDeClick"));
  clip.InsertItemPair(b + 1, Class("CFilterResample"));
  auto& lowPass = dynamic_cast<CFilterIirItem&>(*clip.GetItem(a));
  lowPass.Set({4321, 0, 2, 1});

  CFilter f;
  f.MakeNew();
  f.InsertItemPair(1, Class("CFilterMono"));
  EXPECT_EQ(f.InsertFilterCopy(1, clip), 3);
  EXPECT_EQ(Chain(f), (std::vector<std::string>{"CFilterStart", "CFilterFile", "CFilterLowPass", "CFilterFile",
                                                "CFilterDeClick", "CFilterFile", "CFilterResample", "CFilterFile",
                                                "CFilterMono", "CFilterFile", "CFilterEnd"}));
  const auto& copied = dynamic_cast<const CFilterIirItem&>(*f.GetItem(f.GetNext(1)));
  EXPECT_EQ(copied.Get(), (CFilterIirItem::Params{4321, 0, 2, 1}));
  EXPECT_EQ(copied.index, f.GetNext(1));
  ExpectConsistent(f);
}

TEST(FilterGraph, ABranchStandsOneColumnRightOfTheChainItLeaves) {
  // file 1 leads to LowPass by its next link and to HighPass by its branch link.
  CFilter f;
  f.MakeNew();
  const CFilterFile file;
  const int a = f.InsertItemPair(1, Class("CFilterLowPass"));  // 3, file 4 -> end
  const CFilterHighPass high;
  const int b = f.InsertAfter(1, high, false);  // 5
  const int fb = f.InsertAfter(b, file, true);  // 6
  ExpectConsistent(f);
  EXPECT_EQ(f.GetRowCount(), 5);
  EXPECT_EQ(f.GetHighestColumn(), 1);
  const struct {
    int item, column, row;
  } places[] = {{0, 0, 0}, {1, 0, 1}, {a, 0, 2}, {a + 1, 0, 3}, {2, 0, 4}, {b, 1, 2}, {fb, 1, 3}};
  for (const auto& p : places) {
    EXPECT_EQ(f.GetItem(p.item)->column, p.column) << p.item;
    EXPECT_EQ(f.GetItem(p.item)->row, p.row) << p.item;
    EXPECT_EQ(f.GetGridItem(p.column, p.row), p.item) << p.item;
  }
}

TEST(FilterGraph, PlaceItemShiftsTheChainAboveAnItemWhoseCellIsTaken) {
  // file 1 -next-> A -> fA -> end, fA -branch-> D -> fD; file 1 -branch-> B -> fB -> E -> fE.
  // D is placed first (column 1, row 4); E then finds row 4 taken at column 1, goes to
  // column 2, and B and fB above it move along to column 2.
  CFilter f;
  f.MakeNew();
  const CFilterFile file;
  const CFilterLowPass low;
  const int a = f.InsertAfter(1, low, true);
  const int fa = f.InsertAfter(a, file, true);
  const int d = f.InsertAfter(fa, low, false);
  const int fd = f.InsertAfter(d, file, true);
  const int b = f.InsertAfter(1, low, false);
  const int fb = f.InsertAfter(b, file, true);
  const int e = f.InsertAfter(fb, low, true);
  const int fe = f.InsertAfter(e, file, true);
  ExpectConsistent(f);
  EXPECT_EQ(f.GetRowCount(), 6);
  EXPECT_EQ(f.GetHighestColumn(), 2);
  const struct {
    int item, column, row;
  } places[] = {{0, 0, 0}, {1, 0, 1}, {a, 0, 2}, {fa, 0, 3}, {2, 0, 4}, {d, 1, 4},
                {fd, 1, 5}, {b, 2, 2}, {fb, 2, 3}, {e, 2, 4}, {fe, 2, 5}};
  for (const auto& p : places) {
    EXPECT_EQ(f.GetItem(p.item)->column, p.column) << p.item;
    EXPECT_EQ(f.GetItem(p.item)->row, p.row) << p.item;
    EXPECT_EQ(f.GetGridItem(p.column, p.row), p.item) << p.item;
  }
  EXPECT_EQ(f.GetGridItem(1, 2), -1);  // B's old cell is empty
  EXPECT_EQ(f.GetGridItem(1, 3), -1);
}

TEST(FilterGraph, HitTestsAnswerTheItemUnderThePointUpToItsIconsEdges) {
  CFilter f;
  f.MakeNew();
  f.InsertItemPair(1, FindFilterClass("CFilterLowPass"));  // row 2
  f.SetPositions(85, 27, 160, 15);
  // Points measured from the centre of cell (0, 0); the LowPass bar is 112 x 20 at row 2
  // (y = 30), so it reaches 56 left and right and 10 up and down, but its cell ends at
  // y = 30 + 7.
  const struct {
    int x, y, item;
  } cases[] = {
      {0, 30, 3},   {-56, 30, 3}, {55, 30, 3}, {56, 30, -1}, {-57, 30, -1},
      {0, 23, 3},   {0, 22, 1},  // row 1 starts at 22 (cell of the file)
      {0, 0, 0},    {-8, 0, 0},  {-9, 0, -1}, {7, 7, 0},     {8, 0, -1},
      {-81, 0, -1}, {0, -8, -1}, {500, 0, -1}, {0, 1000, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(f.HitTest(c.x, c.y), c.item) << c.x << "," << c.y;
}

TEST(FilterGraph, TheNearestConnectorWinsAtAnyDistanceAndTheFirstOnTies) {
  CFilter f;
  f.MakeNew();
  f.InsertItemPair(1, FindFilterClass("CFilterLowPass"));  // files 1 (row 1) and 4 (row 3)
  f.SetPositions(100, 20, 160, 15);                        // file 1 at (100, 35), file 4 at (100, 65)
  const struct {
    int x, y, item;
  } cases[] = {
      {100, 35, 1}, {100, 64, 4}, {100, 50, 1},  // equally far: the first
      {100, 51, 4}, {-100000, -100000, 1}, {100000, 100000, 4},
  };
  for (const auto& c : cases) EXPECT_EQ(f.FindNearestConnector(c.x, c.y), c.item) << c.x << "," << c.y;
  CFilter empty;
  EXPECT_EQ(empty.FindNearestConnector(0, 0), -1);
}

namespace {

class RecordingPainter : public IFilterPainter {
 public:
  void Line(int x1, int y1, int x2, int y2) override { lines.push_back({x1, y1, x2, y2}); }
  void Bitmap(int id, int left, int top) override { bitmaps.push_back({id, left, top}); }
  void Text(const std::string& text, int x, int y) override { texts.push_back(text + "@" + std::to_string(x) + "," + std::to_string(y)); }
  std::vector<std::array<int, 4>> lines;
  std::vector<std::array<int, 3>> bitmaps;
  std::vector<std::string> texts;
};

}  // namespace

TEST(FilterGraph, DrawingPutsEachItemsBitmapNameAndLinkLinesInTheirCells) {
  CFilter f;
  f.MakeNew();
  f.SetPositions(85, 27, 160, 15);  // rows at y = 27, 42, 57
  RecordingPainter p;
  f.Draw(&p, 0, 0, 1000, 1000, -1);
  // Start mark, the file's connector, end mark; each link down, across and down.
  EXPECT_EQ(p.bitmaps, (std::vector<std::array<int, 3>>{{kBitmapStart, 77, 19}, {kBitmapConnector, 81, 38},
                                                        {kBitmapEnd, 77, 49}}));
  EXPECT_EQ(p.lines, (std::vector<std::array<int, 4>>{{85, 35, 85, 34}, {85, 34, 85, 34}, {85, 34, 85, 38},
                                                      {85, 46, 85, 49}, {85, 49, 85, 49}, {85, 49, 85, 49}}));
  EXPECT_TRUE(p.texts.empty());

  // A processing step shows its bar with its name; drawing one item alone draws only it.
  const int low = f.InsertItemPair(1, FindFilterClass("CFilterLowPass"));
  f.SelectItem(low, false, nullptr);
  f.SetPositions(85, 27, 160, 15);
  RecordingPainter one;
  f.Draw(&one, 0, 0, 1000000, 1000000, low);
  EXPECT_EQ(one.bitmaps, (std::vector<std::array<int, 3>>{{kBitmapItemSelected, 29, 47}}));
  EXPECT_EQ(one.texts, (std::vector<std::string>{"LowPass@85,61"}));
  EXPECT_EQ(one.lines.size(), 3u);  // its link to its file

  // Items more than a cell away from the visible band are left out.
  RecordingPainter band;
  f.Draw(&band, 0, 80, 1000, 90, -1);  // only rows 4 (y = 87) and 3 (y = 72) are near
  for (const auto& b : band.bitmaps) EXPECT_NE(b[0], kBitmapStart);
}
