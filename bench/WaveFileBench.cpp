// Reads one soundfile frame block by frame block through CWaveFile and through a plain
// read() loop, and draws a 1,000-column envelope densely and sparsely. Prints the time of
// each as a ratio to the plain loop (best of several rounds, the same file, one run).
//
// Usage: bench_wavefile <file.wav> [rounds]
//        bench_wavefile --decode <file.wav>   (one pass of 4,096-frame reads, for timing the
//                                              whole process beside other decoders)

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "storage/WaveFile.h"

namespace {

double BestSeconds(int rounds, const std::function<long long()>& run, long long& check) {
  double best = 1e30;
  for (int i = 0; i < rounds; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    check = run();
    const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
    best = std::min(best, dt.count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--decode") {
    CWaveFile w;
    if (!w.Open(argv[2], OF_READ)) return 1;
    std::vector<std::int16_t> block(4096 * 2);
    long long sum = 0;
    for (std::int32_t n; (n = w.ReadFrames(block.data(), 4096)) > 0;) sum += block[0];
    return sum == 42 ? 3 : 0;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s file.wav [rounds]\n", argv[0]);
    return 2;
  }
  const std::string path = argv[1];
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  CWaveFile probe;
  if (!probe.Open(path, OF_READ)) return 1;
  WAVEFILEHEADER h;
  probe.GetHeader(&h);
  const std::int64_t frames = probe.GetLengthFrames();
  const std::int64_t dataOffset = probe.GetDataOffset();
  probe.Close();
  std::printf("input: %s, %lld frames, %u Hz, %u ch, %u bit\n", path.c_str(), static_cast<long long>(frames),
              h.sampleRate, h.channels, h.bitsPerSample);

  const int align = h.blockAlign;
  long long sink = 0;
  std::vector<char> buffer(static_cast<std::size_t>(65536) * align);

  auto plain = [&](int blockFrames) {
    return [&, blockFrames]() {
      long long sum = 0;
      int fd = ::open(path.c_str(), O_RDONLY);
      ::lseek(fd, dataOffset, SEEK_SET);
      ssize_t n;
      while ((n = ::read(fd, buffer.data(), static_cast<size_t>(blockFrames) * align)) > 0) sum += buffer[0] + n;
      ::close(fd);
      return sum;
    };
  };
  auto ours = [&](int blockFrames) {
    return [&, blockFrames]() {
      long long sum = 0;
      CWaveFile w;
      w.Open(path, OF_READ);
      w.SeekFrame(0, 0);
      std::int32_t n;
      while ((n = w.ReadFrames(buffer.data(), blockFrames)) > 0) sum += buffer[0] + static_cast<long long>(n) * align;
      return sum;
    };
  };

  std::printf("%-40s %10s %8s\n", "case", "seconds", "ratio");
  for (int block : {256, 1024, 4096, 16384}) {
    long long a = 0, b = 0;
    const double base = BestSeconds(rounds, plain(block), a);
    const double mine = BestSeconds(rounds, ours(block), b);
    std::printf("read() loop, %5d frames/block          %10.4f %8s\n", block, base, "1.00");
    std::printf("CWaveFile::ReadFrames, %5d frames/block %9.4f %8.2f%s\n", block, mine, mine / base,
                a == b ? "" : "  (MISMATCH)");
    sink += a + b;
  }

  const int columns = 1000;
  const auto perColumn = static_cast<std::int32_t>(std::max<std::int64_t>(1, frames / columns));
  std::vector<std::int16_t> lo(static_cast<std::size_t>(columns) * 2), hi(lo.size());
  long long base = 0;
  const double loop = BestSeconds(rounds, plain(4096), base);
  for (int sparse : {0, 1}) {
    long long c = 0;
    const double t = BestSeconds(rounds, [&]() {
      CWaveFile w;
      w.Open(path, OF_READ);
      return static_cast<long long>(w.ReadEnvelope(0, columns, perColumn, lo.data(), hi.data(), sparse));
    }, c);
    std::printf("ReadEnvelope %s, %d columns            %10.4f %8.2f\n", sparse ? "sparse" : "dense ", columns, t,
                t / loop);
  }
  std::printf("(ratios are to the plain read() loop over the whole file%s)\n", sink ? "" : " ");
  return 0;
}
