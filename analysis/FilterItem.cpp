/*
 * Provides the base behaviour of every graph item: bitmap sizes, layout geometry, drawing, hit
 * testing and the parameter block. SetPosition fills iconRect_, connectorRect_ and connectorSize_,
 * which Draw, DrawConnector and GetConnectorPoint read, so it must run before those. ParamInt and
 * SetParamInt store each 4-byte word little-endian whatever the host's byte order, and the float
 * accessors reuse them on the float's bit pattern. A block read from a file therefore decodes the
 * same on any host.
 */
#include "analysis/FilterItem.h"

#include <cmath>

#include "analysis/FilterPainter.h"

FilterSize FilterBitmapSize(int bitmapId) {
  switch (bitmapId) {
    case kBitmapItem:
    case kBitmapItemSelected:
      return {112, 20};
    case kBitmapStart:
    case kBitmapEndSelected:
    case kBitmapStartSelected:
    case kBitmapEnd:
      return {16, 16};
    case kBitmapConnector:
    case kBitmapConnectorHot:
      return {8, 8};
    case kBitmapKeptFile:
      return {10, 10};
    // An unknown id gives 0 x 0, which makes HitTest false at every point.
    default:
      return {};
  }
}

void CFilterItem::SetDefaults() { params_.fill(0); }

void CFilterItem::CopyFrom(const CFilterItem& other) {
  const auto n = static_cast<std::size_t>(GetParamSize());
  // Only this item's GetParamSize() bytes are copied, so the rest of this block keeps its old
  // contents.
  std::memcpy(params_.data(), other.params_.data(), n);
  index = other.index;
}

FilterSize CFilterItem::GetIconSize() const { return FilterBitmapSize(GetIconBitmapId(false)); }

void CFilterItem::Draw(IFilterPainter* painter, bool selected) const {
  const FilterSize size = GetIconSize();
  painter->Bitmap(GetIconBitmapId(selected), x - size.width / 2, y - size.height / 2);
  const std::string name = Name();
  // Items with an empty name, such as the start and end marks, draw no text.
  if (!name.empty()) painter->Text(name, x, y + 4);
  if (HasConnector()) DrawConnector(painter, false);
}

bool CFilterItem::HitTest(int dx, int dy) const {
  const FilterSize size = GetIconSize();
  // Shifts to icon-local coordinates. For a 112 x 20 icon, dx = -56 gives px = 0 and hits, while
  // dx = 56 gives px = 112 and misses: the left and top edges are inside, the right and bottom
  // edges are not.
  const int px = dx + size.width / 2;
  const int py = dy + size.height / 2;
  return px >= 0 && px < size.width && py >= 0 && py < size.height;
}

void CFilterItem::DrawConnector(IFilterPainter* painter, bool hot) const {
  painter->Bitmap(GetConnectorBitmapId(hot), connectorRect_.left, connectorRect_.top);
}

FilterPoint CFilterItem::GetConnectorPoint() const {
  // The point lies half a connector width beyond the icon, for example y = 36 for icon top 40 and
  // width 8. An item with no top connector takes the bottom side.
  if (HasTopConnector()) return {x, iconRect_.top - connectorSize_.width / 2};
  return {x, iconRect_.bottom + connectorSize_.width / 2};
}

void CFilterItem::SetPosition(int cx, int cy, int cellWidth, int cellHeight) {
  (void)cellWidth;
  x = cx;
  y = cy;
  const FilterSize icon = GetIconSize();
  // Odd sizes round up, so a 15-pixel width gives halfWidth 8.
  halfWidth = (icon.width + 1) / 2;
  halfHeight = (icon.height + 1) / 2;
  iconRect_ = {x - halfWidth, y - halfHeight, x + halfWidth, y + halfHeight};
  connectorSize_ = FilterBitmapSize(kBitmapConnectorHot);
  const int cw = connectorSize_.width;
  const int ch = connectorSize_.height;
  if (HasTopConnector()) {
    // The connector is centred on the cell's top edge. For example, y = 100, cellHeight = 60 and
    // ch = 8 give top 66 and bottom 74.
    connectorRect_ = {x - (cw + 1) / 2, y - cellHeight / 2 - ch / 2, x + (cw + 1) / 2, y - cellHeight / 2 + ch / 2};
  } else if (HasBottomConnector()) {
    connectorRect_ = {x - (cw + 1) / 2, y + cellHeight / 2 - ch / 2, x + (cw + 1) / 2, y + cellHeight / 2 + ch / 2};
  } else {
    connectorRect_ = {};
  }
}

// Items that write no history answer -1.
int CFilterItem::GetHistoryRecord(void*) const { return -1; }

bool CFilterItem::CheckParams(std::string*) const { return true; }

std::int32_t CFilterItem::ParamInt(int word) const {
  // Bytes 01 02 00 00 read as 513, and FF FF FF FF reads as -1.
  const std::uint8_t* p = params_.data() + word * 4;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                   static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

void CFilterItem::SetParamInt(int word, std::int32_t value) {
  std::uint8_t* p = params_.data() + word * 4;
  const auto v = static_cast<std::uint32_t>(value);
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

float CFilterItem::ParamFloat(int word) const {
  // memcpy moves the raw bits without aliasing through a pointer cast, so -1.0 and other values
  // round-trip exactly.
  const auto bits = static_cast<std::uint32_t>(ParamInt(word));
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

void CFilterItem::SetParamFloat(int word, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  SetParamInt(word, static_cast<std::int32_t>(bits));
}
