// Audio extraction through the emulated bus: a 10-minute track (45,000 sectors) read by the
// CD library into a WAV file, beside a plain copy of the same bytes (the emulator's sectors
// written with write()), with jitter correction off, and on with a drive that lands up to
// two sectors off on every overlapping read. Also the share of the reference search: the
// searches of such a run, timed alone, against the whole extraction. Best of several
// rounds, one run; ratios are what to compare.
//
// Usage: bench_cdextract [folder] [rounds]

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "burnlet/cddevice/GenericCdDrive.h"
#include "burnlet/cddevice/TrackReader.h"
#include "platform/EmulatedCdDrive.h"
#include "platform/FileApi.h"
#include "storage/WaveFile.h"

namespace {

constexpr int kSectors = 45000;
constexpr int kRaw = 2352;

double BestSeconds(int rounds, const std::function<void()>& run) {
  double best = 1e300;
  for (int r = 0; r < rounds; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
    best = std::min(best, dt.count());
  }
  return best;
}

int Write(void* user, std::uint8_t* data, std::uint16_t blockSize, std::uint16_t sectors) {
  auto* file = static_cast<CWaveFile*>(user);
  const auto frames = static_cast<std::int32_t>(blockSize * sectors / 4);
  if (file->WriteFrames(data, frames) != frames) std::exit(1);
  return 1;
}

void Extract(plat::EmulatedScsiBus& bus, const plat::EmulatedDisc& disc, const std::string& path, bool jitter, int drift) {
  bus.Remove({0, 1, 0});
  auto& drive = bus.Add(plat::ScsiAddress{0, 1, 0}, std::make_unique<plat::EmulatedCdDrive>(plat::EmulatedDriveConfig{}, disc));
  drive.Faults().driftMaxFrames = drift;
  DEVICEDESC desc;
  desc.target = 1;
  CGenericCdDrive cd(desc);
  CWaveFile file;
  if (!file.Open(path, OF_CREATE | OF_READWRITE)) std::exit(1);
  SetCdAudioHeader(file);
  cd.ExtractAudio(2352, 0, kSectors, jitter ? 2 : 1, Write, &file, false, false);
  file.GetLengthFrames();
  file.WriteHeader();
  file.Close();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : plat::TempDirectory();
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::string path = folder + "/bench_cdextract.wav";
  plat::EmulatedScsiBus bus(1);
  plat::InstallScsiTransport(&bus);
  InitAspi(true);
  const plat::EmulatedDisc disc = plat::EmulatedDisc::Audio({kSectors});

  const double copy = BestSeconds(rounds, [&] {
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    std::vector<std::uint8_t> chunk(24 * kRaw);
    for (int s = 0; s < kSectors; s += 24) {
      const int n = std::min(24, kSectors - s);
      for (int i = 0; i < n; ++i) disc.Sector(s + i, chunk.data() + static_cast<std::size_t>(i) * kRaw);
      if (::write(fd, chunk.data(), static_cast<std::size_t>(n) * kRaw) < 0) std::exit(1);
    }
    ::close(fd);
  });
  const double off = BestSeconds(rounds, [&] { Extract(bus, disc, path, false, 0); });
  const double on = BestSeconds(rounds, [&] { Extract(bus, disc, path, true, 2 * 588 - 1); });

  // The searches of a jitter run alone: each overlap read of 27 sectors with a drift, the
  // reference looked for from the nominal place outwards.
  std::vector<std::uint8_t> chunk(27 * kRaw);
  std::vector<std::uint32_t> reference(588);
  const double search = BestSeconds(rounds, [&] {
    std::uint32_t state = 1;
    for (int pos = 27; pos < kSectors; pos += 24) {
      state = state * 1664525u + 1013904223u;
      const int drift = static_cast<int>(state % 2351u) - 1175;  // frames
      const int first = std::max(pos - 3, 2);
      // the chunk as a drifting drive delivers it, built from whole sectors and a shift
      std::vector<std::uint8_t> span(29 * kRaw);
      for (int i = 0; i < 29; ++i) disc.Sector(first - 1 + i, span.data() + static_cast<std::size_t>(i) * kRaw);
      std::memcpy(chunk.data(), span.data() + kRaw + drift * 4, chunk.size());
      disc.Sector(pos - 1, reinterpret_cast<std::uint8_t*>(reference.data()));
      if (!FindReferenceSector(reference.data(), chunk.data(), 27)) std::exit(1);
    }
  });
  double build = BestSeconds(rounds, [&] {  // the same loop without the search, to subtract
    std::uint32_t state = 1;
    for (int pos = 27; pos < kSectors; pos += 24) {
      state = state * 1664525u + 1013904223u;
      const int drift = static_cast<int>(state % 2351u) - 1175;
      const int first = std::max(pos - 3, 2);
      std::vector<std::uint8_t> span(29 * kRaw);
      for (int i = 0; i < 29; ++i) disc.Sector(first - 1 + i, span.data() + static_cast<std::size_t>(i) * kRaw);
      std::memcpy(chunk.data(), span.data() + kRaw + drift * 4, chunk.size());
      disc.Sector(pos - 1, reinterpret_cast<std::uint8_t*>(reference.data()));
    }
  });
  const double searchOnly = std::max(search - build, 0.0);
  plat::InstallScsiTransport(nullptr);
  std::remove(path.c_str());

  std::printf("10-minute track (%d sectors, %.0f MB) into a WAV file, best of %d:\n", kSectors, kSectors * kRaw / 1e6, rounds);
  std::printf("  plain copy of the bytes        %7.3f s  1.00 x\n", copy);
  std::printf("  extraction, jitter off         %7.3f s  %.2f x copy\n", off, off / copy);
  std::printf("  extraction, jitter on, drift   %7.3f s  %.2f x copy\n", on, on / copy);
  std::printf("  reference searches alone       %7.3f s  %.1f %% of the jitter run\n", searchOnly, 100.0 * searchOnly / on);
  return 0;
}
