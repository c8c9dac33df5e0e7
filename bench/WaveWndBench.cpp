// Redraw of a wave window on a one-hour 44.1 kHz stereo file: milliseconds per redraw of a
// 1,600-column view after scrolling by a page, at whole-file, 1/100 and 1:1 resolution,
// against reading the same envelope alone; the coarse resolutions before and after the
// window's summary of the file exists, and the summary's build time against one plain
// read of the file. Runs offscreen.
// Usage: bench_wavewnd [folder]: the folder (default /tmp) takes the generated file, removed
// at the end, and the frame's settings.

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/FileApi.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/frame/SoundWindowFactory.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/WaveSummary.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// A canonical stereo 16-bit file of frames frames; the data are a sparse run of zeros
// except for a tone block every second, so that the file costs no disk space to speak of.
void WriteHourFile(const std::string& path, std::int64_t frames) {
  WAVEFILEHEADER h;
  h.channels = 2;
  h.sampleRate = 44100;
  h.blockAlign = 4;
  h.bytesPerSecond = 44100 * 4;
  h.bitsPerSample = 16;
  h.dataSize = static_cast<std::uint32_t>(frames * 4);
  h.riffSize = 36 + h.dataSize;
  std::uint8_t bytes[WAVEFILEHEADER::kSize];
  h.Encode(bytes);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  std::vector<char> tone(4 * 4410);
  for (std::size_t i = 0; i < tone.size(); i += 2) tone[i + 1] = static_cast<char>((i / 40) % 2 ? 60 : -60);
  for (std::int64_t s = 0; s + 4410 < frames; s += 44100) {
    out.seekp(static_cast<std::streamoff>(44 + s * 4));
    out.write(tone.data(), static_cast<std::streamsize>(tone.size()));
  }
  out.seekp(static_cast<std::streamoff>(44 + frames * 4 - 1));
  out.put(0);
}

// Milliseconds to read the whole file once with read() in 1 MiB pieces.
double PlainReadMs(const std::string& path) {
  const auto t0 = Clock::now();
  const int fd = ::open(path.c_str(), O_RDONLY);
  std::vector<char> buffer(1 << 20);
  while (fd >= 0 && ::read(fd, buffer.data(), buffer.size()) > 0) {
  }
  if (fd >= 0) ::close(fd);
  return Ms(Clock::now() - t0);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::string folder = argc > 1 ? argv[1] : "/tmp";
  QApplication app(argc, argv);
  const std::string path = folder + "/sonrest_bench_hour.wav";
  const std::int64_t frames = 44100LL * 3600;
  WriteHourFile(path, frames);

  CSoundWindowFactory factory;
  CMainMDIFrame frame(factory, folder + "/sonrest_bench_settings");
  frame.Initialize();
  frame.resize(1800, 600);
  const auto opened = Clock::now();
  auto* wave = dynamic_cast<CWaveWnd*>(frame.OpenSoundWindow(path, false));
  if (!wave) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    return 1;
  }
  wave->resize(1600 + CSoundWnd::kLeftMargin + 20, 400);
  QCoreApplication::processEvents();
  QImage image(wave->ClientWidth(), wave->ClientHeight(), QImage::Format_RGB32);
  {
    QPainter painter(&image);
    wave->SetResolution(static_cast<int>(std::min<std::int64_t>(frames / wave->GetColumnCount() + 1, 32768)));
    wave->Render(painter);
  }
  std::printf("open and first whole-file draw: %.1f ms (%d columns)\n", Ms(Clock::now() - opened),
              wave->GetColumnCount());

  CWaveFile reference;
  reference.Open(path, OF_READ);
  const int columns = wave->GetColumnCount();
  std::vector<std::int16_t> mins(static_cast<std::size_t>(columns) * 2), maxs(mins.size());
  const struct {
    int resolution;
    int turbo;
    const char* note;
  } before[] = {{1024, 0, " (no summary yet)"}, {8192, 0, " (no summary yet)"}, {32768, 0, " (no summary yet)"}},
    after[] = {{1024, 0, " (summary)"}, {8192, 0, " (summary)"}, {32768, 0, " (summary)"}, {100, 0, ""},
               {1, 0, ""}, {32768, 1, " (turbo)"}, {100, 1, " (turbo)"}};
  const auto measure = [&](const auto& run) {
    const int resolution = run.resolution;
    frame.Settings().turboPlotting = run.turbo;
    wave->SetResolution(resolution);
    const int rounds = 20;
    const std::int64_t page = static_cast<std::int64_t>(columns) * resolution;
    auto t0 = Clock::now();
    for (int i = 0; i < rounds; ++i) {
      wave->SetDisplayStart((i % 2 + 1) * page, 0);  // a new page each round: the cache is refilled
      QPainter painter(&image);
      wave->Render(painter);
    }
    const double redraw = Ms(Clock::now() - t0) / rounds;
    t0 = Clock::now();
    for (int i = 0; i < rounds; ++i) {
      reference.ReadEnvelope((i % 2 + 1) * page, columns, resolution, mins.data(), maxs.data(), run.turbo);
    }
    const double envelope = Ms(Clock::now() - t0) / rounds;
    std::printf("resolution %5d%s: redraw %.2f ms, envelope alone %.2f ms, ratio %.2f\n", resolution, run.note,
                redraw, envelope, envelope > 0 ? redraw / envelope : 0.0);
  };
  // The window starts its summary with its first coarse view and takes it in through the
  // event loop: until then it reads every frame, as without a summary.
  for (const auto& run : before) measure(run);

  const double plain = PlainReadMs(path);
  CWaveFile header;
  header.Open(path, OF_READ);
  const auto t0 = Clock::now();
  CWaveSummary summary;
  summary.Build(path, header.GetDataOffset(), 2, 16, frames, nullptr);
  const double build = Ms(Clock::now() - t0);
  std::printf("summary built in %.1f ms, one plain read of the file %.1f ms, ratio %.2f\n", build, plain,
              plain > 0 ? build / plain : 0.0);

  const auto waitStart = Clock::now();
  while (!wave->GetFile()->GetSummary() && Clock::now() - waitStart < std::chrono::seconds(60)) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  if (!wave->GetFile()->GetSummary()) std::printf("(the window's summary did not arrive within 60 s)\n");
  reference.SetSummary(std::make_shared<CWaveSummary>(std::move(summary)));
  for (const auto& run : after) measure(run);
  std::remove(path.c_str());
  return 0;
}
