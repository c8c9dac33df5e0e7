// DeNoise, DeHiss and NoisePrint's Take from the wave window against the noise engine and the
// capture alone, on a generated 60 s stereo 44.1 kHz file (music-like tones under noise, the
// first 2 s noise only), offscreen, fake audio, message boxes answered at once:
//  - Take: the NoisePrint dialog's Take (opened by the frame's command 40055) of the first
//    2 s, against CaptureNoisePrint of both channels alone over the same block;
//  - DeNoise: from the frame's command 40047 (dialog answered with All and Process, default
//    settings) until the result window has painted, against CNoiseEngine::Run alone on the
//    same source with the same settings and noiseprint;
//  - DeHiss: the same with 40050.
// The command runs show the progress windows a user sees (the screen-saver dialog for the
// runs, the program's plain progress dialog for the capture). Each time is the best of five
// runs (the machine may be shared). Prints both times and their ratios.
// Usage: bench_noise_run [folder] (default /tmp).

#include <QApplication>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/UserServices.h"
#include "restore/NoiseDlg.h"
#include "restore/NoiseEngine.h"
#include "restore/NoisePrintCapture.h"
#include "restore/NoisePrintDlg.h"
#include "restore/NoisePrintState.h"
#include "restore/NoiseRunParams.h"
#include "restore/NoiseSettings.h"
#include "restore/WaveWindow.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/app/NoiseHooks.h"
#include "shell/frame/SoundWindowFactory.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/WaveFile.h"
#include "ui/QtUserServices.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 5;
constexpr int kRate = 44100;
constexpr int kSeconds = 60;
constexpr int kLeadIn = 2;  // [s] noise only

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void WriteNoisyFile(const std::string& path) {
  const std::int64_t frames = static_cast<std::int64_t>(kRate) * kSeconds;
  WAVEFILEHEADER h;
  h.channels = 2;
  h.sampleRate = kRate;
  h.blockAlign = 4;
  h.bytesPerSecond = kRate * 4;
  h.bitsPerSample = 16;
  h.dataSize = static_cast<std::uint32_t>(frames * 4);
  h.riffSize = 36 + h.dataSize;
  std::uint8_t bytes[WAVEFILEHEADER::kSize];
  h.Encode(bytes);
  std::vector<std::int16_t> data(static_cast<std::size_t>(frames * 2));
  std::uint32_t seed = 4711;
  auto noise = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (static_cast<double>(seed >> 16) / 65536.0 - 0.5) * 1200.0;
  };
  for (std::int64_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double music = t < kLeadIn ? 0.0
                                     : 4000.0 * std::sin(6.283185307 * 220.0 * t) +
                                           1500.0 * std::sin(6.283185307 * 1375.0 * t) * std::sin(3.0 * t);
    data[static_cast<std::size_t>(2 * i)] = static_cast<std::int16_t>(music + noise());
    data[static_cast<std::size_t>(2 * i + 1)] = static_cast<std::int16_t>(0.8 * music + noise());
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size() * 2));
}

// The program's user services (its real progress dialogs) with every message box answered at
// once: No to a question (the register question), OK to a report.
class BenchUserServices : public CQtUserServices {
 public:
  BenchUserServices() { plat::InstallUserServices(this); }
  ~BenchUserServices() override { plat::InstallUserServices(nullptr); }
  BenchUserServices(const BenchUserServices&) = delete;
  BenchUserServices& operator=(const BenchUserServices&) = delete;
  int MessageBox(const std::string& text, unsigned style) override {
    ++boxes;
    last = text;
    return (style & 0xF) == plat::MB_YESNO || (style & 0xF) == plat::MB_YESNOCANCEL ? plat::IDNO : plat::IDOK;
  }
  int boxes = 0;
  std::string last;
};

class FileWindow : public IWaveWindow {
 public:
  explicit FileWindow(CWaveFile* file) : file_(file) {}
  CWaveFile* GetFile() override { return file_; }

 private:
  CWaveFile* file_;
};

// Acts on the next modal dialog of type T once it shows; the action runs from the dialog's
// own event loop.
template <typename T>
void AnswerNextDialog(std::function<void(T&)> act) {
  auto* timer = new QTimer;
  timer->setInterval(1);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    auto* d = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!d) return;
    timer->stop();
    timer->deleteLater();
    act(*d);
  });
  timer->start();
}

// Both channels' models of the lead-in, as Take computes them; false when they are unusable.
bool CaptureLeadIn(CWaveFile& source, CNoisePrint& print) {
  FileWindow window(&source);
  NoisePrintCaptureRequest request;
  request.window = &window;
  request.first = 0;
  request.last = static_cast<std::int64_t>(kLeadIn) * kRate - 1;
  request.channel = 1;
  if (CaptureNoisePrint(request, print) != 0) return false;
  request.channel = 0;
  if (CaptureNoisePrint(request, print) != 0) return false;
  return print.AllModelsUsable();
}

// The engine alone over the whole source with the tool's default settings.
double EngineAlone(const std::string& source, const std::string& out, bool deHiss) {
  CNoiseSettings settings;
  if (!deHiss) settings.value = kDeNoiseFirstValue;
  double best = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    CWaveFile file;
    if (!file.Open(source, OF_READ)) return -1.0;
    const auto t0 = Clock::now();
    CNoiseRunParams params;
    FillNoiseRunParams(params, settings, deHiss);
    params.sourceFile = &file;
    params.progressCallback = [](double) { return 0; };
    params.resultName = out;
    params.first = 0;
    params.last = static_cast<int>(file.GetLengthFrames()) - 1;
    CNoiseEngine engine(&params);
    if (!engine.IsOk() || engine.Run(nullptr) != 1) return -1.0;
    best = std::min(best, Seconds(Clock::now() - t0));
  }
  return best;
}

// The command from the frame with the dialog answered All and Process, until the result
// window has painted. The result is closed and deleted between runs, so that every run makes
// a new file as the first one does.
double Command(CMainMDIFrame& frame, CWaveWnd* wave, unsigned command) {
  double best = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    AnswerNextDialog<CNoiseDlg>([](CNoiseDlg& d) {
      d.OnCommand(CNoiseDlg::kAllId);
      QMetaObject::invokeMethod(&d, [&d] { d.OnCommand(IDOK); }, Qt::QueuedConnection);
    });
    frame.ActivateWindow(wave);
    const auto c0 = Clock::now();
    frame.OnCommand(command);
    ISoundWindow* result = frame.GetDestinationWindow();
    if (!result || result == wave) {
      std::fprintf(stderr, "command %u opened no result\n", command);
      return -1.0;
    }
    result->SubWindow()->repaint();
    QCoreApplication::processEvents();
    best = std::min(best, Seconds(Clock::now() - c0));
    const std::string path = result->GetPathName();
    result->SubWindow()->close();
    QCoreApplication::processEvents();
    std::filesystem::remove(path);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("SONREST_AUDIO", "fake");
  const std::string folder = argc > 1 ? argv[1] : "/tmp";
  QApplication app(argc, argv);
  BenchUserServices user;
  const std::string work = folder + "/sonrest_bench_noise_run";
  std::filesystem::remove_all(work);
  std::filesystem::create_directories(work);
  const std::string source = work + "/take.wav";
  WriteNoisyFile(source);

  // Take alone: both channels' capture of the lead-in.
  double captureAlone = 1e9;
  {
    CWaveFile file;
    if (!file.Open(source, OF_READ)) return 1;
    for (int run = 0; run < kRuns; ++run) {
      CNoisePrint print;
      const auto t0 = Clock::now();
      if (!CaptureLeadIn(file, print)) {
        std::fprintf(stderr, "the capture alone failed\n");
        return 1;
      }
      captureAlone = std::min(captureAlone, Seconds(Clock::now() - t0));
    }
  }

  CSoundWindowFactory factory;
  CMainMDIFrame frame(factory, work + "/settings");
  frame.Initialize();
  InstallNoiseHooks(frame);
  frame.Settings().screenSaver = 1;
  frame.resize(1600, 900);
  frame.show();
  auto* wave = dynamic_cast<CWaveWnd*>(frame.OpenSoundWindow(source, false));
  if (!wave) return 1;
  QCoreApplication::processEvents();

  // Take through the NoisePrint dialog of 40055.
  wave->SelectRange(0, static_cast<std::int64_t>(kLeadIn) * kRate - 1);
  double take = 1e9;
  AnswerNextDialog<CNoisePrintDlg>([&take](CNoisePrintDlg& d) {
    for (int run = 0; run < kRuns; ++run) {
      const auto t0 = Clock::now();
      d.OnTake();
      QCoreApplication::processEvents();
      take = std::min(take, Seconds(Clock::now() - t0));
    }
    QMetaObject::invokeMethod(&d, [&d] { d.OnCommand(IDOK); }, Qt::QueuedConnection);
  });
  frame.OnCommand(40055);
  if (!NoisePrints().current.present) {
    std::fprintf(stderr, "Take made no noiseprint\n");
    return 1;
  }
  wave->ClearSelection();

  // The engine alone uses the noiseprint Take made.
  const double engineDeNoise = EngineAlone(source, work + "/alone_dn.wav", false);
  const double engineDeHiss = EngineAlone(source, work + "/alone_dh.wav", true);
  if (engineDeNoise < 0 || engineDeHiss < 0) {
    std::fprintf(stderr, "the engine alone failed\n");
    return 1;
  }
  const double commandDeNoise = Command(frame, wave, 40047);
  const double commandDeHiss = Command(frame, wave, 40050);
  if (commandDeNoise < 0 || commandDeHiss < 0) return 1;

  std::printf("Take 2 s block:       dialog %.3f s, capture alone %.3f s, ratio %.2f\n", take, captureAlone,
              take / captureAlone);
  std::printf("DeNoise 60 s stereo:  command %.3f s, engine alone %.3f s, ratio %.2f\n", commandDeNoise,
              engineDeNoise, commandDeNoise / engineDeNoise);
  std::printf("DeHiss 60 s stereo:   command %.3f s, engine alone %.3f s, ratio %.2f\n", commandDeHiss,
              engineDeHiss, commandDeHiss / engineDeHiss);
  std::filesystem::remove_all(work);
  return 0;
}
