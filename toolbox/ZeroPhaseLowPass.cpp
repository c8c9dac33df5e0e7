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
  // The block loops run at most four sections: a larger order (from a damaged filter item)
  // is taken as 8 rather than run with sections missing.
  order = std::clamp(order, 2, 8);
  const double w = kPi * static_cast<float>(cutoff);
  forward_.DesignButterworth(CIirSections<double>::Kind::LowPass, order, w);
  backward_.DesignButterworth(CIirSections<double>::Kind::LowPass, order, w);
  // The slowest pole sets how long the backward pass's start from rest takes to fall
  // below 1e-6 (about 2^-20) of the signal.
  double radius = 0;
  for (int k = 0; k < forward_.Count(); ++k) {
    double b[3], a[3];
    forward_.Biquad(k, b, a);
    const double disc = a[1] * a[1] - 4 * a[2];
    radius = std::max(radius, disc < 0 ? std::sqrt(a[2]) : (std::abs(a[1]) + std::sqrt(disc)) / 2);
  }
  overlap_ = kMinOverlap;
  if (radius > 0 && radius < 1) {
    const double needed = std::ceil(std::log(1e-6) / std::log(radius));
    overlap_ = static_cast<int>(std::clamp(needed, double{kMinOverlap}, double{kMaxOverlap}));
  } else if (radius >= 1) {
    overlap_ = kMaxOverlap;
  }
  Reset();
}

void CZeroPhaseLowPass::Reset() {
  forward_.Reset();
  backward_.Reset();
  withheld_ = 0;
}

// One call for one filter (V = double) or for two filters of the same design and the
// same history of calls, side by side in the lanes of V = IirPair. `in` and `out` hold
// the samples of filter l at l, l + stride, ...
template <typename V, int N>
int CZeroPhaseLowPass::FilterLanes(CZeroPhaseLowPass* const* filters, const std::int16_t* in, int inStride,
                                   int count, std::int16_t* out, int outStride, bool final) {
  constexpr int kLanes = static_cast<int>(sizeof(V) / sizeof(double));
  CZeroPhaseLowPass& lead = *filters[0];
  const int withheld = lead.withheld_;
  const int available = withheld + count;
  // The forward outputs, the withheld ones first, lane by lane.
  std::vector<double>& y = lead.work_;
  if (y.size() < static_cast<std::size_t>(available) * kLanes)
    y.resize(static_cast<std::size_t>(available) * kLanes);
  auto load = [&](int i) {
    if constexpr (kLanes == 1) {
      return y[static_cast<std::size_t>(i)];
    } else {
      return V{y[2 * static_cast<std::size_t>(i)], y[2 * static_cast<std::size_t>(i) + 1]};
    }
  };
  auto store = [&](int i, V v) {
    if constexpr (kLanes == 1) {
      y[static_cast<std::size_t>(i)] = v;
    } else {
      y[2 * static_cast<std::size_t>(i)] = v[0];
      y[2 * static_cast<std::size_t>(i) + 1] = v[1];
    }
  };
  auto sample = [&](int i) {
    const std::int16_t* p = in + static_cast<std::ptrdiff_t>(i) * inStride;
    if constexpr (kLanes == 1) {
      return static_cast<double>(p[0]);
    } else {
      return V{static_cast<double>(p[0]), static_cast<double>(p[1])};
    }
  };
  if constexpr (kLanes == 2) {
    for (int i = 0; i < withheld; ++i) store(i, V{filters[0]->held_[i], filters[1]->held_[i]});
  } else {
    std::copy(lead.held_, lead.held_ + withheld, y.begin());
  }

  auto run = [&](CIirSections<double>& (*part)(CZeroPhaseLowPass&), auto&& body) {
    if constexpr (kLanes == 1) {
      CIirSectionsBlock<double, N> block(part(*filters[0]));
      body(block);
      block.Save(part(*filters[0]));
    } else {
      CIirSectionsBlock<double, N, V> block(part(*filters[0]), part(*filters[1]));
      body(block);
      block.Save(part(*filters[0]), part(*filters[1]));
    }
  };
  run([](CZeroPhaseLowPass& f) -> CIirSections<double>& { return f.forward_; },
      [&](auto& forward) {
        for (int i = 0; i < count; ++i) store(withheld + i, forward.Step(sample(i)));
      });

  // Backward from rest at the end of what there is; the last `keep` results are the ones
  // disturbed by that start and are withheld for the next call.
  const int keep = final ? 0 : std::min(lead.overlap_, available);
  const int emit = available - keep;
  for (int l = 0; l < kLanes; ++l) filters[l]->backward_.Reset();
  run([](CZeroPhaseLowPass& f) -> CIirSections<double>& { return f.backward_; },
      [&](auto& backward) {
        for (int i = available - 1; i >= emit; --i) backward.Step(load(i));
        for (int i = emit - 1; i >= 0; --i) {
          const V z = backward.Step(load(i));
          std::int16_t* p = out + static_cast<std::ptrdiff_t>(i) * outStride;
          if constexpr (kLanes == 1) {
            p[0] = ToSample(z);
          } else {
            p[0] = ToSample(z[0]);
            p[1] = ToSample(z[1]);
          }
        }
      });

  for (int l = 0; l < kLanes; ++l) {
    for (int i = 0; i < keep; ++i) filters[l]->held_[i] = y[static_cast<std::size_t>(emit + i) * kLanes + l];
    filters[l]->withheld_ = keep;
  }
  return emit;
}

template <typename V>
int CZeroPhaseLowPass::Dispatch(CZeroPhaseLowPass* const* filters, const std::int16_t* in, int inStride,
                                int count, std::int16_t* out, int outStride, bool final) {
  switch (filters[0]->forward_.Count()) {
    case 1:
      return FilterLanes<V, 1>(filters, in, inStride, count, out, outStride, final);
    case 2:
      return FilterLanes<V, 2>(filters, in, inStride, count, out, outStride, final);
    case 3:
      return FilterLanes<V, 3>(filters, in, inStride, count, out, outStride, final);
    default:
      return FilterLanes<V, 4>(filters, in, inStride, count, out, outStride, final);
  }
}

int CZeroPhaseLowPass::Filter(const std::int16_t* in, int inStride, int count, std::int16_t* out,
                              int outStride, bool final) {
  CZeroPhaseLowPass* self[] = {this};
  return Dispatch<double>(self, in, inStride, std::max(0, count), out, outStride, final);
}

int CZeroPhaseLowPass::FilterPair(CZeroPhaseLowPass& first, CZeroPhaseLowPass& second, const std::int16_t* in,
                                  int count, std::int16_t* out, bool final) {
  if (first.withheld_ != second.withheld_ || first.forward_.Count() != second.forward_.Count()) {
    first.Filter(in, 2, count, out, 2, final);
    return second.Filter(in + 1, 2, count, out + 1, 2, final);
  }
  CZeroPhaseLowPass* both[] = {&first, &second};
  return Dispatch<IirPair>(both, in, 2, std::max(0, count), out, 2, final);
}
