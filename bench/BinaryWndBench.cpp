// The binary window on a one-hour stereo detection file (158,760,000 positions at 44.1 kHz,
// about five clicks a second in either channel and a marked block every minute): the redraw
// of a 1,600-column view at resolutions 1, 100 and 32,768 (the column cache read anew, then
// painted) and a half-page scroll at each, in milliseconds and as a ratio to reading the same
// columns with CDetFile alone; the positions read per scroll (only the new columns should be);
// and a whole-file Find bits that finds nothing against a sequential read of the file.
// Runs offscreen. Usage: bench_binarywnd [folder]: the folder (default /tmp) takes the
// generated file, removed at the end, and the frame's settings.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/FileApi.h"
#include "platform/UserServices.h"
#include "shell/binarywnd/BinaryWnd.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/frame/SoundWindowFactory.h"
#include "storage/DetFile.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int64_t kPositions = 44100LL * 3600;

double MsSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

bool WriteHourFile(const std::string& path) {
  CDetFile det;
  if (!det.Open(path, OF_CREATE | OF_READWRITE)) return false;
  std::mt19937 random(11);
  const std::int64_t chunk = 44100 * 10;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(chunk));
  for (std::int64_t at = 0; at < kPositions; at += chunk) {
    std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
    for (int k = 0; k < 50; ++k) bytes[random() % bytes.size()] = random() % 2 ? 2 : 8;
    // A marked block of 0.2 s each minute.
    if (at % (44100 * 60) == 0)
      std::fill(bytes.begin() + 1000, bytes.begin() + 1000 + 8820, std::uint8_t{4});
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(chunk, kPositions - at));
    if (det.Write(bytes.data(), n) != n) return false;
  }
  det.Close();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::string folder = argc > 1 ? argv[1] : "/tmp";
  QApplication app(argc, argv);
  plat::RecordingUserServices user;  // Find bits' "not found" is recorded, not shown
  const std::string path = folder + "/sonrest_bench_binary.det";
  auto t0 = Clock::now();
  if (!WriteHourFile(path)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return 1;
  }
  std::printf("wrote %lld positions in %.0f ms\n", static_cast<long long>(kPositions), MsSince(t0));

  CSoundWindowFactory factory;
  CMainMDIFrame frame(factory, folder + "/sonrest_bench_settings");
  frame.Initialize();
  frame.resize(1900, 700);
  frame.Settings().automaticStrip = 0;
  auto* window = dynamic_cast<CBinaryWnd*>(frame.OpenSoundWindow(path, true));
  if (!window) return 1;
  window->setGeometry(0, 0, 1600 + CSoundWnd::kLeftMargin + 40, 400);
  QCoreApplication::processEvents();
  const int columns = window->GetColumnCount();
  std::printf("%d columns\n", columns);
  QImage image(window->ClientWidth(), window->ClientHeight(), QImage::Format_RGB32);
  CDetFile reader;
  reader.Open(path, OF_READ);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(columns));

  for (int resolution : {1, 100, 32768}) {
    window->SetResolution(resolution);
    // Far enough from the end that every scroll below reads whole columns.
    const std::int64_t start = resolution == 32768 ? 0 : kPositions / 3;
    const int rounds = resolution == 32768 ? 3 : 20;
    // Redraw: the cache read anew (another start each time), then painted.
    t0 = Clock::now();
    for (int i = 0; i < rounds; ++i) {
      window->SetDisplayStart(start + i * 7, 0);
      QPainter painter(&image);
      window->Render(painter);
    }
    const double redraw = MsSince(t0) / rounds;
    t0 = Clock::now();
    for (int i = 0; i < rounds; ++i)
      CBinaryWnd::ReadColumns(reader, start + i * 7, columns, resolution, out.data());
    const double read = MsSince(t0) / rounds;
    // Half-page scrolls forward: only the new columns are read.
    const std::int64_t page = static_cast<std::int64_t>(columns / 2) * resolution;
    window->SetDisplayStart(start, 0);
    window->SetDisplayStart(page, 1);  // the view on the grid of the scrolls that follow
    const std::int64_t before = window->PositionsRead();
    t0 = Clock::now();
    for (int i = 1; i <= rounds; ++i) {
      window->SetDisplayStart(page, 1);
      QPainter painter(&image);
      window->Render(painter);
    }
    const double scroll = MsSince(t0) / rounds;
    const double perScroll = static_cast<double>(window->PositionsRead() - before) / rounds;
    t0 = Clock::now();
    for (int i = 1; i <= rounds; ++i)
      CBinaryWnd::ReadColumns(reader, start + i * page + (columns - columns / 2) * static_cast<std::int64_t>(resolution),
                              columns / 2, resolution, out.data());
    const double scrollRead = MsSince(t0) / rounds;
    std::printf("resolution %5d: redraw %8.2f ms (read alone %8.2f ms, ratio %.2f); half-page scroll %8.2f ms "
                "(read of the new columns alone %8.2f ms, ratio %.2f), %.0f positions read per scroll (%lld new)\n",
                resolution, redraw, read, read > 0 ? redraw / read : 0.0, scroll, scrollRead,
                scrollRead > 0 ? scroll / scrollRead : 0.0, perScroll, static_cast<long long>(page));
  }

  // A whole-file Find bits that finds nothing (no run of 32,767 flagged positions).
  window->SetResolution(1);
  window->SetCursorPos(0, true, true, false);
  t0 = Clock::now();
  window->FindBits(0x7FFF, true);
  const double find = MsSince(t0);
  t0 = Clock::now();
  std::vector<std::uint8_t> block(0x10000);
  reader.Seek(0, 0);
  std::int64_t total = 0;
  for (std::int32_t got; (got = reader.Read(block.data(), static_cast<std::int32_t>(block.size()))) > 0;) total += got;
  const double sequential = MsSince(t0);
  std::printf("Find bits over the whole file %.0f ms, sequential read of %lld positions %.0f ms, ratio %.2f\n", find,
              static_cast<long long>(total), sequential, sequential > 0 ? find / sequential : 0.0);
  reader.Close();
  window->close();
  QCoreApplication::processEvents();
  std::remove(path.c_str());
  return 0;
}
