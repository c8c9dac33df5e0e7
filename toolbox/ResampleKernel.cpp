#include "toolbox/ResampleKernel.h"

#include <algorithm>
#include <cmath>

CResampleKernel::CResampleKernel(int sourceRate, int destinationRate, int order, int stride, int channel)
    : stride_(stride),
      channel_(channel),
      sourceRate_(sourceRate),
      destinationRate_(destinationRate),
      order_(order) {
  Reset();
}

void CResampleKernel::Reset() {
  r_ = 1;
  s_ = 1;
  rho_ = sourceRate_ > 0 ? static_cast<double>(destinationRate_) / sourceRate_ : 1.0;
}

// The loop of the fixed-ratio kernels: a step is taken only when its PerStep outputs fit.
template <int PerStep, typename Emit>
void CResampleKernel::RunSteps(const std::int16_t* in, int filled, std::int16_t* out, int capacity,
                               int* consumed, int* produced, Emit&& emit) {
  int c = 0;
  int p = 0;
  while (c < filled - 4 && p + PerStep <= capacity) {
    const float pm = Tap(in, c), p0 = Tap(in, c + 1), p1 = Tap(in, c + 2), p2 = Tap(in, c + 3);
    emit(out, p, pm, p0, p1, p2);
    p += PerStep;
    ++c;
  }
  r_ += p;
  s_ += c;
  *consumed = c;
  *produced = p;
}

void CResampleKernel::Upsample2(const std::int16_t* in, int filled, std::int16_t* out, int capacity,
                                int* consumed, int* produced) {
  RunSteps<2>(in, filled, out, capacity, consumed, produced,
              [this](std::int16_t* o, int p, float pm, float p0, float p1, float p2) {
                Put(o, p, p0);
                Put(o, p + 1, (9 * (p0 + p1) - (pm + p2)) / 16);
              });
}

void CResampleKernel::Upsample4(const std::int16_t* in, int filled, std::int16_t* out, int capacity,
                                int* consumed, int* produced) {
  RunSteps<4>(in, filled, out, capacity, consumed, produced,
              [this](std::int16_t* o, int p, float pm, float p0, float p1, float p2) {
                Put(o, p, p0);
                Put(o, p + 1, (-9 * pm + 111 * p0 + 29 * p1 - 3 * p2) / 128);
                Put(o, p + 2, (9 * (p0 + p1) - (pm + p2)) / 16);
                Put(o, p + 3, (-3 * pm + 29 * p0 + 111 * p1 - 9 * p2) / 128);
              });
}

void CResampleKernel::Decimate(const std::int16_t* in, int filled, std::int16_t* out, int capacity,
                               int* consumed, int* produced) {
  const int b = std::max(1, destinationRate_ > 0 ? sourceRate_ / destinationRate_ : 1);
  // Output frame j lies at source frame j x b: the frames kept are 0, b, 2b, ... Behind
  // the lead-in frame source frame 0 is in[1], and every call consumes a multiple of b,
  // so in[1] of every call is the next frame to keep.
  int c = 0;
  int p = 0;
  while (c < filled - 4 && p < capacity) {
    out[static_cast<std::ptrdiff_t>(p) * stride_ + channel_] = Tap(in, c + 1);
    ++p;
    c += b;
  }
  r_ += p;
  s_ += c;
  *consumed = c;
  *produced = p;
}

// The cubic interpolation of one kernel, or of two channel kernels in step (a stereo
// source: the weights of each output are computed once for both channels).
template <int Lanes>
void CResampleKernel::CubicLanes(CResampleKernel* const* kernels, const std::int16_t* in, int filled,
                                 std::int16_t* out, int capacity, int* consumed, int* produced) {
  CResampleKernel& k = *kernels[0];
  // Output r - 1 lies at source position (r - 1) / rho = (r - 1) x source rate /
  // destination rate, kept exactly as whole frames `whole` and the remainder `rem` (in
  // destination-rate units). It belongs to input step s = whole + 1, whose taps start at
  // in[whole - (s_ - 1)] in this call. Steps without outputs are passed over.
  const std::int64_t src = k.sourceRate_, dst = k.destinationRate_;
  const std::int64_t num = (k.r_ - 1) * src;
  std::int64_t whole = num / dst;
  std::int64_t rem = num % dst;
  const std::int64_t wholeStep = src / dst, remStep = src % dst;
  const float perUnit = 1.0f / static_cast<float>(dst);
  const std::int64_t base = k.s_ - 1;
  const std::ptrdiff_t stride = k.stride_;
  std::ptrdiff_t channel[Lanes];
  for (int l = 0; l < Lanes; ++l) channel[l] = kernels[l]->channel_;
  const std::int64_t steps = std::max(0, filled - 4);  // input steps this call can take
  int p = 0;
  std::int64_t c;
  while ((c = whole - base) < steps && p < capacity) {
    const float u = static_cast<float>(rem) * perUnit;
    const float u2 = u * u;
    const float u3 = u2 * u;
    const float wm = (-u + 2 * u2 - u3) / 2;
    const float w1 = (u + 4 * u2 - 3 * u3) / 2;
    const float w2 = (u3 - u2) / 2;
    const float w0 = 1 - (wm + w1 + w2);
    const std::int16_t* t = in + c * stride;
    for (int l = 0; l < Lanes; ++l) {
      const std::ptrdiff_t ch = channel[l];
      const float y = wm * t[ch] + w0 * t[stride + ch] + w1 * t[2 * stride + ch] + w2 * t[3 * stride + ch];
      out[p * stride + ch] = ToSample(y);
    }
    ++p;
    whole += wholeStep;
    rem += remStep;
    const bool carry = rem >= dst;
    rem -= carry ? dst : 0;
    whole += carry ? 1 : 0;
  }
  const auto done = static_cast<int>(std::min(c, steps));
  for (int l = 0; l < Lanes; ++l) {
    kernels[l]->r_ += p;
    kernels[l]->s_ += done;
  }
  *consumed = done;
  *produced = p;
}

void CResampleKernel::InterpolateCubic(const std::int16_t* in, int filled, std::int16_t* out, int capacity,
                                       int* consumed, int* produced) {
  CResampleKernel* self[] = {this};
  CubicLanes<1>(self, in, filled, out, capacity, consumed, produced);
}

void CResampleKernel::InterpolateCubicStereo(CResampleKernel& left, CResampleKernel& right,
                                             const std::int16_t* in, int filled, std::int16_t* out,
                                             int capacity, int* consumed, int* produced) {
  CResampleKernel* both[] = {&left, &right};
  CubicLanes<2>(both, in, filled, out, capacity, consumed, produced);
}

void CResampleKernel::DesignLowPass() {
  if (designed_) return;
  lowPass_.Design(std::min(rho_, 1.0 / rho_), order_);
  designed_ = true;
}

void CResampleKernel::LowPassCascade(const std::int16_t* in, int count, std::int16_t* out, int* outCount,
                                     bool final) {
  DesignLowPass();
  *outCount = lowPass_.Filter(in + channel_, stride_, count, out + channel_, stride_, final);
}

void CResampleKernel::LowPassCascadeStereo(CResampleKernel& left, CResampleKernel& right,
                                           const std::int16_t* in, int count, std::int16_t* out,
                                           int* outCount, bool final) {
  left.DesignLowPass();
  right.DesignLowPass();
  *outCount = CZeroPhaseLowPass::FilterPair(left.lowPass_, right.lowPass_, in, count, out, final);
}
