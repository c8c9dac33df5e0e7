/*
 * Holds the surface grid and turns it into screen points. SetSize allocates parallel per-cell
 * arrays plus two feet per row. SetCell places each cell's point on a 1000-unit square around the
 * origin, with its value as height. Recompute rotates every point, projects cells and feet in
 * perspective, and derives one SurfaceFit from their joint extent that maps them into the client
 * area. Recompute runs only on a grid and sets projected_; FreeGrid, and with it SetSize, clears
 * it.
 */
#include "ui/SurfaceGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "ui/ControlMath.h"

void SurfacePoint::Rotate(double ax, double ay, double az) {
  if (ax != 0.0) {
    const double c = std::cos(ax), s = std::sin(ax);
    // Rotation about x mixes y and z: at 90 degrees a point (0, 1, 0) goes to (0, 0, 1).
    const double ny = c * y - s * z, nz = s * y + c * z;
    y = ny;
    z = nz;
  }
  if (ay != 0.0) {
    const double c = std::cos(ay), s = std::sin(ay);
    const double nx = c * x + s * z, nz = c * z - s * x;
    x = nx;
    z = nz;
  }
  if (az != 0.0) {
    const double c = std::cos(az), s = std::sin(az);
    const double nx = c * x - s * y, ny = s * x + c * y;
    x = nx;
    y = ny;
  }
}

void CSurfaceGeometry::FreeGrid() {
  rows_ = cols_ = 0;
  values_ = {};
  attributes_ = {};
  points_ = {};
  turned_ = {};
  feet_ = {};
  screen_ = {};
  screenFeet_ = {};
  projected_ = false;
}

bool CSurfaceGeometry::SetSize(int rows, int cols) {
  // The old grid goes first, so a refused or failed size leaves an empty grid rather than the
  // previous one.
  FreeGrid();
  if (rows < 1 || cols < 1) return false;
  // The product is taken in size_t, so rows x cols is not computed in int.
  const std::size_t cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
  try {
    values_.assign(cells, 0.0);
    attributes_.assign(cells, 0);
    points_.assign(cells, SurfacePoint{});
    turned_.assign(cells, SurfacePoint{});
    feet_.assign(static_cast<std::size_t>(rows) * 2, SurfacePoint{});
    screen_.assign(cells, ScreenPoint{});
    screenFeet_.assign(static_cast<std::size_t>(rows) * 2, ScreenPoint{});
  } catch (const std::bad_alloc&) {
    // Frees whatever arrays were already made. rows_ and cols_ are set only after every allocation
    // succeeds, so HasGrid stays false here.
    FreeGrid();
    return false;
  }
  rows_ = rows;
  cols_ = cols;
  return true;
}

bool CSurfaceGeometry::SetCell(int row, int col, double value, int attribute) {
  if (!InGrid(row, col)) return false;
  const std::size_t i = Index(row, col);
  values_[i] = value;
  attributes_[i] = attribute;
  // Columns and rows map from -500 upwards in steps of 1000 / count: with 4 columns x is -500,
  // -250, 0, 250.
  points_[i] = {col * 1000.0 / cols_ - 500.0, row * 1000.0 / rows_ - 500.0, value};
  return true;
}

SurfacePoint CSurfaceGeometry::TurnedGround(int row, int col) const {
  SurfacePoint p = points_[Index(row, col)];
  p.z = 0.0;
  // The same turn then tilt as RotatePoints, applied to the cell's point flattened onto z = 0.
  p.Rotate(0.0, 0.0, turnRad_);
  p.Rotate(tiltRad_, 0.0, 0.0);
  return p;
}

void CSurfaceGeometry::RotatePoints() {
  for (std::size_t i = 0; i < points_.size(); ++i) {
    SurfacePoint p = points_[i];
    // The turn about z comes before the tilt about x. Rotate is called twice because a single call
    // applies x before z.
    p.Rotate(0.0, 0.0, turnRad_);
    p.Rotate(tiltRad_, 0.0, 0.0);
    turned_[i] = p;
  }
  for (int r = 0; r < rows_; ++r) {
    // Each row's feet lie on the ground under its first and last column.
    feet_[FootIndex(r, 0)] = TurnedGround(r, 0);
    feet_[FootIndex(r, 1)] = TurnedGround(r, cols_ - 1);
  }
}

// Projections are held within +-2^28, so the extents and offsets of the fit stay inside int
// whatever heights the owner gives.
void CSurfaceGeometry::Project(const SurfacePoint& p, int& px, int& py) const {
  constexpr int kLimit = 1 << 28;
  // f shrinks points lying farther along y: with eye 4000 and y 1000, f = 0.8, and x 500 projects
  // to 400.
  const double f = eye_ / (eye_ + p.y);
  px = std::clamp(TruncToInt(f * p.x), -kLimit, kLimit);
  py = std::clamp(TruncToInt(f * p.z), -kLimit, kLimit);
}

ScreenPoint CSurfaceGeometry::FitCell(int px, int py) const {
  // Cells are fitted in double, with a single truncation at the end.
  const double scale = static_cast<double>(fit_.num) / fit_.den;
  return {TruncToInt(fit_.xc - (static_cast<double>(px) + fit_.offX) * scale),
          TruncToInt(fit_.yc - (static_cast<double>(py) + fit_.offY) * scale)};
}

ScreenPoint CSurfaceGeometry::FitFoot(int px, int py) const {
  // Feet are fitted in 64-bit integers, truncated by the division, then clamped into int.
  const long long x = fit_.xc - (static_cast<long long>(px) + fit_.offX) * fit_.num / fit_.den;
  const long long y = fit_.yc - (static_cast<long long>(py) + fit_.offY) * fit_.num / fit_.den;
  const auto clamp = [](long long v) {
    return static_cast<int>(
        std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  };
  return {clamp(x), clamp(y)};
}

void CSurfaceGeometry::Recompute(double tiltDeg, double turnDeg, double viewDistance, int width, int height) {
  if (!HasGrid()) return;
  // The turn is negated, so a positive turnDeg turns the opposite way to a positive z angle in
  // Rotate.
  turnRad_ = -turnDeg * kPi / 180.0;
  tiltRad_ = tiltDeg * kPi / 180.0;
  RotatePoints();

  eye_ = viewDistance * 1000.0;
  const std::size_t cells = turned_.size(), feet = feet_.size();
  // Cells and feet share one array, so the extents below cover both.
  std::vector<int> px(cells + feet), py(cells + feet);
  for (std::size_t i = 0; i < cells; ++i) Project(turned_[i], px[i], py[i]);
  for (std::size_t i = 0; i < feet; ++i) Project(feet_[i], px[cells + i], py[cells + i]);
  const auto [minX, maxX] = std::minmax_element(px.begin(), px.end());
  const auto [minY, maxY] = std::minmax_element(py.begin(), py.end());

  // The shrunk client rectangle; one pixel at least, so the comparison below stays finite.
  const int rw = std::max(1, width - 2 * kBorder);
  const int rh = std::max(1, height - 2 * kBorder);
  const int dx = *maxX - *minX, dy = *maxY - *minY;
  // The axis needing the smaller scale decides. With rw 380, rh 280, dx 1000 and dy 500, 500/280
  // is below 1000/380, so den is 1000 and num is 380.
  if (static_cast<double>(dy) / rh >= static_cast<double>(dx) / rw) {
    fit_.den = dy;
    fit_.num = rh;
  } else {
    fit_.den = dx;
    fit_.num = rw;
  }
  // A picture without extent (a single point) is put in the middle.
  if (fit_.den == 0) {
    // num 0 puts every point at xc, yc.
    fit_.den = 1;
    fit_.num = 0;
  }
  // In that example xc = 380 - 0 + 10 = 390 and yc = 280 + 50 + 10 = 340. With offY = 250 - minY,
  // y spans 245 down to 55 around the client middle 150. x runs from 390 at minX to 10 at maxX, so
  // a larger px lands further left.
  fit_.xc = rw - (rw - fit_.num) / 2 + kBorder;
  fit_.yc = rh - (rh - fit_.num) / 2 + kBorder;
  fit_.offX = (fit_.den - dx) / 2 - *minX;
  fit_.offY = (fit_.den - dy) / 2 - *minY;

  // screen_ and screenFeet_ were sized by SetSize to match the cells and feet.
  for (std::size_t i = 0; i < cells; ++i) screen_[i] = FitCell(px[i], py[i]);
  for (std::size_t i = 0; i < feet; ++i) screenFeet_[i] = FitFoot(px[cells + i], py[cells + i]);
  projected_ = true;
}

ScreenPoint CSurfaceGeometry::BasePoint(int row, int col) const {
  int px = 0, py = 0;
  // Uses the fit of the last Recompute, so the point matches Screen only after one.
  Project(TurnedGround(row, col), px, py);
  return FitCell(px, py);
}
