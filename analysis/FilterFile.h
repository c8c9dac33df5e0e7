#pragma once
// CFilterFile: the soundfile between two steps of a filter, drawn as its own insertion
// point. Block (12 bytes): int reserved (0); int keep (0/1); int terminal (0/1). The layout
// sets terminal on a file that follows the start or leads to the end and clears keep and
// terminal on every other (intermediate) file, whose soundfile is temporary during a run.

#include "analysis/FilterItem.h"

class CFilterFile : public CFilterItem {
 public:
  const char* GetClassName() const override { return "CFilterFile"; }
  int GetParamSize() const override { return 12; }
  int GetContextMenuId() const override { return -1; }
  void Draw(IFilterPainter* painter, bool selected) const override;
  bool HasBottomConnector() const override { return true; }
  int GetConnectorBitmapId(bool hot) const override;
  FilterPoint GetConnectorPoint() const override { return {x, y}; }
  void SetPosition(int x, int y, int cellWidth, int cellHeight) override;
  bool CheckParams(std::string* reason) const override;

  bool Keep() const { return ParamInt(1) != 0; }
  void SetKeep(bool on) { SetParamInt(1, on ? 1 : 0); }
  bool Terminal() const { return ParamInt(2) != 0; }
  void SetTerminal(bool on) { SetParamInt(2, on ? 1 : 0); }
};
