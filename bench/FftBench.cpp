// Throughput of the FFTs and the AR estimators at the frame sizes the engines use.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "storage/ArModel.h"
#include "storage/ComplexFft.h"
#include "storage/RealFft.h"

namespace {

std::vector<float> Tone(int n) {
  std::vector<float> x(static_cast<std::size_t>(n));
  for (int t = 0; t < n; ++t) {
    x[static_cast<std::size_t>(t)] = 8000.0f * std::sin(0.05f * static_cast<float>(t)) +
                                     3000.0f * std::sin(0.71f * static_cast<float>(t)) +
                                     static_cast<float>((t * 7919) % 401 - 200);
  }
  return x;
}

void ComplexForward(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<float> x = Tone(n);
  CComplexFft fft;
  fft.SetSize(n, false);
  for (auto _ : state) benchmark::DoNotOptimize(fft.TransformFloat(x.data()));
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(ComplexForward)->RangeMultiplier(4)->Range(128, 2048);

void RealForwardInverse(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<float> x(static_cast<std::size_t>(n) + 1);
  const std::vector<float> tone = Tone(n);
  std::copy(tone.begin(), tone.end(), x.begin() + 1);
  CRealFft fft(n, x.data());
  for (auto _ : state) {
    fft.Forward(nullptr);
    fft.Inverse(nullptr);
    benchmark::DoNotOptimize(x.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(RealForwardInverse)->RangeMultiplier(4)->Range(128, 2048);

void BurgOrder20Blended(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<float> tone = Tone(n);
  std::vector<std::int16_t> x(tone.begin(), tone.end());
  CArModel model(CArModel::kBurg, 20, n, true);
  for (auto _ : state) {
    benchmark::DoNotOptimize(model.EstimateShort(x.data(), nullptr));
    benchmark::DoNotOptimize(model.ComputeSpectrum(128, nullptr));
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BurgOrder20Blended)->Arg(512)->Arg(2048);

void AutocorrelationOrder4(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<float> x = Tone(n);
  CArModel model(CArModel::kBurg, 4, n, false);
  for (auto _ : state) benchmark::DoNotOptimize(model.EstimateAutocorrelation(x.data()));
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(AutocorrelationOrder4)->Arg(256)->Arg(1024);

}  // namespace
