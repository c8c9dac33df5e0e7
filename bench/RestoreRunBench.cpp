// DeClick and ReTouch from the wave window against the click engine alone, on a generated
// 60 s stereo 44.1 kHz file with about five clicks a second (offscreen, fake audio, message
// boxes answered at once):
//  - DeClick: from the frame's command 40048 (dialog answered with All and Process) until the
//    result and detection windows have painted, against CDeClickStereoEngine::Run alone on
//    the same source; once with the setup's screen-saver option on (the program's default:
//    the run shows the screen-saver progress dialog) and once with it off;
//  - ReTouch: from 40049 on a 1 s selection (Left) until the compare panel is open and the
//    windows have painted, against CReTouchStereoEngine::Run alone over the same range.
// Each time is the best of three runs (the machine may be shared). Prints both times and
// their ratios. Usage: bench_restore_run [folder] (default /tmp).

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/FileApi.h"
#include "platform/UserServices.h"
#include "restore/DeClickDlg.h"
#include "restore/DeClickStereoEngine.h"
#include "restore/RestoreCompareDlg.h"
#include "restore/ReTouchStereoEngine.h"
#include "shell/binarywnd/BinaryWnd.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/app/RestoreHooks.h"
#include "shell/frame/SoundWindowFactory.h"
#include "shell/wavewnd/WaveWnd.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 3;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void WriteClickedFile(const std::string& path, int seconds) {
  const std::int64_t frames = 44100LL * seconds;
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
  std::vector<std::int16_t> data(static_cast<std::size_t>(frames * 2));
  std::uint32_t seed = 12345;
  for (std::int64_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / 44100.0;
    seed = seed * 1664525u + 1013904223u;
    const double noise = (static_cast<double>(seed >> 16) / 65536.0 - 0.5) * 300.0;
    double x = 3000.0 * std::sin(6.283185307 * 220.0 * t) + 1200.0 * std::sin(6.283185307 * 1375.0 * t) + noise;
    double y = 0.7 * x - noise;
    if (i % 8820 < 3 && i > 4000) {  // five clicks a second
      x += 12000.0;
      y -= 12000.0;
    }
    data[static_cast<std::size_t>(2 * i)] = static_cast<std::int16_t>(x);
    data[static_cast<std::size_t>(2 * i + 1)] = static_cast<std::int16_t>(y);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size() * 2));
}

// Answers the next DeClick or ReTouch dialog with act.
void AnswerNextDialog(std::function<void(CDeClickDlg&)> act) {
  auto* timer = new QTimer;
  timer->setInterval(1);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    auto* d = qobject_cast<CDeClickDlg*>(QApplication::activeModalWidget());
    if (!d) return;
    timer->stop();
    timer->deleteLater();
    act(*d);
  });
  timer->start();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("SONREST_AUDIO", "fake");
  const std::string folder = argc > 1 ? argv[1] : "/tmp";
  QApplication app(argc, argv);
  plat::RecordingUserServices user;
  const std::string work = folder + "/sonrest_bench_restore";
  std::filesystem::remove_all(work);
  std::filesystem::create_directories(work);
  const std::string source = work + "/take.wav";
  WriteClickedFile(source, 60);

  // The engine alone.
  CClickParams params;
  params.m_wInit = 1;
  CClickRunStats stats;
  double engineDeClick = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    const auto e0 = Clock::now();
    CDeClickStereoEngine engine;
    engine.SetProgressCallback([](double) { return 0; });
    engine.Run(&params, &stats, source.c_str(), (work + "/alone.wav").c_str(), (work + "/alone.det").c_str());
    engineDeClick = std::min(engineDeClick, Seconds(Clock::now() - e0));
  }

  CSoundWindowFactory factory;
  CMainMDIFrame frame(factory, work + "/settings");
  frame.Initialize();
  InstallRestoreHooks(frame);
  frame.resize(1600, 900);
  frame.show();
  auto* wave = dynamic_cast<CWaveWnd*>(frame.OpenSoundWindow(source, false));
  if (!wave) return 1;
  QCoreApplication::processEvents();
  ISoundWindow* result = nullptr;
  ISoundWindow* det = nullptr;
  // The best of kRuns DeClick commands with the setup's screen-saver option set to saver.
  auto commandDeClick = [&](int saver) {
    frame.Settings().screenSaver = saver;
    double best = 1e9;
    for (int run = 0; run < kRuns; ++run) {
      user.ScriptAnswers({plat::IDNO});  // not registered: no soundtree
      AnswerNextDialog([](CDeClickDlg& d) {
        d.OnCommand(CDeClickDlg::kRangeAllId);
        d.OnCommand(IDOK);
      });
      frame.ActivateWindow(wave);
      const auto c0 = Clock::now();
      frame.OnCommand(40048);
      result = frame.FindWindowByPath(frame.WorkingWaveName());
      det = frame.FindWorkingDetWindow();
      if (!result || !det) return -1.0;
      result->SubWindow()->repaint();
      det->SubWindow()->repaint();
      QCoreApplication::processEvents();
      best = std::min(best, Seconds(Clock::now() - c0));
    }
    return best;
  };
  // With the option on (the program's default) the run shows the screen-saver progress dialog.
  const double commandDeClickSaver = commandDeClick(1);
  const double commandDeClickPlain = commandDeClick(0);
  if (commandDeClickSaver < 0 || commandDeClickPlain < 0) {
    std::fprintf(stderr, "the DeClick command opened no result\n");
    return 1;
  }

  // ReTouch of one second in the middle.
  const std::int64_t first = 30 * 44100;
  const std::int64_t last = first + 44100;
  auto* binary = dynamic_cast<CBinaryWnd*>(det);
  for (int bit : binary->GetVisibleList()) binary->SetActiveBit(bit, bit == 2 || bit == 4);
  binary->ModifyBits(1, first + 20000, first + 20100);
  wave->SelectRange(first, last - 2);
  frame.ActivateWindow(wave);
  CClickParams retouch;
  retouch.m_bDetect = 0;
  retouch.m_bRange = 1;
  retouch.m_nFirst = static_cast<std::int32_t>(first);
  retouch.m_nLast = static_cast<std::int32_t>(last);
  retouch.m_nLargeBlocks = 0;
  retouch.m_bSpeechMode = 1;
  const std::string detCopy = work + "/alone_rt.det";
  std::filesystem::copy_file(frame.WorkingDetName(), detCopy);
  double engineReTouch = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    const auto r0 = Clock::now();
    CReTouchStereoEngine engine;
    engine.SetProgressCallback([](double) { return 0; });
    engine.Run(&retouch, nullptr, source.c_str(), (work + "/alone_rt.wav").c_str(), detCopy.c_str());
    engineReTouch = std::min(engineReTouch, Seconds(Clock::now() - r0));
  }

  auto* resultWave = dynamic_cast<CWaveWnd*>(result);
  double commandReTouch = 1e9;
  bool panel = true;
  for (int run = 0; run < kRuns; ++run) {
    user.ScriptAnswers({plat::IDOK, plat::IDOK});
    AnswerNextDialog([](CDeClickDlg& d) {
      d.OnCommand(CDeClickDlg::kLeft);
      d.OnCommand(IDOK);
    });
    frame.ActivateWindow(wave);
    // The previous run's Reject has drawn its windows again before this run starts.
    QCoreApplication::processEvents();
    const auto t0 = Clock::now();
    frame.OnCommand(40049);
    QCoreApplication::processEvents();
    commandReTouch = std::min(commandReTouch, Seconds(Clock::now() - t0));
    panel = panel && resultWave && resultWave->ComparePanel();
    if (resultWave) resultWave->OnCompareCommand(CRestoreCompareDlg::kReject);
  }

  std::printf("DeClick 60 s stereo, screen saver on:  command %.3f s, engine alone %.3f s, ratio %.2f\n",
              commandDeClickSaver, engineDeClick, commandDeClickSaver / engineDeClick);
  std::printf("DeClick 60 s stereo, screen saver off: command %.3f s, engine alone %.3f s, ratio %.2f\n",
              commandDeClickPlain, engineDeClick, commandDeClickPlain / engineDeClick);
  std::printf("ReTouch 1 s block:   command %.3f s, engine alone %.3f s, ratio %.2f%s\n", commandReTouch,
              engineReTouch, commandReTouch / engineReTouch, panel ? "" : " (no panel opened)");
  std::filesystem::remove_all(work);
  return 0;
}
