// Synchronised wave windows: four windows on four one-hour 44.1 kHz stereo files, and in the
// first one a page scroll through its scroll bar and a zoom by two (the Page Up and Page Down
// keys), each followed by the repaints it causes. Milliseconds per step with the set at Full
// (all four windows follow) and at None (only the first changes), and their ratio: about four
// means each window does its own work once; well above four shows repeated work. Runs
// offscreen.
// Usage: bench_sync [folder]: the folder (default /tmp) takes the generated files, removed
// at the end, and the frame's settings.

#include <QApplication>
#include <QScrollBar>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "shell/frame/MainMDIFrame.h"
#include "shell/frame/SoundWindowFactory.h"
#include "shell/wavewnd/WaveWnd.h"

namespace {

using Clock = std::chrono::steady_clock;

// A canonical stereo 16-bit file of frames frames, sparse but for a tone block every second.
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

QScrollBar* HorizontalBar(CWaveWnd& wave) {
  for (QScrollBar* bar : wave.findChildren<QScrollBar*>())
    if (bar->orientation() == Qt::Horizontal) return bar;
  return nullptr;
}

// Milliseconds per run of step, each followed by the repaints it caused.
template <typename Step>
double MsPerStep(int rounds, Step step) {
  const auto t0 = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    step(i);
    QCoreApplication::processEvents();
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / rounds;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::string folder = argc > 1 ? argv[1] : "/tmp";
  QApplication app(argc, argv);
  const std::int64_t frames = 44100LL * 3600;
  std::vector<std::string> paths;
  for (int i = 0; i < 4; ++i) {
    paths.push_back(folder + "/sonrest_bench_sync" + std::to_string(i) + ".wav");
    WriteHourFile(paths.back(), frames);
  }

  CSoundWindowFactory factory;
  CMainMDIFrame frame(factory, folder + "/sonrest_bench_settings");
  frame.Initialize();
  frame.resize(1800, 1000);
  frame.Settings().automaticStrip = 0;  // the windows keep the places given here
  std::vector<CWaveWnd*> windows;
  for (const std::string& path : paths) {
    auto* wave = dynamic_cast<CWaveWnd*>(frame.OpenSoundWindow(path, false));
    if (!wave) {
      std::fprintf(stderr, "cannot open %s\n", path.c_str());
      return 1;
    }
    wave->setGeometry(0, static_cast<int>(windows.size()) * 220, 800 + CSoundWnd::kLeftMargin + 20, 210);
    windows.push_back(wave);
  }
  QCoreApplication::processEvents();
  CWaveWnd& first = *windows.front();
  frame.ActivateWindow(&first);
  QScrollBar* bar = HorizontalBar(first);
  if (!bar) return 1;

  std::printf("%d windows of %d columns\n", static_cast<int>(windows.size()), first.GetColumnCount());
  const struct {
    const char* name;
    std::uint16_t set;
  } sets[] = {{"None", 0x4000}, {"Full", 0x8000}};
  double scroll[2] = {0, 0};
  double zoom[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    frame.Settings().syncSet = sets[k].set;
    first.SetResolution(100);
    first.SetDisplayStart(0, 0);
    QCoreApplication::processEvents();
    // Forward by pages, back to the start every 40 pages.
    scroll[k] = MsPerStep(200, [&](int i) {
      if (i % 40 == 0) bar->setValue(0);
      bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    });
    first.SetResolution(64);
    QCoreApplication::processEvents();
    zoom[k] = MsPerStep(200, [&](int i) {
      first.OnKeyDownWnd(i % 2 ? Qt::Key_PageDown : Qt::Key_PageUp, Qt::NoModifier);
    });
    std::printf("%-4s page scroll %.2f ms, zoom by two %.2f ms\n", sets[k].name, scroll[k], zoom[k]);
  }
  std::printf("Full / None: page scroll %.2f, zoom %.2f (four windows: about 4 is one pass each)\n",
              scroll[0] > 0 ? scroll[1] / scroll[0] : 0.0, zoom[0] > 0 ? zoom[1] / zoom[0] : 0.0);
  for (const std::string& path : paths) std::remove(path.c_str());
  return 0;
}
