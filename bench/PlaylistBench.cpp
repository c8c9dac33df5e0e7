// Loading a playlist of 10,000 entries (small soundfiles in one folder): the open that reads
// and checks the file and every soundfile, then fills the view, against reading the same
// playlist file and each soundfile's 44 header bytes with plain POSIX calls; and the view's
// refill alone. With sox's soxi on the PATH, also soxi reading the durations of the same
// files (one process for all of them). Offscreen; prints times and ratios.
// Usage: bench_playlist [entries] [runs]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QListWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "burnlet/BurnletApp.h"
#include "burnlet/BurnletDoc.h"
#include "burnlet/BurnletView.h"
#include "platform/UserServices.h"
#include "storage/WaveFile.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

template <class F>
double Best(int runs, F&& f) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    f();
    best = std::min(best, Seconds(start));
  }
  return best;
}

std::string MakeFolder() {
  char name[] = "/tmp/burnlet-bench-XXXXXX";
  const char* made = mkdtemp(name);
  return made ? made : "";
}

void WriteSoundfile(const std::string& path, int index) {
  WAVEFILEHEADER h;
  h.channels = 2;
  h.sampleRate = 44100;
  h.bitsPerSample = 16;
  h.blockAlign = 4;
  h.bytesPerSecond = 44100 * 4;
  h.dataSize = 400;
  h.riffSize = 36 + h.dataSize;
  std::uint8_t bytes[44 + 400] = {};
  h.Encode(bytes);
  bytes[44] = static_cast<std::uint8_t>(index);
  const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  if (fd < 0 || write(fd, bytes, sizeof bytes) != static_cast<ssize_t>(sizeof bytes)) std::abort();
  close(fd);
}

// The baseline: the playlist file read whole, and each soundfile's header read.
std::size_t PosixBaseline(const std::string& list, const std::vector<std::string>& files) {
  std::size_t total = 0;
  std::vector<char> bytes(1 << 20);
  int fd = open(list.c_str(), O_RDONLY);
  for (ssize_t n; (n = read(fd, bytes.data(), bytes.size())) > 0;) total += static_cast<std::size_t>(n);
  close(fd);
  for (const std::string& f : files) {
    fd = open(f.c_str(), O_RDONLY);
    char header[44];
    total += static_cast<std::size_t>(read(fd, header, sizeof header));
    struct stat st {};
    fstat(fd, &st);
    total += static_cast<std::size_t>(st.st_size);
    close(fd);
  }
  return total;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  const int entries = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  plat::RecordingUserServices quiet;
  SelectBurnletEnvironment();

  const std::string folder = MakeFolder();
  std::vector<std::string> files;
  CBurnletDoc source;
  source.SetDirectory(folder);
  for (int i = 0; i < entries; ++i) {
    files.push_back(folder + "/track" + std::to_string(i) + ".wav");
    WriteSoundfile(files.back(), i);
    source.AppendEntry(CWaveFileInfo(files.back(), "track" + std::to_string(i), 1, 444));
  }
  const std::string list = folder + "/list.bpl";
  source.OnSaveDocument(list);

  CBurnletDoc doc;
  CBurnletView view(doc, nullptr);
  doc.onUpdate = [&view](int hint) { view.UpdatePlaylistList(); (void)hint; };
  const double ours = Best(runs, [&] {
    if (!doc.OnOpenDocument(list) || doc.GetCount() != entries) std::abort();
  });
  std::size_t sink = 0;
  const double posix = Best(runs, [&] { sink += PosixBaseline(list, files); });
  const double refill = Best(runs, [&] { view.UpdatePlaylistList(); });
  if (view.PlaylistBox()->count() != entries || !quiet.Messages().empty()) std::abort();

  std::printf("Playlist of %d soundfiles (best of %d runs)\n", entries, runs);
  std::printf("  open, check every soundfile, fill the view  %8.4f s\n", ours);
  std::printf("  POSIX: read the list, 44 header bytes each %8.4f s   ratio %6.2f\n", posix, ours / posix);
  std::printf("  the view's refill alone                     %8.4f s   ratio %6.2f of POSIX\n", refill,
              refill / posix);
  if (std::system("command -v soxi >/dev/null 2>&1") == 0) {
    const std::string command = "cd " + folder + " && ls track*.wav | xargs soxi -D >/dev/null 2>&1";
    const double soxi = Best(std::min(runs, 3), [&] {
      if (std::system(command.c_str()) != 0) std::abort();
    });
    std::printf("  soxi -D over the same files                 %8.4f s   ours / soxi %6.2f\n", soxi, ours / soxi);
  }
  for (const std::string& f : files) unlink(f.c_str());
  unlink(list.c_str());
  rmdir(folder.c_str());
  return sink == 0 ? 1 : 0;
}
