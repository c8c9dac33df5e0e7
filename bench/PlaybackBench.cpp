// Playback from a wave window on a two-minute 44.1 kHz stereo 16-bit file, offscreen, through
// the fake device paced by the wall clock:
// - the time to fill one play buffer from the file (a seek and a read of one buffer's frames,
//   as the playback refills each buffer the device hands back), mean and worst over the file,
//   as a ratio to the buffer's playing time, from the page cache and after the file's pages
//   were dropped from it;
// - the user-interface thread's CPU time per second of sound during Play all, with the whole
//   file in view and zoomed in with Play and Show off and on, against the pacing timer alone;
//   with the paint events of the window per second, how often the cursor moved (to another
//   position, and to another pixel column), how often its view moved, and the longest the loop
//   left the pacing timer waiting, against the sound the queued buffers hold. The CPU ratio is
//   given as measured and without the pacing timer's own share, which the program does not
//   have.
// Ratios well below 1 mean the sound cannot run dry on a machine like this one.
//
// Usage: bench_playback [seconds of sound per Play all run, default 12]

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/EventPoster.h"
#include "platform/FakeAudioSystem.h"
#include "platform/FileApi.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/frame/SoundWindowFactory.h"
#include "shell/wavewnd/WavePlayback.h"
#include "shell/wavewnd/WaveWnd.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kRate = 44100;
constexpr int kAlign = 4;  // stereo 16-bit [bytes/frame]
constexpr std::int64_t kFileSeconds = 120;
constexpr int kPaceMs = 5;  // the fake device's clock moves this often
constexpr unsigned kPlayAll = 1001;

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A canonical stereo 16-bit file of two tones with a little noise, every byte written, so that
// reads come from real data.
void WriteFile(const std::string& path, std::int64_t frames) {
  WAVEFILEHEADER h;
  h.channels = 2;
  h.sampleRate = kRate;
  h.blockAlign = kAlign;
  h.bytesPerSecond = kRate * kAlign;
  h.bitsPerSample = 16;
  h.dataSize = static_cast<std::uint32_t>(frames * kAlign);
  h.riffSize = 36 + h.dataSize;
  std::uint8_t bytes[WAVEFILEHEADER::kSize];
  h.Encode(bytes);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  std::vector<std::int16_t> block(static_cast<std::size_t>(kRate) * 2);
  std::uint32_t noise = 12345;
  for (std::int64_t start = 0; start < frames; start += kRate) {
    const std::int64_t n = std::min<std::int64_t>(kRate, frames - start);
    for (std::int64_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(start + i) / kRate;
      noise = noise * 1664525u + 1013904223u;
      const double hiss = static_cast<double>(noise >> 20) - 2048.0;
      block[static_cast<std::size_t>(2 * i)] =
          static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * t) + hiss);
      block[static_cast<std::size_t>(2 * i + 1)] =
          static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 660 * t) - hiss);
    }
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n * kAlign));
  }
}

// Asks the kernel to drop the file's pages from its cache; answers the share of pages still
// cached afterwards (0 when they all went), or -1 when it could not tell.
double DropFromCache(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return -1;
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  double cached = -1;
  const off_t size = ::lseek(fd, 0, SEEK_END);
  const long page = ::sysconf(_SC_PAGESIZE);
  if (size > 0 && page > 0) {
    void* map = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
    if (map != MAP_FAILED) {
      std::vector<unsigned char> resident(static_cast<std::size_t>((size + page - 1) / page));
      if (::mincore(map, static_cast<std::size_t>(size), resident.data()) == 0) {
        const auto in =
            std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; });
        cached = static_cast<double>(in) / static_cast<double>(resident.size());
      }
      ::munmap(map, static_cast<std::size_t>(size));
    }
  }
  ::close(fd);
  return cached;
}

// Fills buffers of buffersPerSecond from the start of the file to its end, each by a seek and
// a read as the playback does, and prints the mean and worst time against a buffer's play time.
void TimeFills(const std::string& path, int buffersPerSecond, const char* what, bool dropCache) {
  std::string note;
  if (dropCache) {
    const double cached = DropFromCache(path);
    char text[64];
    if (cached < 0) {
      std::snprintf(text, sizeof text, " (cache state unknown)");
    } else {
      std::snprintf(text, sizeof text, " (%.0f%% still cached)", cached * 100);
    }
    note = text;
  }
  CWaveFile file;
  if (!file.OpenWithFormat(path, OF_READ, nullptr)) {
    std::printf("cannot open %s\n", path.c_str());
    return;
  }
  file.SetExpand8Bit(0);
  WAVEFILEHEADER header;
  file.GetHeader(&header);
  const auto frames =
      static_cast<std::int32_t>(CWavePlayback::BufferBytes(header, buffersPerSecond) / header.blockAlign);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(frames) * header.blockAlign);
  const std::int64_t length = file.GetLengthFrames();
  double total = 0;
  double worst = 0;
  int fills = 0;
  for (std::int64_t pos = 0; pos < length; pos += frames) {
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(frames, length - pos));
    const auto t0 = Clock::now();
    std::int32_t got = -1;
    if (file.SeekFrame(pos, 0) >= 0) got = file.ReadFrames(buffer.data(), n);
    const double dt = std::chrono::duration<double>(Clock::now() - t0).count();
    if (got != n) {
      std::printf("read failed at frame %lld\n", static_cast<long long>(pos));
      return;
    }
    total += dt;
    worst = std::max(worst, dt);
    ++fills;
  }
  file.Close();
  const double play = static_cast<double>(frames) / header.sampleRate;
  const double mean = total / fills;
  std::printf(
      "fill, %2d buffers/s, %-22s %7.1f us mean, %7.1f us worst per buffer of %.1f ms: ratio %.6f, "
      "worst %.6f%s\n",
      buffersPerSecond, what, mean * 1e6, worst * 1e6, play * 1e3, mean / play, worst / play, note.c_str());
}

// Moves the fake device's clock on by the wall time since the last tick, from a timer of the
// user-interface thread, so that the sound plays in real time and every buffer's return is
// its own event. Keeps the longest wait between ticks; after `stopAfter` of sound in a run,
// presses Space in `target` once.
class Pacer {
 public:
  explicit Pacer(plat::FakeAudioSystem& fake) : fake_(fake) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kPaceMs);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { Tick(); });
    wall_.start();
    timer_.start();
  }

  void Arm(CWaveWnd* target, std::chrono::microseconds stopAfter) {
    target_ = target;
    stopAt_ = fake_.Now() + stopAfter;
    longestGapNs_ = 0;
    lastTickNs_ = wall_.nsecsElapsed();
    pages_ = 0;
    shownStart_ = target ? target->GetDisplayStart() : 0;
    cursorMoves_ = 0;
    columnMoves_ = 0;
    shownCursor_ = target ? target->GetCursor() : 0;
    shownColumn_ = target ? target->PosToPixel(shownCursor_) : 0;
  }
  // Times the cursor moved to another position, and to another pixel column, while it played.
  int CursorMoves() const { return cursorMoves_; }
  int ColumnMoves() const { return columnMoves_; }
  double LongestGapMs() const { return static_cast<double>(longestGapNs_) / 1e6; }
  // Times the view moved while the sound played.
  int Pages() const { return pages_; }

 private:
  void Tick() {
    const qint64 now = wall_.nsecsElapsed();
    longestGapNs_ = std::max(longestGapNs_, now - lastTickNs_);
    lastTickNs_ = now;
    const qint64 micros = now / 1000 - advancedUs_;
    advancedUs_ += micros;
    fake_.Advance(std::chrono::microseconds(micros));
    if (target_ && target_->GetDisplayStart() != shownStart_) {
      shownStart_ = target_->GetDisplayStart();
      ++pages_;
    }
    if (target_ && target_->GetCursor() != shownCursor_) {
      shownCursor_ = target_->GetCursor();
      ++cursorMoves_;
      const int column = target_->PosToPixel(shownCursor_);
      if (column != shownColumn_) ++columnMoves_;
      shownColumn_ = column;
    }
    if (target_ && fake_.Now() >= stopAt_) {
      QWidget* target = target_;
      target_ = nullptr;
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
      QCoreApplication::sendEvent(target, &press);
    }
  }

  plat::FakeAudioSystem& fake_;
  QTimer timer_;
  QElapsedTimer wall_;
  qint64 advancedUs_ = 0;
  qint64 lastTickNs_ = 0;
  qint64 longestGapNs_ = 0;
  CWaveWnd* target_ = nullptr;
  std::chrono::microseconds stopAt_{0};
  int pages_ = 0;
  std::int64_t shownStart_ = 0;
  int cursorMoves_ = 0;
  int columnMoves_ = 0;
  std::int64_t shownCursor_ = 0;
  int shownColumn_ = 0;
};

// Counts the paint events of a window and its children while it lives.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget& window) : window_(window) { qApp->installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (event->type() == QEvent::Paint && receiver->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(receiver);
      if (widget == &window_ || window_.isAncestorOf(widget)) ++paints;
    }
    return false;
  }

 private:
  QWidget& window_;
};

// Runs the device's notifications in the Qt loop as queued calls, as the program's own are.
class QtPoster : public plat::IEventPoster {
 public:
  void Post(std::function<void()> call) override {
    QMetaObject::invokeMethod(&context_, std::move(call), Qt::QueuedConnection);
  }

 private:
  QObject context_;
};

// Bytes the device has played of the buffers written from `from` on.
std::size_t PlayedBytes(const plat::FakeAudioSystem& fake, std::size_t from) {
  std::size_t bytes = 0;
  for (std::size_t i = from; i < fake.Played().size(); ++i) bytes += fake.Played()[i].playedBytes;
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const double seconds = argc > 1 ? std::max(std::atof(argv[1]), 1.0) : 12.0;
  QApplication app(argc, argv);
  QTemporaryDir dir;
  if (!dir.isValid()) {
    std::fprintf(stderr, "cannot make a temporary folder\n");
    return 1;
  }
  const std::string path = dir.filePath(QStringLiteral("bench.wav")).toStdString();
  WriteFile(path, kFileSeconds * kRate);
  std::printf("%lld s of 44100 Hz stereo 16-bit\n", static_cast<long long>(kFileSeconds));

  {
    // The playback's buffer size in window mode (the setup's default) and for other files.
    const SetupSettings defaults;
    for (const int perSecond : {defaults.playBuffersPerSecond, CWavePlayback::kOtherFileBuffersPerSecond}) {
      TimeFills(path, perSecond, "from the page cache:", false);
      TimeFills(path, perSecond, "from disk:", true);
    }
  }

  QtPoster poster;
  plat::FakeAudioSystem fake(poster);
  plat::InstallAudioSystem(&fake);
  {
    CSoundWindowFactory factory;
    CMainMDIFrame frame(factory, dir.filePath(QStringLiteral("settings")).toStdString());
    frame.Initialize();
    frame.resize(1800, 600);
    frame.show();
    auto* wave = dynamic_cast<CWaveWnd*>(frame.OpenSoundWindow(path, false));
    if (!wave) {
      std::fprintf(stderr, "cannot open %s\n", path.c_str());
      return 1;
    }
    wave->resize(1600 + CSoundWnd::kLeftMargin + 20, 400);
    QCoreApplication::processEvents();
    const std::int64_t frames = kFileSeconds * kRate;
    const int wholeFile = static_cast<int>(frames / wave->GetColumnCount() + 1);
    const int perBuffer = std::max(frame.Settings().playBuffersPerSecond, 1);
    const double queuedMs = 1000.0 * CWavePlayback::kBufferCount / perBuffer;

    Pacer pacer(fake);
    double pacerRatio = 0;
    {
      // The pacing timer alone, for as long as one run.
      QEventLoop idle;
      const double c0 = ThreadCpuSeconds();
      const auto t0 = Clock::now();
      pacer.Arm(nullptr, {});
      QTimer::singleShot(static_cast<int>(seconds * 1000 / 4), &idle, &QEventLoop::quit);
      idle.exec();
      const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
      const double cpu = ThreadCpuSeconds() - c0;
      pacerRatio = cpu / wall;
      std::printf("pacing timer alone:           %6.2f ms UI-thread CPU per second: ratio %.6f\n",
                  cpu * 1e3 / wall, cpu / wall);
    }

    // The whole file in view, then zoomed in to 100 frames a column (a page of about 3.6 s),
    // where Play and Show turns the pages as the cursor moves.
    const struct {
      const char* what;
      int resolution;
      int playAndShow;
    } runs[] = {{"whole file, Play and Show off", wholeFile, 0},
                {"1/100, Play and Show off", 100, 0},
                {"1/100, Play and Show on", 100, 1}};
    for (const auto& run : runs) {
      frame.Settings().playAndShow = run.playAndShow;
      wave->SetResolution(run.resolution);
      wave->SetDisplayStart(0, 0);
      wave->SetCursorPos(0, true, false, false);
      QCoreApplication::processEvents();
      const std::size_t from = fake.Played().size();
      PaintCounter counter(*wave);
      pacer.Arm(wave, std::chrono::microseconds(static_cast<std::int64_t>(seconds * 1e6)));
      const double c0 = ThreadCpuSeconds();
      frame.OnCommand(kPlayAll);
      const double cpu = ThreadCpuSeconds() - c0;
      const double played = static_cast<double>(PlayedBytes(fake, from)) / (kRate * kAlign);
      if (played <= 0) {
        std::printf("%-30s nothing played\n", run.what);
        continue;
      }
      std::printf(
          "%-30s %6.2f ms UI-thread CPU per second of %.1f s played: ratio %.6f, without the pacing timer "
          "%.6f\n",
          (std::string(run.what) + ":").c_str(), cpu * 1e3 / played, played, cpu / played,
          std::max(cpu / played - pacerRatio, 0.0));
      std::printf("%-30s cursor moves %.1f/s (to another column %.1f/s), %.1f paint events/s in the window\n", "",
                  pacer.CursorMoves() / played, pacer.ColumnMoves() / played, counter.paints / played);
      std::printf("%-30s %d view moves, longest wait %.1f ms of %.0f ms queued\n", "", pacer.Pages(),
                  pacer.LongestGapMs(), queuedMs);
    }
  }
  plat::InstallAudioSystem(nullptr);
  return 0;
}
