// The layout of a filter's graph in its grid, its drawing and the view's hit tests.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "analysis/Filter.h"
#include "analysis/FilterFile.h"
#include "analysis/FilterPainter.h"

void CFilter::ComputeRows() {
  for (auto& item : items_) item->row = -1;
  rowCount_ = 0;
  if (start_ < 0 || start_ >= GetItemCount()) return;
  // The longest path from the start to each item, in one pass over a topological order
  // (items on a cycle, which Check refuses in files, are left out and keep row -1).
  items_[static_cast<std::size_t>(start_)]->row = 0;
  for (int x : TopologicalOrder()) {
    const int row = items_[static_cast<std::size_t>(x)]->row;
    if (row < 0) continue;
    rowCount_ = std::max(rowCount_, row + 1);
    for (int t : {GetNext(x), GetBranch(x)}) {
      if (t < 0) continue;
      CFilterItem* target = items_[static_cast<std::size_t>(t)].get();
      target->row = std::max(target->row, row + 1);
    }
  }
}

int CFilter::GetGridItem(int column, int row) const {
  if (!layoutValid_ || column < 0 || column >= gridWidth_ || row < 0 || row >= rowCount_) return -1;
  const std::uint16_t v = grid_[static_cast<std::size_t>(row) * static_cast<std::size_t>(gridWidth_) +
                               static_cast<std::size_t>(column)];
  return v == kNone ? -1 : v;
}

void CFilter::ComputeLayout() {
  if (layoutValid_) return;
  ComputeRows();
  for (auto& item : items_) item->column = -1;
  gridWidth_ = 1;
  for (int i = 0; i < GetItemCount(); ++i) {
    if (GetNext(i) >= 0 && GetBranch(i) >= 0) ++gridWidth_;
  }
  grid_.assign(static_cast<std::size_t>(gridWidth_) * static_cast<std::size_t>(rowCount_), kNone);
  if (start_ >= 0 && start_ < GetItemCount()) PlaceItem(start_, 0);
  highestColumn_ = -1;
  for (const auto& item : items_) highestColumn_ = std::max(highestColumn_, item->column);
  layoutValid_ = true;
}

void CFilter::PlaceItem(int first, int firstColumn) {
  // The walk keeps its own stack: a child's column is read from its parent when the child
  // is taken, after the next link's whole chain was placed (which may have moved the
  // parent), as a recursive walk would.
  struct Pending {
    int item;
    int parent;  // -1: column is given
    int column;  // given column, or the offset from the parent's column
  };
  std::vector<Pending> stack{{first, -1, firstColumn}};
  const auto cell = [this](int row, int column) -> std::uint16_t& {
    return grid_[static_cast<std::size_t>(row) * static_cast<std::size_t>(gridWidth_) + static_cast<std::size_t>(column)];
  };
  while (!stack.empty()) {
    const Pending p = stack.back();
    stack.pop_back();
    if (p.item < 0 || p.item >= GetItemCount()) continue;
    CFilterItem* item = items_[static_cast<std::size_t>(p.item)].get();
    if (item->column >= 0 || item->row < 0 || item->row >= rowCount_) continue;
    const int c = p.parent < 0 ? p.column : items_[static_cast<std::size_t>(p.parent)]->column + p.column;
    if (c < 0 || c >= gridWidth_) continue;
    const int r = item->row;
    int occupied = -1;
    for (int k = gridWidth_ - 1; k >= c; --k) {
      if (cell(r, k) != kNone) {
        occupied = k;
        break;
      }
    }
    int column = c;
    if (occupied >= 0) {
      column = occupied + 1;
      // Move the chain of ancestors standing in column c (and whatever stands right of it
      // in their rows) along, so the item stays under them.
      int j = r;
      for (int a = GetPrevious(p.item), guard = 0; a >= 0 && guard < GetItemCount(); a = GetPrevious(a), ++guard) {
        if (items_[static_cast<std::size_t>(a)]->column != c) break;
        j = items_[static_cast<std::size_t>(a)]->row;
      }
      const int s = occupied - c + 1;
      for (int row = j; row < r; ++row) {
        for (int k = gridWidth_ - 1; k >= c; --k) {
          const std::uint16_t v = cell(row, k);
          cell(row, k) = kNone;
          if (v == kNone) continue;
          if (k + s < gridWidth_) {
            cell(row, k + s) = v;
            items_[v]->column = k + s;
          } else {
            items_[v]->column = -1;  // pushed past the last column
          }
        }
      }
    }
    if (column >= gridWidth_) continue;
    item->column = column;
    cell(r, column) = static_cast<std::uint16_t>(p.item);
    const int branch = GetBranch(p.item);
    const int next = GetNext(p.item);
    if (branch >= 0) stack.push_back({branch, p.item, 1});
    if (next >= 0) stack.push_back({next, p.item, 0});
  }
}

int CFilter::GetRowCount() {
  ComputeLayout();
  return rowCount_;
}

int CFilter::GetHighestColumn() {
  ComputeLayout();
  return highestColumn_;
}

void CFilter::SetPositions(int x0, int y0, int cellWidth, int cellHeight) {
  ComputeLayout();
  x0_ = x0;
  y0_ = y0;
  cellWidth_ = cellWidth;
  cellHeight_ = cellHeight;
  for (auto& item : items_) {
    item->SetPosition(x0 + item->column * cellWidth, y0 + item->row * cellHeight, cellWidth, cellHeight);
  }
  for (int i = 0; i < GetItemCount(); ++i) {
    auto* file = dynamic_cast<CFilterFile*>(items_[static_cast<std::size_t>(i)].get());
    if (!file) continue;
    if ((GetNext(i) >= 0 && GetNext(i) == end_) || (GetPrevious(i) >= 0 && GetPrevious(i) == start_)) {
      file->SetTerminal(true);
    } else {
      file->SetTerminal(false);
      file->SetKeep(false);
    }
  }
}

int CFilter::Draw(IFilterPainter* painter, int left, int top, int right, int bottom, int only) {
  const FilterRect visible{left, top, right, bottom};
  if (only >= 0) {
    DrawLinks(painter, only, true, visible);
  } else {
    DrawLinks(painter, start_, false, visible);
  }
  return 0;
}

void CFilter::DrawLinks(IFilterPainter* painter, int index, bool single, const FilterRect& visible) {
  if (index < 0 || index >= GetItemCount()) return;
  // Each item once, whatever number of paths lead to it.
  std::vector<char> drawn(items_.size(), 0);
  std::vector<int> stack{index};
  while (!stack.empty()) {
    const int i = stack.back();
    stack.pop_back();
    if (i < 0 || i >= GetItemCount() || drawn[static_cast<std::size_t>(i)]) continue;
    drawn[static_cast<std::size_t>(i)] = 1;
    const CFilterItem* item = items_[static_cast<std::size_t>(i)].get();
    if (item->y - cellHeight_ < visible.bottom && item->y + cellHeight_ > visible.top) {
      const int gapY = item->y + cellHeight_ / 2;
      for (int kind = 0; kind < 2; ++kind) {
        const int t = kind == 0 ? GetNext(i) : GetBranch(i);
        if (t < 0) continue;
        const CFilterItem* target = items_[static_cast<std::size_t>(t)].get();
        const int b = kind == 1 ? 8 : 0;
        const int tb = GetPrevious(t) != i ? 8 : 0;
        painter->Line(item->x + b, item->GetIconRect().bottom, item->x + b, gapY);
        painter->Line(item->x + b, gapY, target->x + tb, gapY);
        painter->Line(target->x + tb, gapY, target->x + tb, target->GetIconRect().top);
      }
      item->Draw(painter, IsSelected(i));
    }
    if (single) break;
    // The next chain first, then the branch, as the links are drawn on screen.
    if (GetBranch(i) >= 0) stack.push_back(GetBranch(i));
    if (GetNext(i) >= 0) stack.push_back(GetNext(i));
  }
}

void CFilter::DrawConnectorOf(IFilterPainter* painter, int index, bool hot) const {
  if (index < 0 || index >= GetItemCount()) return;
  items_[static_cast<std::size_t>(index)]->DrawConnector(painter, hot);
}

int CFilter::HitTest(int x, int y) const {
  const int halfW = cellWidth_ / 2;
  const int halfH = cellHeight_ / 2;
  if (x + halfW < 0 || y + halfH < 0) return -1;
  const int column = (x + halfW) / cellWidth_;
  const int row = (y + halfH) / cellHeight_;
  const int item = GetGridItem(column, row);
  if (item < 0 || item >= GetItemCount()) return -1;
  return items_[static_cast<std::size_t>(item)]->HitTest(x - column * cellWidth_, y - row * cellHeight_) ? item : -1;
}

int CFilter::FindNearestConnector(int x, int y) const {
  double best = 2147483647.0;
  int found = -1;
  for (int i = 0; i < GetItemCount(); ++i) {
    const CFilterItem* item = items_[static_cast<std::size_t>(i)].get();
    if (!item->HasConnector()) continue;
    const FilterPoint p = item->GetConnectorPoint();
    const double dx = static_cast<double>(p.x) - x;
    const double dy = static_cast<double>(p.y) - y;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d < best) {
      best = d;
      found = i;
    }
  }
  return found;
}
