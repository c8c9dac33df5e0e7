#pragma once
// CFilter: one named user filter, a small directed graph of items (FilterItem.h). The items
// array holds the nodes; five word arrays hold, per item, its next and branch links (the
// items it leads to), its previous and second-input links (the items that lead to it) and
// its selection flag. Links are item indices in 16 bits, 0xFFFF meaning none, so a filter
// holds at most 65,535 items. A new filter is start -> file -> end.
//
// Besides the graph operations the filter keeps a layout cache (every item's row and
// column in a grid, rebuilt after any change), draws itself through IFilterPainter, answers
// the view's hit tests, and runs itself file to file (FilterRun.cpp) against an
// IFilterRunHost. Graphs read from a file are checked (Check) before they are used: no
// cycles, links inside the items and consistent both ways, so every walk here ends.
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/FilterItem.h"
#include "storage/WaveFile.h"

class CArchiveReader;
class CArchiveWriter;
class IFilterPainter;
class IFilterRunHost;
struct FilterClass;

class CFilter {
 public:
  static constexpr std::uint16_t kNone = 0xFFFF;
  static constexpr int kMaxItems = 65535;
  static constexpr std::uint16_t kSchema = 1;
  // The view's grid.
  static constexpr int kCellWidth = 160;
  static constexpr int kCellHeight = 15;

  CFilter();
  ~CFilter();
  CFilter(const CFilter&) = delete;
  CFilter& operator=(const CFilter&) = delete;

  // A new filter: 0 start, 1 file, 2 end.
  void MakeNew();

  // The stored body (start, end, name, info, items, the five word arrays).
  void Serialize(CArchiveWriter& out) const;
  // Clears the filter and reads a body; false (with the archive failed) for a damaged one.
  bool Serialize(CArchiveReader& in);
  // True when the graph is one this program can use: array sizes, links inside the items
  // and matching both ways, start and end of their classes, every processing item followed
  // by its file item directly behind it, no cycle, item blocks as a dialog makes them.
  bool Check(std::string* reason) const;

  void Clear();
  // Deep copy of the items, links, selection, info, start and end; not the name.
  void CopyFrom(const CFilter& other);

  int GetItemCount() const { return static_cast<int>(items_.size()); }
  CFilterItem* GetItem(int index) { return items_[static_cast<std::size_t>(index)].get(); }
  const CFilterItem* GetItem(int index) const { return items_[static_cast<std::size_t>(index)].get(); }
  // -1 for none (also for an index outside the items).
  int GetNext(int index) const { return Link(next_, index); }
  int GetBranch(int index) const { return Link(branch_, index); }
  int GetPrevious(int index) const { return Link(previous_, index); }
  int GetSecondInput(int index) const { return Link(secondInput_, index); }
  bool IsSelected(int index) const;
  int GetStart() const { return start_; }
  int GetEnd() const { return end_; }

  // Appends a copy of model with the given links (-1 none); answers its index, or -1 when
  // the filter is full.
  int AddItem(const CFilterItem& model, int next, int branch, int previous, int secondInput);
  int InsertAfter(int index, const CFilterItem& model, bool viaNext);
  int InsertBefore(int index, const CFilterItem& model, bool viaPrevious);
  // Removes any item but the start and end, relinking around it and renumbering.
  void RemoveItem(int index);

  // Asks every item along the next links from the start; false at the first refusal.
  bool CanRun() const;
  // A new processing item of type with its file item below the connector of item index;
  // answers the new item's index, 0 when the item has no connector or the type is no
  // processing class, -1 when it cannot be created or both would not fit.
  int InsertItemPair(int index, const FilterClass* type);
  // Same, taking the parameter block of model.
  int InsertItemPairLike(int index, const CFilterItem& model);
  // Removes a processing item and its file item; answers -1.
  int RemoveItemPair(int index);
  // Inserts copies of the processing items of clip, in clip's order, below the connector
  // of item index. Answers the number inserted.
  int InsertFilterCopy(int index, const CFilter& clip);

  // Layout: rows by the longest path from the start, columns by PlaceItem.
  void ComputeRows();
  void ComputeLayout();
  void PlaceItem(int item, int column);
  void SetPositions(int x0, int y0, int cellWidth, int cellHeight);
  int GetRowCount();        // brings the layout up to date
  int GetHighestColumn();   // brings the layout up to date; -1 without items
  // The item in grid cell (column, row), or -1.
  int GetGridItem(int column, int row) const;
  void InvalidateLayout() { layoutValid_ = false; }

  // Drawing within the visible rectangle; only >= 0 draws that one item alone.
  int Draw(IFilterPainter* painter, int left, int top, int right, int bottom, int only);
  void DrawLinks(IFilterPainter* painter, int index, bool single, const FilterRect& visible);
  void DrawConnectorOf(IFilterPainter* painter, int index, bool hot) const;
  // The item at (x, y), measured from the centre of cell (0, 0), or -1.
  int HitTest(int x, int y) const;
  // Deselects every item unless add, selects index (when valid); the icon rectangles to
  // repaint go to changed.
  void SelectItem(int index, bool add, std::vector<FilterRect>* changed);
  // The item whose connector point is nearest to (x, y) in view coordinates; -1 when none
  // has a connector.
  int FindNearestConnector(int x, int y) const;

  // The run (FilterRun.cpp). The last step writes destinationPath, and the run's detection
  // flags go to detFilePath, which the first DeClick step writes afresh (an empty file the
  // caller made there is no carried detection file). Answers kFilterStepDone,
  // kFilterStepStopped or kFilterStepFailed (also without a start item).
  int Run(const std::string& sourcePath, const std::string& destinationPath, const std::string& detFilePath,
          IFilterRunHost* host);
  // The same with the detection file beside the destination under its own name
  // (MakeDetFilePath), as the test run and the tools outside the dialog use it.
  int Run(const std::string& sourcePath, const std::string& destinationPath, IFilterRunHost* host);
  int RunItem(IFilterRunHost* host, int index);
  // Opens the next step's output: 0 opened, -1 not.
  int OpenNextOutput(bool temporary, bool terminal);
  // Registers the run's result in the source's soundtree: code 17 and a history record per
  // step run. False when the registration was refused.
  bool RegisterRun(const std::string& sourcePath, const std::string& resultPath, bool wholeFile);

  const std::vector<std::uint16_t>& GetRunOrder() const { return runOrder_; }
  double GetTimeRatio() const { return timeRatio_; }
  bool IsCarryingDetFile() const { return carryingDetFile_; }
  const std::string& GetDetFileName() const { return detFileName_; }
  // The clock of the time ratio [s]; tests install their own.
  void SetRunClock(std::function<double()> clock) { clock_ = std::move(clock); }

  std::string name;
  std::string info;

 private:
  static int Link(const std::vector<std::uint16_t>& links, int index);
  // Items in an order where every item follows all items that lead to it.
  std::vector<int> TopologicalOrder() const;
  bool InsertPairBelow(int index, std::unique_ptr<CFilterItem> item, int* inserted);
  int RunStep(IFilterRunHost* host, int index);
  // How many times a run would run processing steps (once per path to each), capped.
  std::int64_t StepRuns() const;
  void MergeCarriedDetFile(CFilterItem* item);
  void HandOverOutput(bool runGoesOn);

  std::vector<std::unique_ptr<CFilterItem>> items_;
  std::vector<std::uint16_t> next_, branch_, previous_, secondInput_, selected_;
  int start_ = -1;
  int end_ = -1;

  // Layout cache.
  int rowCount_ = 0;
  int highestColumn_ = -1;
  bool layoutValid_ = false;
  int gridWidth_ = 0;
  std::vector<std::uint16_t> grid_;  // gridWidth_ x rowCount_, row-major
  int x0_ = 0, y0_ = 0, cellWidth_ = kCellWidth, cellHeight_ = kCellHeight;

  // Run state.
  std::string sourcePath_, destinationPath_;
  CWaveFile source_, destination_;
  bool sourceIsTemporary_ = false;
  bool destinationIsTemporary_ = false;
  std::string currentOutputName_, previousOutputName_;
  bool carryingDetFile_ = false;
  std::string detFileName_;
  bool sourceRegistered_ = false;
  std::vector<std::uint16_t> runOrder_;
  double timeRatio_ = 0.0;
  std::function<double()> clock_;
};
