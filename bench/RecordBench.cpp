// Recording through the Record dialog on the fake input device, offscreen:
// - paced by the wall clock: N seconds (default 60) of 44.1 kHz stereo 16-bit at 8 buffers a
//   second while the user-interface thread is loaded by a synchronised redraw of two one-hour
//   wave windows every 100 ms: the frames lost (the clock's frames against the frames in the
//   file; 0 wanted) and the longest a filled buffer waited between the device handing it back
//   and the dialog handling it, against the 2 s the 16 buffers hold;
// - on the virtual clock: the time from Stop to a closed file with its header after 1 minute
//   and after 1 hour of recording, and their ratio (1 when stopping does not grow with the
//   recording).
//
// Usage: bench_record [seconds of paced recording, default 60]

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/EventPoster.h"
#include "platform/FakeAudioSystem.h"
#include "platform/FileApi.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/wavewnd/RecordDlg.h"
#include "shell/frame/SoundWindowFactory.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/SetupRecord.h"
#include "storage/WaveFile.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kRate = 44100;

// Runs the fake's notifications in the Qt loop and keeps the longest wait of one.
class TimingPoster : public plat::IEventPoster {
 public:
  void Post(std::function<void()> call) override {
    const Clock::time_point posted = Clock::now();
    QMetaObject::invokeMethod(
        &context_,
        [this, posted, call = std::move(call)] {
          longest = std::max(longest, Clock::now() - posted);
          call();
        },
        Qt::QueuedConnection);
  }
  Clock::duration longest{};

 private:
  QObject context_;
};

// A one-hour 44.1 kHz stereo 16-bit soundfile of silence, sparse on disk.
bool MakeHourFile(const std::string& path) {
  CWaveFile file;
  if (!file.Open(path, OF_CREATE | OF_READWRITE)) return false;
  WAVEFILEHEADER header;
  header.channels = 2;
  header.sampleRate = kRate;
  header.blockAlign = 4;
  header.bytesPerSecond = kRate * 4;
  file.SetHeader(header);
  file.SeekFrame(std::int64_t{kRate} * 3600 - 1, 0);
  const std::uint8_t frame[4] = {0, 0, 0, 0};
  file.WriteFrames(frame, 1);
  file.WriteHeader();
  file.Close();
  return true;
}

void Run(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();

  TimingPoster poster;
  plat::FakeAudioSystem fake(poster);
  plat::InstallAudioSystem(&fake);
  CSoundWindowFactory factory;
  CMainMDIFrame frame(factory, folder + "/settings");
  frame.Initialize();
  frame.resize(1200, 700);
  frame.show();
  for (const char* name : {"/a.wav", "/b.wav"}) {
    if (!MakeHourFile(folder + name) || !frame.OpenSoundWindow(folder + name, false)) {
      std::fprintf(stderr, "could not make the one-hour files\n");
      return 1;
    }
  }
  auto* a = dynamic_cast<CWaveWnd*>(frame.FindWindowByPath(folder + "/a.wav"));
  auto* b = dynamic_cast<CWaveWnd*>(frame.FindWindowByPath(folder + "/b.wav"));
  frame.OnTile();
  QCoreApplication::processEvents();

  SetupSettings settings;  // 8 record buffers a second
  LastRecordFormat() = {false, kRate, kRate, 16};

  // --- Paced by the wall clock, under load ---
  {
    CRecordDlg dialog(folder + "/paced.wav", nullptr, true, true, settings, &frame);
    dialog.OnInitDialog();
    dialog.show();
    QTimer pace;
    Clock::time_point last = Clock::now();
    Clock::duration longestGap{};  // the pacing itself waits for the loop as a buffer does
    QObject::connect(&pace, &QTimer::timeout, [&] {
      const Clock::time_point now = Clock::now();
      longestGap = std::max(longestGap, now - last);
      fake.Advance(std::chrono::duration_cast<std::chrono::microseconds>(now - last));
      last = now;
    });
    QTimer load;
    std::int64_t step = 0;
    QObject::connect(&load, &QTimer::timeout, [&] {
      step = (step + 7919) % 3600;
      a->SetDisplayStart(step * kRate, 0);
      frame.Synchronize(a, kSyncAll);
      a->Redraw();
      b->Redraw();
    });
    dialog.OnRecordButton();
    const std::chrono::microseconds startClock = fake.Now();
    last = Clock::now();
    pace.start(5);
    load.start(100);
    poster.longest = {};
    longestGap = {};
    Run(seconds * 1000);
    load.stop();
    pace.stop();
    const auto clockFrames =
        static_cast<std::int64_t>((fake.Now() - startClock).count() * std::int64_t{kRate} / 1000000);
    // A buffer fills at most one pacing gap before the fake hands it over, then waits in the queue.
    const Clock::duration longest = poster.longest + longestGap;
    dialog.OnStopButton();
    std::printf("paced %d s of 44.1 kHz stereo at 8 buffers/s under a synchronised redraw every 100 ms:\n",
                seconds);
    std::printf("  frames on the clock %lld, in the file %lld, lost %lld\n", static_cast<long long>(clockFrames),
                static_cast<long long>(dialog.End()), static_cast<long long>(clockFrames - dialog.End()));
    std::printf("  longest wait of a filled buffer %.3f s (pacing gap %.3f + queue %.3f) = %.3f of the 2 s the "
                "buffers hold\n",
                Seconds(longest), Seconds(longestGap), Seconds(poster.longest), Seconds(longest) / 2.0);
    dialog.OnCancel();
  }

  // --- Stop to a closed file on the virtual clock ---
  double stopTimes[2] = {0, 0};
  const int minutes[2] = {1, 60};
  for (int i = 0; i < 2; ++i) {
    CRecordDlg dialog(folder + "/long" + std::to_string(i) + ".wav", nullptr, true, true, settings, &frame);
    dialog.OnInitDialog();
    dialog.show();
    dialog.OnRecordButton();
    for (int s = 0; s < minutes[i] * 60; ++s) {
      fake.Advance(std::chrono::seconds(1) + std::chrono::milliseconds(s % 3 == 0 ? 37 : 0));
      QCoreApplication::processEvents();
    }
    const Clock::time_point start = Clock::now();
    dialog.OnStopButton();
    stopTimes[i] = Seconds(Clock::now() - start);
    std::printf("stop to closed file after %d min: %.4f s (file %lld frames)\n", minutes[i], stopTimes[i],
                static_cast<long long>(dialog.End()));
    dialog.OnCancel();
    plat::DeletePath(folder + "/long" + std::to_string(i) + ".wav");
  }
  std::printf("ratio 1 h / 1 min: %.2f\n", stopTimes[0] > 0 ? stopTimes[1] / stopTimes[0] : 0.0);
  plat::InstallAudioSystem(nullptr);
  return 0;
}
