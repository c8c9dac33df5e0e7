// Reads one soundfile frame block by frame block through CWaveFile and through a plain
// read() loop, and draws a 1,000-column envelope densely and sparsely. Prints the time of
// each as a ratio to the plain loop (best of several rounds, the same file, one run).
// Then opens files whose header was never finished (a data size of 0), made beside the
// soundfile: samples followed by 20,000 and by 120,000 empty JUNK chunks, and samples of the
// same length as the longer one ending in one LIST chunk; prints the ratios of their times.
//
// Usage: bench_wavefile <file.wav> [rounds]
//        bench_wavefile --decode <file.wav>   (one pass of 4,096-frame reads, for timing the
//                                              whole process beside other decoders)

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/ByteCodec.h"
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

// A 16-bit mono file whose RIFF and data sizes are 0, as a recording cut off leaves them:
// sampleBytes of a tone, then chunks empty JUNK chunks of 8 bytes, then (when listBody is not
// negative) a LIST chunk with that many zero bytes in its body.
void WriteUnfinished(const std::string& path, std::size_t sampleBytes, int chunks, int listBody) {
  std::vector<std::uint8_t> b(44 + sampleBytes + static_cast<std::size_t>(chunks) * 8 +
                              (listBody < 0 ? 0 : 8 + static_cast<std::size_t>(listBody)));
  le::Writer w(b.data(), b.size());
  w.Text("RIFF", 4).U32(0).Text("WAVE", 4).Text("fmt ", 4).U32(16).U16(1).U16(1).U32(44100).U32(88200);
  w.U16(2).U16(16).Text("data", 4).U32(0);
  for (std::size_t i = 0; i < sampleBytes / 2; ++i)
    w.I16(static_cast<std::int16_t>(12000 * std::sin(0.0627 * static_cast<double>(i))));
  for (int i = 0; i < chunks; ++i) w.Text("JUNK", 4).U32(0);
  if (listBody >= 0)
    w.Text("LIST", 4).U32(static_cast<std::uint32_t>(listBody)).Zeros(static_cast<std::size_t>(listBody));
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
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

  // Files whose samples are followed by a long run of small chunks: the open finds where the
  // samples end in time linear in the file's tail, like the open of one closing LIST chunk.
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  constexpr std::size_t kSampleBytes = 6000;
  struct Unfinished {
    const char* name;
    std::string path;
    std::size_t sampleBytes;
    int chunks;
    int listBody;
    double seconds = 0;
  } unfinished[] = {
      {"6,000 sample bytes, 20,000 JUNK chunks", (folder / "unfinished-20000-chunks.wav").string(),
       kSampleBytes, 20000, -1},
      {"6,000 sample bytes, 120,000 JUNK chunks", (folder / "unfinished-120000-chunks.wav").string(),
       kSampleBytes, 120000, -1},
      {"samples to the same length, one LIST", (folder / "unfinished-one-list.wav").string(),
       kSampleBytes + 120000 * 8 - 20, 0, 12},
  };
  std::printf("\nOpen of a file whose header was never finished (data size 0, samples, then chunks):\n");
  std::printf("%-40s %10s %8s\n", "case", "seconds", "frames");
  for (Unfinished& u : unfinished) {
    WriteUnfinished(u.path, u.sampleBytes, u.chunks, u.listBody);
    long long got = 0;
    u.seconds = BestSeconds(
        rounds,
        [&]() {
          CWaveFile w;
          return w.Open(u.path, OF_READ) ? static_cast<long long>(w.GetLengthFrames()) : -1LL;
        },
        got);
    std::filesystem::remove(u.path);
    const auto want = static_cast<long long>(u.sampleBytes / 2);
    std::printf("%-40s %10.4f %8lld%s\n", u.name, u.seconds, got, got == want ? "" : "  (MISMATCH)");
  }
  std::printf(
      "ratio 120,000 chunks / 20,000 chunks     %8.2f  (about 6 in linear time, 36 or more in square time)\n",
      unfinished[1].seconds / unfinished[0].seconds);
  std::printf(
      "ratio 120,000 chunks / one LIST          %8.2f  (a few in linear time, thousands in square time)\n",
      unfinished[1].seconds / unfinished[2].seconds);
  return 0;
}
