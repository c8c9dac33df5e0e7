/*
 * Runs IIR filter records over one channel of interleaved 8-bit or 16-bit PCM. Run and
 * RunAccumulate pick the codec and hand a loop to Dispatch, which turns the section count and
 * topology into template constants. Each instantiation builds a Cascades object that steps the
 * first and second cascades sample by sample and keeps their state for the next block. The five
 * Init methods set the channel, topology and section designs that the runs and Response later use.
 * Response combines the cascades the same way the topology combines their outputs.
 */
#include "toolbox/IirFilter.h"
#include "toolbox/PcmCodecs.h"

namespace {

using pcmcodec::Pcm16;
using pcmcodec::Pcm8;

// Clips y to the format's range (a NaN counts as below it), truncates it toward zero and
// stores it. Answers true when it clipped.
template <typename Codec, typename Real>
inline bool Store(typename Codec::T& dst, Real y) {
  // A NaN fails this test, so it goes to the clipping branch. In 16-bit, 40000 is stored as 32767
  // and reported as clipped, while -3.7 is stored as -3.
  if (y >= Real(Codec::kLo) && y <= Real(Codec::kHi)) {
    dst = Codec::FromInt(static_cast<int>(y));
    return false;
  }
  // A NaN also fails y > kHi, so it is stored as kLo.
  dst = Codec::FromInt(y > Real(Codec::kHi) ? Codec::kHi : Codec::kLo);
  return true;
}

// A record's cascades for one block: copies in local variables when the section count N
// is known when compiling (N > 0), else the cascades themselves.
template <int N, typename Real>
class Cascades {
 public:
  Cascades(CIirSections<Real>& a, CIirSections<Real>& b) : a_(a), b_(b), blockA_(a), blockB_(b) {}
  // The loop steps the block copies, so saving them back here is what carries the delay-line state
  // into the next Run.
  ~Cascades() {
    blockA_.Save(a_);
    blockB_.Save(b_);
  }
  // Copying is deleted so that each block's state is saved back only once.
  Cascades(const Cascades&) = delete;
  Cascades& operator=(const Cascades&) = delete;

  template <IirTopology Topo>
  Real Filter(Real x) {
    // The topology branch is fixed when compiling, so the per-sample loop never tests it.
    if constexpr (Topo == IirTopology::Single) {
      return blockA_.Step(x);
    } else if constexpr (Topo == IirTopology::Series) {
      return blockB_.Step(blockA_.Step(x));
    } else {
      return blockA_.Step(x) + blockB_.Step(x);
    }
  }

 private:
  CIirSections<Real>& a_;
  CIirSections<Real>& b_;
  CIirSectionsBlock<Real, N> blockA_;
  CIirSectionsBlock<Real, N> blockB_;
};

// With N = 0 there are no copies; the records are stepped directly and hold their own state, so
// there is nothing to save.
template <typename Real>
class Cascades<0, Real> {
 public:
  Cascades(CIirSections<Real>& a, CIirSections<Real>& b) : a_(a), b_(b) {}
  template <IirTopology Topo>
  Real Filter(Real x) {
    if constexpr (Topo == IirTopology::Single) {
      return a_.Step(x);
    } else if constexpr (Topo == IirTopology::Series) {
      return b_.Step(a_.Step(x));
    } else {
      return a_.Step(x) + b_.Step(x);
    }
  }

 private:
  CIirSections<Real>& a_;
  CIirSections<Real>& b_;
};

// Calls body.template operator()<N, Topo>() with the record's section count and
// topology as constants, so each combination gets its own straight-line loop.
template <typename Body>
bool Dispatch(IirTopology topo, int count, Body&& body) {
  auto byCount = [&]<IirTopology Topo>() {
    switch (count) {
      case 1:
        return body.template operator()<1, Topo>();
      case 2:
        return body.template operator()<2, Topo>();
      case 4:
        return body.template operator()<4, Topo>();
      case 7:
        return body.template operator()<7, Topo>();
      // Any other count, for example 3 sections, takes the generic N = 0 path.
      default:
        return body.template operator()<0, Topo>();
    }
  };
  switch (topo) {
    case IirTopology::Single:
      return byCount.template operator()<IirTopology::Single>();
    case IirTopology::Series:
      return byCount.template operator()<IirTopology::Series>();
    // Any topology other than Single and Series runs as Parallel, the same as Response's default.
    default:
      return byCount.template operator()<IirTopology::Parallel>();
  }
}

template <typename Codec, typename Real>
bool RunChannel(IirTopology topo, CIirSections<Real>& a, CIirSections<Real>& b, IirChannel ch,
                const void* input, int inputOffset, int frames, void* output, int outputOffset) {
  const auto* in = static_cast<const typename Codec::T*>(input) + inputOffset;
  auto* out = static_cast<typename Codec::T*>(output) + outputOffset;
  // For the right channel of a stereo block (offset 1, stride 2) with 100 frames, i runs 1, 3,
  // ..., 199.
  const int end = frames * ch.stride;
  return Dispatch(topo, a.Count(), [&]<int N, IirTopology Topo>() {
    Cascades<N, Real> cascades(a, b);
    bool clipped = false;
    for (int i = ch.offset; i < end; i += ch.stride) {
      const Real y = cascades.template Filter<Topo>(static_cast<Real>(Codec::ToInt(in[i])));
      // A single clipped sample makes the whole block report true, but the loop still processes
      // every sample.
      clipped |= Store<Codec>(out[i], y);
    }
    return clipped;
  });
}

template <typename Codec, typename Real>
bool AccumulateChannel(IirTopology topo, CIirSections<Real>& a, CIirSections<Real>& b, IirChannel ch,
                       float gain, const void* input, int inputOffset, int frames, void* output,
                       float* accumulator, int outputOffset, int step, float divisor) {
  const auto* in = static_cast<const typename Codec::T*>(input) + inputOffset;
  auto* out = static_cast<typename Codec::T*>(output) + outputOffset;
  float* acc = accumulator + outputOffset;
  const int end = frames * ch.stride;
  return Dispatch(topo, a.Count(), [&]<int N, IirTopology Topo>() {
    Cascades<N, Real> cascades(a, b);
    bool clipped = false;
    for (int i = ch.offset; i < end; i += ch.stride) {
      // The gain is applied in float before the conversion to Real.
      const Real x = static_cast<Real>(gain * static_cast<float>(Codec::ToInt(in[i])));
      const auto y = static_cast<float>(cascades.template Filter<Topo>(x));
      // A band sum starts with step 0, adds with step 1, and ends with step 2. With three bands,
      // the third call writes (y0 + y1 + y2) / divisor.
      if (step == 0) {
        acc[i] = y;
      } else if (step == 1) {
        acc[i] += y;
      } else {
        // Only step 2 writes the output buffer, so only it can report clipping; steps 0 and 1
        // touch only the accumulator.
        clipped |= Store<Codec>(out[i], (acc[i] + y) / divisor);
      }
    }
    return clipped;
  });
}

}  // namespace

IirChannel IirChannel::FromMode(int mode) {
  if (mode == 1) return {2, 0};
  if (mode == 2) return {2, 1};
  // Any mode other than 1 or 2, for example 3 or -1, reads the buffer as mono.
  return {1, 0};
}

template <typename Real>
void CIirFilter<Real>::Reset() {
  // Both cascades are cleared, even though a Single record never steps the second.
  first_.Reset();
  second_.Reset();
}

template <typename Real>
bool CIirFilter<Real>::Run(bool is16Bit, const void* input, int inputOffset, int frames, void* output,
                           int outputOffset) {
  if (is16Bit) {
    return RunChannel<Pcm16>(topology_, first_, second_, channel_, input, inputOffset, frames, output,
                             outputOffset);
  }
  return RunChannel<Pcm8>(topology_, first_, second_, channel_, input, inputOffset, frames, output,
                          outputOffset);
}

template <typename Real>
bool CIirFilter<Real>::RunAccumulate(float gain, bool is16Bit, const void* input, int inputOffset, int frames,
                                     void* output, float* accumulator, int outputOffset, int step,
                                     float divisor) {
  if (is16Bit) {
    return AccumulateChannel<Pcm16>(topology_, first_, second_, channel_, gain, input, inputOffset, frames,
                                    output, accumulator, outputOffset, step, divisor);
  }
  return AccumulateChannel<Pcm8>(topology_, first_, second_, channel_, gain, input, inputOffset, frames,
                                 output, accumulator, outputOffset, step, divisor);
}

template <typename Real>
std::complex<double> CIirFilter<Real>::Response(double w) const {
  switch (topology_) {
    case IirTopology::Single:
      return first_.Response(w);
    case IirTopology::Series:
      return first_.Response(w) * second_.Response(w);
    default:
      // Parallel outputs add as complex values, so the phases of the two cascades affect the
      // summed magnitude.
      return first_.Response(w) + second_.Response(w);
  }
}

// These explicit instantiations match the header's extern declarations; only float and double are
// built.
template class CIirFilter<float>;
template class CIirFilter<double>;

using Kind = CIirSections<float>::Kind;

CIirLowPass& CIirLowPass::Init(int mode, int order, float w) {
  SetChannel(mode);
  topology_ = IirTopology::Single;
  first_.DesignButterworth(Kind::LowPass, order, w);
  return *this;
}

CIirHighPass& CIirHighPass::Init(int mode, int order, float w) {
  SetChannel(mode);
  topology_ = IirTopology::Single;
  first_.DesignButterworth(Kind::HighPass, order, w);
  return *this;
}

CIirBandPass& CIirBandPass::Init(int mode, int order, float wLow, float wHigh) {
  SetChannel(mode);
  topology_ = IirTopology::Series;
  // The low-pass at the upper edge and the high-pass at the lower edge run in series. The result
  // passes only what lies between the two edges.
  first_.DesignButterworth(Kind::LowPass, order, wHigh);
  second_.DesignButterworth(Kind::HighPass, order, wLow);
  return *this;
}

CIirBandStop& CIirBandStop::Init(int mode, int order, float wLow, float wHigh) {
  SetChannel(mode);
  topology_ = IirTopology::Parallel;
  // The low-pass below wLow and the high-pass above wHigh are added, so the region between the two
  // edges is attenuated.
  first_.DesignButterworth(Kind::LowPass, order, wLow);
  second_.DesignButterworth(Kind::HighPass, order, wHigh);
  return *this;
}

CIirNotch& CIirNotch::Init(int mode, int order, double w0, double q) {
  SetChannel(mode);
  topology_ = IirTopology::Single;
  // Integer halving: order 4 gives 2 sections, and order 5 also gives 2.
  first_.DesignNotch(order / 2, w0, q);
  return *this;
}
