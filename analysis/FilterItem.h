#pragma once
// CFilterItem: one node of a user filter's graph (CFilter): the start and end marks, the
// file items that stand for the soundfile between two steps, and the processing items
// (CFilterSingleIO and its thirteen classes). An item carries a fixed-size parameter block
// (only its first GetParamSize() bytes are meaningful and stored), its place in the layout
// grid, its geometry in the view and, during a run, the detection file it works on.
//
// Items are plain objects owned by their filter; the class registry (FilterRegistry.h)
// creates them by class name when a document is read or an item inserted. Qt-free: the
// view draws them through IFilterPainter and picks the property sheet by class name.

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

class IFilterPainter;

// Bitmap resource ids of the graph.
inline constexpr int kBitmapItem = 317;          // 112 x 20, processing item bar
inline constexpr int kBitmapItemSelected = 318;  // 112 x 20
inline constexpr int kBitmapStart = 319;         // 16 x 16
inline constexpr int kBitmapEndSelected = 320;   // 16 x 16
inline constexpr int kBitmapStartSelected = 321; // 16 x 16
inline constexpr int kBitmapEnd = 322;           // 16 x 16
inline constexpr int kBitmapConnector = 323;     // 8 x 8, insertion point
inline constexpr int kBitmapConnectorHot = 324;  // 8 x 8
inline constexpr int kBitmapKeptFile = 330;      // 10 x 10

// Context menus of the items.
inline constexpr int kMenuItemDelete = 320;      // "&Delete"
inline constexpr int kMenuItemProperties = 321;  // "&Properties", separator, "&Delete"

struct FilterSize {
  int width = 0;
  int height = 0;
};
struct FilterPoint {
  int x = 0;
  int y = 0;
};
struct FilterRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const FilterRect&) const = default;
};

// Size of one of the graph's bitmaps; 0 x 0 for any other id.
FilterSize FilterBitmapSize(int bitmapId);

class CFilterItem {
 public:
  static constexpr std::size_t kBlockSize = 256;  // [bytes]

  CFilterItem() = default;
  virtual ~CFilterItem() = default;
  CFilterItem(const CFilterItem&) = delete;
  CFilterItem& operator=(const CFilterItem&) = delete;

  // The registered class name ("CFilterLowPass" ...), as stored in the filter file.
  virtual const char* GetClassName() const = 0;

  // Zeroes the parameter block; processing items take the current tool settings instead.
  virtual void SetDefaults();
  // Copies GetParamSize() bytes of other's block and its index.
  virtual void CopyFrom(const CFilterItem& other);
  // Bytes of the block that are meaningful and stored: 1 here.
  virtual int GetParamSize() const { return 1; }
  // Size of the bitmap GetIconBitmapId(false).
  virtual FilterSize GetIconSize() const;
  virtual int GetIconBitmapId(bool selected) const { return selected ? kBitmapItemSelected : kBitmapItem; }
  // The context menu's resource id; -1 for no menu.
  virtual int GetContextMenuId() const { return kMenuItemDelete; }
  // Draws the icon centred on (x, y) and the name on it (baseline y + 4), then the
  // connector when the item has one.
  virtual void Draw(IFilterPainter* painter, bool selected) const;
  // True when (dx, dy), measured from the icon centre, lies on the icon.
  virtual bool HitTest(int dx, int dy) const;
  virtual bool HasTopConnector() const { return false; }
  virtual bool HasBottomConnector() const { return false; }
  virtual void DrawConnector(IFilterPainter* painter, bool hot) const;
  virtual int GetConnectorBitmapId(bool hot) const { return hot ? kBitmapConnectorHot : kBitmapConnector; }
  virtual FilterRect GetIconRect() const { return iconRect_; }
  virtual FilterRect GetConnectorRect() const { return connectorRect_; }
  virtual FilterSize GetConnectorSize() const { return connectorSize_; }
  // Where a connector is nearest to the mouse: above or below the icon.
  virtual FilterPoint GetConnectorPoint() const;
  // Centre (x, y) in a cell of the given size: icon and connector rectangles.
  virtual void SetPosition(int x, int y, int cellWidth, int cellHeight);
  // The thirteen processing classes answer true.
  virtual bool IsProcessing() const { return false; }
  // Derived from CFilterSingleIO (runs a Process).
  virtual bool IsSingleIO() const { return false; }
  virtual void GetName(std::string& out) const { out.clear(); }
  virtual bool CreatesDetFile() const { return false; }
  virtual bool UpdatesDetFile() const { return false; }
  virtual bool InvalidatesDetFile() const { return false; }
  // Whether the item can run now; a refusal has shown its message.
  virtual bool CanRun() const { return true; }
  // Fills the zeroed processing-record block (at least CProcessRecord::kBlockSize bytes)
  // and answers the record's code; -1 for no record.
  virtual int GetHistoryRecord(void* record) const;
  // Checks a block read from a file: finite values, indices inside their tables. False
  // with a reason for a block no dialog could have made.
  virtual bool CheckParams(std::string* reason) const;

  bool HasConnector() const { return HasTopConnector() || HasBottomConnector(); }
  std::string Name() const {
    std::string s;
    GetName(s);
    return s;
  }

  // The parameter block. (Block is the name to use on the processing classes, whose
  // Params structures hide Params.)
  std::uint8_t* Block() { return params_.data(); }
  const std::uint8_t* Block() const { return params_.data(); }
  std::uint8_t* Params() { return params_.data(); }
  const std::uint8_t* Params() const { return params_.data(); }
  std::int32_t ParamInt(int word) const;
  void SetParamInt(int word, std::int32_t value);
  float ParamFloat(int word) const;
  void SetParamFloat(int word, float value);

  int index = -1;
  int column = 0;
  int row = 0;
  int x = 0;
  int y = 0;
  int halfWidth = 0;
  int halfHeight = 0;
  std::string detFileName;  // the detection file of the running step, else empty

 protected:
  std::array<std::uint8_t, kBlockSize> params_{};
  FilterRect iconRect_;
  FilterRect connectorRect_;
  FilterSize connectorSize_;
};

// The start mark: no parameters, no menu.
class CFilterStart : public CFilterItem {
 public:
  const char* GetClassName() const override { return "CFilterStart"; }
  int GetIconBitmapId(bool selected) const override { return selected ? kBitmapStartSelected : kBitmapStart; }
  int GetContextMenuId() const override { return -1; }
};

// The end mark: no parameters, no menu.
class CFilterEnd : public CFilterItem {
 public:
  const char* GetClassName() const override { return "CFilterEnd"; }
  int GetIconBitmapId(bool selected) const override { return selected ? kBitmapEndSelected : kBitmapEnd; }
  int GetContextMenuId() const override { return -1; }
};
