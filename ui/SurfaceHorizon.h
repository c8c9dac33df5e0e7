#pragma once
// The floating horizon of the surface plot: per pixel column of the client area, the
// highest height drawn so far (top) and the open bands below it (gaps) through which later
// rows still show. Heights are measured upwards from the client's bottom edge: h = H - y
// for client height H, so every pixel of the client has a height of at least 1 whatever the
// window's size. Owned by CSurfacePlotCtrl; rebuilt when the client area changes size.
// Pure.

#include <vector>

struct HorizonColumn {
  struct Gap {
    int lo = 0, hi = 0;  // open interval of visible heights
  };
  int top = -1;           // -1: nothing drawn in this column yet
  std::vector<Gap> gaps;  // ascending

  // Visible when above top, or strictly inside a gap.
  bool IsVisible(int h) const;
  // A drawn pixel of height h. Opening: the band from the next visible band below it (or
  // from 0) up to h becomes visible again. Not opening: everything at and below h is
  // hidden.
  void Update(int h, bool opening);
  void Clear();
};

class CSurfaceHorizon {
 public:
  // One column per pixel column of a client width x height, all clear.
  void Create(int width, int height);
  void Release();
  void Clear();
  bool Exists() const { return !columns_.empty(); }
  int Width() const { return static_cast<int>(columns_.size()); }
  int Height() const { return height_; }
  int HeightOf(int y) const { return height_ - y; }

  // Pixels outside the table count as hidden and leave it unchanged.
  bool IsVisible(int x, int y) const;
  void Update(int x, int y, bool opening);
  const HorizonColumn& Column(int x) const { return columns_[static_cast<std::size_t>(x)]; }

 private:
  std::vector<HorizonColumn> columns_;
  int height_ = 0;  // H [pixels]
};
