#pragma once
// How a per-column view cache (the wave window's envelope, the binary window's bit columns)
// follows a view that moved: the columns still in view are moved into place and only the
// uncovered ones are read again. A move of a whole number of columns, less than the width,
// at the same resolution and width keeps what it can; anything else reads every column.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

struct ColumnCacheMove {
  int shift = 0;      // [columns] > 0: the view moved towards the end, the kept columns go left
  int readFirst = 0;  // the columns to read anew
  int readCount = 0;
};

// sameGrid: the cache was filled for the same resolution and column count.
inline ColumnCacheMove PlanColumnCacheMove(bool sameGrid, std::int64_t cachedStart, std::int64_t start,
                                           int resolution, int columns) {
  ColumnCacheMove move;
  move.readCount = columns;
  const std::int64_t delta = start - cachedStart;
  if (!sameGrid || cachedStart < 0 || resolution < 1 || delta % resolution != 0) return move;
  const std::int64_t shift = delta / resolution;
  if (std::abs(shift) >= columns) return move;
  move.shift = static_cast<int>(shift);
  move.readFirst = move.shift > 0 ? columns - move.shift : 0;
  move.readCount = std::abs(move.shift);
  return move;
}

// Moves the kept columns of cache (stride values per column) as move says; the columns to
// read take fill.
template <class T>
void MoveCachedColumns(std::vector<T>& cache, int stride, int columns, const ColumnCacheMove& move, T fill) {
  const std::size_t width = static_cast<std::size_t>(stride);
  const auto at = [&](int column) { return cache.begin() + static_cast<std::ptrdiff_t>(column * width); };
  if (move.shift > 0) {
    std::move(at(move.shift), at(columns), at(0));
  } else if (move.shift < 0) {
    std::move_backward(at(0), at(columns + move.shift), at(columns));
  }
  std::fill(at(move.readFirst), at(move.readFirst + move.readCount), fill);
}
