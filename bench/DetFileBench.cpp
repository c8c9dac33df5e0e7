// Detection-file throughput: appending a click run's flags block by block and reading them
// back sequentially, in positions per second, each beside a plain write() and read() of the
// same flags stored one byte per position (what the file would be without its runs). The
// flags are those of a 10-minute stereo click run: mostly 0, a flagged stretch of 1 to 40
// positions every few hundred. Best of several rounds, one run. Then the open of a file of
// about 400 full pages for writing, which reads and checks every page, beside its open for
// reading, which checks the header alone.
//
// Usage: bench_detfile [folder] [rounds]

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/UserServices.h"
#include "storage/DetFile.h"

namespace {

constexpr std::int64_t kPositions = 44100LL * 600 * 2;
constexpr std::int32_t kBlock = 65536;

std::vector<std::uint8_t> ClickFlags() {
  std::vector<std::uint8_t> flags(static_cast<std::size_t>(kPositions), 0);
  std::mt19937 rng(7);
  for (std::int64_t at = 0; at < kPositions;) {
    at += 100 + static_cast<std::int64_t>(rng() % 800);
    const std::int64_t length = 1 + static_cast<std::int64_t>(rng() % 40);
    const auto value = static_cast<std::uint8_t>(rng() % 2 ? 2 : 8);
    for (std::int64_t i = at; i < std::min(at + length, kPositions); ++i) flags[static_cast<std::size_t>(i)] = value;
    at += length;
  }
  return flags;
}

double BestSeconds(int rounds, const std::function<bool()>& run) {
  double best = 1e300;
  for (int r = 0; r < rounds; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!run()) {
      std::fprintf(stderr, "a round failed\n");
      std::exit(1);
    }
    const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
    best = std::min(best, dt.count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : plat::TempDirectory();
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  plat::RecordingUserServices quiet;
  const std::vector<std::uint8_t> flags = ClickFlags();
  const std::string detPath = folder + "/bench-flags.det";
  const std::string rawPath = folder + "/bench-flags.raw";
  std::vector<std::uint8_t> in(kBlock);

  const double detAppend = BestSeconds(rounds, [&] {
    CDetFile det;
    if (!det.Open(detPath, OF_CREATE | OF_READWRITE)) return false;
    for (std::int64_t at = 0; at < kPositions; at += kBlock) {
      const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(kBlock, kPositions - at));
      if (det.Write(flags.data() + at, n) != n) return false;
    }
    return det.Close() == 1;
  });
  const double rawAppend = BestSeconds(rounds, [&] {
    const int fd = ::open(rawPath.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0) return false;
    bool ok = true;
    for (std::int64_t at = 0; ok && at < kPositions; at += kBlock) {
      const auto n = static_cast<std::size_t>(std::min<std::int64_t>(kBlock, kPositions - at));
      ok = ::write(fd, flags.data() + at, n) == static_cast<ssize_t>(n);
    }
    return ::close(fd) == 0 && ok;
  });
  const double detRead = BestSeconds(rounds, [&] {
    CDetFile det;
    if (!det.Open(detPath, OF_READ)) return false;
    std::int64_t at = 0;
    for (std::int32_t n; (n = det.Read(in.data(), kBlock)) > 0; at += n) {
      if (!std::equal(in.begin(), in.begin() + n, flags.begin() + at)) return false;
    }
    return at == kPositions;
  });
  const double rawRead = BestSeconds(rounds, [&] {
    const int fd = ::open(rawPath.c_str(), O_RDONLY);
    if (fd < 0) return false;
    std::int64_t at = 0;
    for (ssize_t n; (n = ::read(fd, in.data(), kBlock)) > 0; at += n) {
      if (!std::equal(in.begin(), in.begin() + n, flags.begin() + at)) return false;
    }
    ::close(fd);
    return at == kPositions;
  });

  const auto size = [](const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    const off_t end = fd < 0 ? 0 : ::lseek(fd, 0, SEEK_END);
    if (fd >= 0) ::close(fd);
    return static_cast<long long>(end);
  };
  std::printf("%lld positions in blocks of %d; detection file %lld bytes, plain flags %lld bytes\n",
              static_cast<long long>(kPositions), kBlock, size(detPath), size(rawPath));
  std::printf("%-34s %14s %10s\n", "case", "positions/s", "ratio");
  const auto line = [](const char* name, double seconds, double base) {
    std::printf("%-34s %14.3e %10.2f\n", name, static_cast<double>(kPositions) / seconds, seconds / base);
  };
  line("plain write(), one byte a position", rawAppend, rawAppend);
  line("CDetFile::Write appending", detAppend, rawAppend);
  line("plain read(), one byte a position", rawRead, rawRead);
  line("CDetFile::Read sequential", detRead, rawRead);
  std::printf("(ratio: time over the plain loop of the same kind, in this run)\n");
  ::unlink(detPath.c_str());
  ::unlink(rawPath.c_str());

  // 400 pages of 1,536 runs (what appending stores on a page): a flagged position every 4.
  constexpr std::int64_t kPages = 400;
  const std::int64_t pagedPositions = kPages * 1536 * 4;
  std::vector<std::uint8_t> sparse(static_cast<std::size_t>(pagedPositions), 0);
  std::int32_t pages = 0;
  for (std::int64_t i = 0; i < pagedPositions; i += 4) sparse[static_cast<std::size_t>(i)] = 2;
  {
    CDetFile det;
    if (!det.Open(detPath, OF_CREATE | OF_READWRITE) ||
        det.Write(sparse.data(), static_cast<std::int32_t>(pagedPositions)) != pagedPositions) {
      std::fprintf(stderr, "the paged file could not be written\n");
      return 1;
    }
    pages = det.GetHeader().pageCount;  // one more for the run that stores the last position
  }
  const auto timeOpen = [&](unsigned style) {
    return BestSeconds(std::max(rounds, 5), [&] {
      CDetFile det;
      return det.Open(detPath, style) == 1 && !det.IsDamaged() && det.Close() == 1;
    });
  };
  const double openRead = timeOpen(OF_READ);
  const double openWrite = timeOpen(OF_READWRITE);
  std::printf("\nopen of a file of %d pages (%lld bytes)\n", pages, size(detPath));
  std::printf("%-34s %14s %10s\n", "case", "ms", "ratio");
  std::printf("%-34s %14.3f %10.2f\n", "open for reading (header)", openRead * 1e3, 1.0);
  std::printf("%-34s %14.3f %10.2f\n", "open for writing (every page)", openWrite * 1e3,
              openWrite / openRead);
  std::printf("(%.1f us a page; the file is in the page cache after its write)\n",
              (openWrite - openRead) * 1e6 / static_cast<double>(pages));
  ::unlink(detPath.c_str());
  return 0;
}
