#pragma once
// CSurfaceGeometry: the grid of the 3-D surface plot and its projection, apart from any
// window: rows x columns of heights, the 3-D point of each cell, the points turned by the
// view angles, each row's two feet on the ground plane, and the screen positions of all of
// them fitted into a client area. Owned by CSurfacePlotCtrl; pure, so tests use it
// directly.

#include <cstddef>
#include <vector>

struct SurfacePoint {
  double x = 0.0, y = 0.0, z = 0.0;

  // Rotations about x, then y, then z, each only when its angle [radians] is not 0.
  void Rotate(double ax, double ay, double az);
};

struct ScreenPoint {
  int x = 0, y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

// The screen fit of the last projection: X = Xc - (px + offX) * num / den, likewise Y.
struct SurfaceFit {
  int xc = 0, yc = 0, offX = 0, offY = 0, num = 0, den = 0;
};

class CSurfaceGeometry {
 public:
  static constexpr double kPi = 3.1415;  // the factor of the degree conversion
  static constexpr int kBorder = 10;     // free client border around the picture [pixels]

  // Drops the grid; with rows and cols of at least 1 each allocates a new one (values 0).
  // False for a smaller size or when memory runs out; the grid is empty then.
  bool SetSize(int rows, int cols);
  void FreeGrid();
  // Stores a cell's value and attribute and sets its point; false (nothing stored) outside
  // the grid.
  bool SetCell(int row, int col, double value, int attribute);

  // Turns all points by the angles [degrees] and projects them from the eye distance
  // viewDistance x 1000, fitted into a client area of width x height [pixels].
  void Recompute(double tiltDeg, double turnDeg, double viewDistance, int width, int height);

  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  bool HasGrid() const { return rows_ > 0; }
  bool IsProjected() const { return projected_; }
  bool InGrid(int row, int col) const { return row >= 0 && row < rows_ && col >= 0 && col < cols_; }

  double Value(int row, int col) const { return values_[Index(row, col)]; }
  int Attribute(int row, int col) const { return attributes_[Index(row, col)]; }
  const SurfacePoint& Point(int row, int col) const { return points_[Index(row, col)]; }
  const SurfacePoint& Turned(int row, int col) const { return turned_[Index(row, col)]; }
  const SurfacePoint& TurnedFoot(int row, int end) const { return feet_[FootIndex(row, end)]; }
  ScreenPoint Screen(int row, int col) const { return screen_[Index(row, col)]; }
  // end 0: the foot under the row's first cell, 1: under its last.
  ScreenPoint Foot(int row, int end) const { return screenFeet_[FootIndex(row, end)]; }
  // The ground point under a cell (z = 0), turned and projected like a cell.
  ScreenPoint BasePoint(int row, int col) const;
  const SurfaceFit& Fit() const { return fit_; }
  double EyeDistance() const { return eye_; }

 private:
  std::size_t Index(int row, int col) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(col);
  }
  std::size_t FootIndex(int row, int end) const { return static_cast<std::size_t>(row) * 2 + (end ? 1 : 0); }
  void RotatePoints();
  SurfacePoint TurnedGround(int row, int col) const;
  // Perspective of a turned point, rounded towards zero [projection units].
  void Project(const SurfacePoint& p, int& px, int& py) const;
  ScreenPoint FitCell(int px, int py) const;
  ScreenPoint FitFoot(int px, int py) const;

  int rows_ = 0, cols_ = 0;
  std::vector<double> values_;
  std::vector<int> attributes_;
  std::vector<SurfacePoint> points_, turned_, feet_;
  std::vector<ScreenPoint> screen_, screenFeet_;
  double turnRad_ = 0.0, tiltRad_ = 0.0;  // angles of the last projection [radians]
  double eye_ = 4000.0;                   // D [grid units]
  SurfaceFit fit_;
  bool projected_ = false;
};
