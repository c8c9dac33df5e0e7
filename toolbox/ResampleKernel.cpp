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

void CResampleKernel::Put(std::int16_t* out, int frame, float v) const {
  std::int16_t s;
  if (v >= -32768.0f && v <= 32767.0f) {
    s = static_cast<std::int16_t>(v);
  } else {
    s = v > 32767.0f ? std::int16_t{32767} : std::int16_t{-32768};
  }
  out[static_cast<std::ptrdiff_t>(frame) * stride_ + channel_] = s;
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
  // s advances by b, so the phase (s mod b) stays what it was at the first frame.
  const int phase = static_cast<int>(s_ % b) + 1;
  int c = 0;
  int p = 0;
  while (c < filled - 4 && c + phase < filled && p < capacity) {
    out[static_cast<std::ptrdiff_t>(p) * stride_ + channel_] = Tap(in, c + phase);
    ++p;
    c += b;
  }
  r_ += p;
  s_ += c;
  *consumed = c;
  *produced = p;
}

void CResampleKernel::InterpolateCubic(const std::int16_t* in, int filled, std::int16_t* out, int capacity,
                                       int* consumed, int* produced) {
  int c = 0;
  int p = 0;
  while (c < filled - 4) {
    const float pm = Tap(in, c), p0 = Tap(in, c + 1), p1 = Tap(in, c + 2), p2 = Tap(in, c + 3);
    // Output r - 1 lies at source position (r - 1) / rho; t is that position + 1, and this
    // step covers positions below s.
    bool full = false;
    for (;;) {
      const double t = static_cast<double>(r_ - 1) / rho_ + 1.0;
      if (t >= static_cast<double>(s_ + 1)) break;
      if (p >= capacity) {
        full = true;
        break;
      }
      const auto u = static_cast<float>(t - std::trunc(t));
      const float u2 = u * u;
      const float u3 = u2 * u;
      const float wm = (-u + 2 * u2 - u3) / 2;
      const float w1 = (u + 4 * u2 - 3 * u3) / 2;
      const float w2 = (u3 - u2) / 2;
      const float w0 = 1 - (wm + w1 + w2);
      Put(out, p, wm * pm + w0 * p0 + w1 * p1 + w2 * p2);
      ++p;
      ++r_;
    }
    if (full) break;  // the step resumes in the next pass
    ++c;
    ++s_;
  }
  *consumed = c;
  *produced = p;
}

void CResampleKernel::LowPassCascade(const std::int16_t* in, int count, std::int16_t* out, int* outCount,
                                     bool final) {
  if (!designed_) {
    const double c = std::min(rho_, 1.0 / rho_);
    lowPass_.Design(c, order_);
    designed_ = true;
  }
  *outCount = lowPass_.Filter(in + channel_, stride_, count, out + channel_, stride_, final);
}
