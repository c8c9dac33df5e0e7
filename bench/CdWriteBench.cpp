// CD writing: raw sector building (mode 1 with EDC and parity, then scrambling) in sectors a
// second, as a multiple of what 6X writing needs (450 a second), against plain oracles of the
// same work (a bitwise EDC and parity by shift-and-add field arithmetic); the gain of the
// zero-data shortcut for blank sectors; and the write path (the write driver through an
// emulated session recorder) against a plain copy of the same bytes into memory. Best of
// several rounds, one run; ratios are what to compare.
//
// Usage: bench_cdwrite [rounds]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "burnlet/cddevice/DeviceRegistry.h"
#include "burnlet/cddevice/DiscWriter.h"
#include "burnlet/cddevice/SectorCoding.h"
#include "platform/EmulatedCdRecorder.h"
#include "platform/EmulatedScsiBus.h"

namespace {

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

// The plain oracles: a bitwise CRC and parity computed with field multiplications.
std::uint32_t BitwiseEdc(const std::uint8_t* d, int n) {
  std::uint32_t crc = 0;
  for (int i = 0; i < n; ++i)
    for (int bit = 0; bit < 8; ++bit) {
      const std::uint32_t in = ((d[i] >> bit) ^ crc) & 1;
      crc >>= 1;
      if (in) crc ^= 0xD8018001u;
    }
  return crc;
}
std::uint8_t GfMul(std::uint8_t x, std::uint8_t y) {
  std::uint16_t r = 0, a = x;
  for (; y; y >>= 1, a <<= 1) {
    if (a & 0x100) a ^= 0x11D;
    if (y & 1) r ^= a;
  }
  return static_cast<std::uint8_t>(r);
}
// Parity of one code: solves p0 + p1 = s0 and p0*a + p1 = s1 over each codeword.
void PlainParity(std::uint8_t* base, int majors, int minors, int majorStep, int minorStep, std::uint8_t* dest) {
  const int size = majors * minors;
  for (int m = 0; m < majors; ++m) {
    int index = (m >> 1) * majorStep + (m & 1);
    std::uint8_t s0 = 0, s1 = 0;
    for (int k = 0; k < minors; ++k) {
      s0 ^= base[index];
      s1 = static_cast<std::uint8_t>(GfMul(s1, 2) ^ base[index]);
      index = (index + minorStep) % size;
    }
    // Appending p0, p1: s1' = (s1*a + p0)*a + p1 = 0, s0 + p0 + p1 = 0.
    const std::uint8_t t = GfMul(GfMul(s1, 2), 2);  // s1 * a^2
    // p0 * (a + 1) = t + s0  ->  p0 = (t ^ s0) / (a + 1)
    static const std::uint8_t inverse3 = [] {
      for (int c = 1; c < 256; ++c)
        if (GfMul(static_cast<std::uint8_t>(c), 3) == 1) return static_cast<std::uint8_t>(c);
      return std::uint8_t{0};
    }();
    const std::uint8_t p0 = GfMul(static_cast<std::uint8_t>(t ^ s0), inverse3);
    dest[m] = p0;
    dest[m + majors] = static_cast<std::uint8_t>(s0 ^ p0);
  }
}
void PlainScramble(std::uint8_t* s) {
  unsigned reg = 1;
  for (int i = 12; i < kRaw; ++i) {
    unsigned v = 0;
    for (int bit = 0; bit < 8; ++bit) {
      v |= (reg & 1u) << bit;
      const unsigned fb = (reg ^ (reg >> 1)) & 1u;
      reg = (reg >> 1) | (fb << 14);
    }
    s[i] ^= static_cast<std::uint8_t>(v);
  }
}

class NullUi : public IDiscWriterUi {
 public:
  bool Progress(std::uint32_t, std::uint32_t) override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  constexpr int kSectors = 4500;  // one minute
  std::vector<std::uint8_t> user(2048 * kSectors), out(static_cast<std::size_t>(kRaw) * kSectors);
  std::mt19937 rng(1);
  for (auto& b : user) b = static_cast<std::uint8_t>(rng());

  const double library = BestSeconds(rounds, [&] {
    for (int i = 0; i < kSectors; ++i)
      BuildRawSector(out.data() + static_cast<std::size_t>(i) * kRaw, kSectorMode1, i, nullptr, user.data() + 2048 * i,
                     false, false, true);
  });
  std::vector<std::uint8_t> check(kRaw);
  const int plainSectors = 300;
  const double plain = BestSeconds(rounds, [&] {
    for (int i = 0; i < plainSectors; ++i) {
      std::uint8_t* s = out.data() + static_cast<std::size_t>(i) * kRaw;
      BuildRawSector(s, kSectorMode1, i, nullptr, user.data() + 2048 * i, false, false, false);  // header and data
      const std::uint32_t edc = BitwiseEdc(s, 2064);
      std::memcpy(s + 2064, &edc, 4);
      PlainParity(s + 12, 86, 24, 2, 86, s + 2076);
      PlainParity(s + 12, 52, 43, 86, 88, s + 2248);
      PlainScramble(s);
    }
  });
  const double blankFull = BestSeconds(rounds, [&] {
    for (int i = 0; i < kSectors; ++i) {
      std::uint8_t* s = out.data() + static_cast<std::size_t>(i) * kRaw;
      BuildRawSector(s, kSectorMode1, i, nullptr, user.data(), false, false, false);
      std::memset(s + 16, 0, 2048);
      std::memset(s + 2064, 0, 12);
      const std::uint32_t edc = ComputeSectorEdc(s);
      std::memcpy(s + 2064, &edc, 4);
      ComputeSectorEcc(s, false);
    }
  });
  const double blankZero = BestSeconds(rounds, [&] {
    for (int i = 0; i < kSectors; ++i)
      BuildRawSector(out.data() + static_cast<std::size_t>(i) * kRaw, kSectorMode1, i, nullptr, nullptr, false, false, false);
  });
  const double perSecond = kSectors / library;
  const double plainPerSecond = plainSectors / plain;
  std::printf("mode-1 sectors built and scrambled: %.0f a second = %.1f x 6X writing (450/s)\n", perSecond,
              perSecond / 450.0);
  std::printf("  plain oracles (bitwise EDC, field arithmetic, bit-stepped scrambler): %.0f a second; library %.1f x faster\n",
              plainPerSecond, perSecond / plainPerSecond);
  std::printf("blank mode-1 sectors: zero-data shortcut %.2f x faster than the full parity\n", blankFull / blankZero);

  // The write path: a 10-minute audio disc through the write driver and an emulated session
  // recorder, against copying the same bytes into memory.
  constexpr std::uint32_t kTrackBytes = 45000u * kRaw;
  std::vector<std::uint8_t> audio(kTrackBytes);
  for (auto& b : audio) b = static_cast<std::uint8_t>(rng());
  plat::EmulatedScsiBus bus(1);
  auto& emu = bus.Add(plat::ScsiAddress{0, 1, 0}, plat::MakeEmulatedRecorder("CDD2000", plat::EmulatedRecorderFamily::kSession));
  plat::InstallScsiTransport(&bus);
  InitAspi(false);
  ScanScsiBus(false);
  auto* recorder = dynamic_cast<CCdRecorder*>(FindDevice(kMaskRecorder, 0xFF, 0xFF, 0xFF));
  if (!recorder) return 1;
  NullUi ui;
  int failures = 0;
  const double write = BestSeconds(rounds, [&] {
    std::vector<AUDIOTRACKSOURCE> tracks(1);
    tracks[0].bytes = kTrackBytes;
    std::size_t at = 0;
    tracks[0].read = [&](std::uint8_t* b, std::uint32_t n) {
      std::memcpy(b, audio.data() + at, n);
      at += n;
      return true;
    };
    if (WriteAudioDisc(*recorder, tracks, DISCWRITEOPTIONS{}, ui).result != DiscWriteResult::kDone) failures++;
  });
  std::vector<std::uint8_t> copy(kTrackBytes);
  const double copied = BestSeconds(rounds, [&] {
    for (std::uint32_t at = 0; at < kTrackBytes; at += 27 * kRaw)
      std::memcpy(copy.data() + at, audio.data() + at, std::min<std::uint32_t>(27 * kRaw, kTrackBytes - at));
  });
  std::printf("10-minute disc through the write driver and the emulated recorder: %.3f s; plain copy %.3f s; ratio %.1f\n",
              write, copied, write / copied);
  std::printf("  (%s, %d failed rounds)\n", emu.Burn().finished ? "disc finished" : "disc NOT finished", failures);
  DeleteAllDevices();
  plat::InstallScsiTransport(nullptr);
  return 0;
}
