#include "toolbox/ZeroPhaseLowPass.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

std::int16_t ToSample(double v) {
  if (v >= -32768.0 && v <= 32767.0) return static_cast<std::int16_t>(v);
  return v > 32767.0 ? std::int16_t{32767} : std::int16_t{-32768};
}

}  // namespace

void CZeroPhaseLowPass::Design(double cutoff, int order) {
  const double w = kPi * static_cast<float>(cutoff);
  forward_.DesignButterworth(CIirSections<double>::Kind::LowPass, order, w);
  backward_.DesignButterworth(CIirSections<double>::Kind::LowPass, order, w);
  Reset();
}

void CZeroPhaseLowPass::Reset() {
  forward_.Reset();
  backward_.Reset();
  withheld_ = 0;
}

int CZeroPhaseLowPass::Filter(const std::int16_t* in, int inStride, int count, std::int16_t* out,
                              int outStride, bool final) {
  count = std::max(0, count);
  const int available = withheld_ + count;
  if (forwardOut_.size() < static_cast<std::size_t>(available)) {
    forwardOut_.resize(static_cast<std::size_t>(available));
    backwardOut_.resize(static_cast<std::size_t>(available));
  }
  double* y = forwardOut_.data();
  for (int i = 0; i < count; ++i) {
    y[withheld_ + i] = forward_.Step(in[static_cast<std::ptrdiff_t>(i) * inStride]);
  }
  // Backward from rest at the end of what there is; the last `keep` results are the ones
  // disturbed by that start and are withheld for the next call.
  const int keep = final ? 0 : std::min(kOverlap, available);
  const int emit = available - keep;
  double* z = backwardOut_.data();
  backward_.Reset();
  for (int i = available - 1; i >= 0; --i) z[i] = backward_.Step(y[i]);
  for (int i = 0; i < emit; ++i) out[static_cast<std::ptrdiff_t>(i) * outStride] = ToSample(z[i]);
  std::copy(y + emit, y + available, y);
  withheld_ = keep;
  return emit;
}
