/*
 * Validates, draws and places a file item, which appears only as a connector. Its connector
 * rectangle is the 8 x 8 hot bitmap centred on the item's point, and its icon rectangle is set to
 * the same rectangle.
 */
#include "analysis/FilterFile.h"

bool CFilterFile::CheckParams(std::string* reason) const {
  const auto flag = [](std::int32_t v) { return v == 0 || v == 1; };
  // Only the keep and terminal words are checked; the reserved word 0 may hold anything.
  if (flag(ParamInt(1)) && flag(ParamInt(2))) return true;
  if (reason) *reason = "a file item's flags are neither 0 nor 1";
  return false;
}

void CFilterFile::Draw(IFilterPainter* painter, bool selected) const { DrawConnector(painter, selected); }

int CFilterFile::GetConnectorBitmapId(bool hot) const {
  if (hot) return kBitmapConnectorHot;
  return Keep() ? kBitmapKeptFile : kBitmapConnector;
}

void CFilterFile::SetPosition(int cx, int cy, int cellWidth, int cellHeight) {
  (void)cellWidth;
  (void)cellHeight;
  x = cx;
  y = cy;
  connectorSize_ = FilterBitmapSize(kBitmapConnectorHot);
  const int cw = connectorSize_.width;
  const int ch = connectorSize_.height;
  // For example, centre (100, 50) with an 8 x 8 bitmap gives {96, 46, 104, 54}.
  connectorRect_ = {x - (cw + 1) / 2, y - ch / 2, x + (cw + 1) / 2, y + ch / 2};
  iconRect_ = connectorRect_;
  halfWidth = cw;
  halfHeight = ch;
}
