// Wave-window editing on a one-hour 44.1 kHz stereo file (635 MB): Cut of one second from
// the middle and Undo of it, each against `cp` of the whole file (both rewrite the file once,
// so a ratio near one means no work beyond the copy); Paste over of one second against a
// plain copy of that second's bytes into the file. Offscreen, through the frame's commands.
// Usage: bench_edit [folder]: the folder (default /tmp) takes the generated file, removed at
// the end, and the frame's settings.

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/UserServices.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/frame/SoundWindowFactory.h"
#include "shell/wavewnd/WaveWnd.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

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
  std::vector<char> block(1 << 20);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 7) % 251);
  std::int64_t left = frames * 4;
  while (left > 0) {
    const auto n = static_cast<std::streamsize>(std::min<std::int64_t>(left, static_cast<std::int64_t>(block.size())));
    out.write(block.data(), n);
    left -= n;
  }
}

double CpMs(const std::string& from, const std::string& to) {
  const auto t0 = Clock::now();
  const std::string command = "cp '" + from + "' '" + to + "'";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cp failed\n");
  const double ms = Ms(t0);
  std::remove(to.c_str());
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::string folder = argc > 1 ? argv[1] : "/tmp";
  QApplication app(argc, argv);
  plat::RecordingUserServices user;  // no box waits for an answer
  const std::int64_t frames = 44100LL * 3600;
  const std::string path = folder + "/sonrest_bench_edit.wav";
  WriteHourFile(path, frames);

  CSoundWindowFactory factory;
  auto frame = std::make_unique<CMainMDIFrame>(factory, folder + "/sonrest_bench_edit_settings");
  frame->Initialize();
  frame->resize(1000, 600);
  auto* wave = dynamic_cast<CWaveWnd*>(frame->OpenSoundWindow(path, false));
  if (!wave) {
    std::fprintf(stderr, "could not open %s\n", path.c_str());
    return 1;
  }
  QCoreApplication::processEvents();
  const std::int64_t middle = frames / 2;

  const double cp = CpMs(path, path + ".copy");
  wave->SelectRange(middle, middle + 44099);
  auto t0 = Clock::now();
  frame->OnCommand(202);  // Cut
  const double cut = Ms(t0);
  t0 = Clock::now();
  frame->OnCommand(201);  // Undo last edit
  const double undo = Ms(t0);
  const double cp2 = CpMs(path, path + ".copy");

  // Paste over one second (the buffer holds the second cut above) against writing the same
  // bytes into the file with plain stdio.
  wave->SetCursorPos(middle / 2, true, true, false);
  t0 = Clock::now();
  frame->OnCommand(206);  // Paste over
  const double paste = Ms(t0);
  std::vector<char> second(44100 * 4);
  t0 = Clock::now();
  {
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (f) {
      std::fseek(f, 44 + middle * 4, SEEK_SET);
      const std::size_t got = std::fread(second.data(), 1, second.size(), f);
      std::fseek(f, 44 + middle / 2 * 4, SEEK_SET);
      std::fwrite(second.data(), 1, got, f);
      std::fclose(f);
    }
  }
  const double plain = Ms(t0);

  const double cpMean = (cp + cp2) / 2;
  std::printf("cp of the whole file      %9.1f ms\n", cpMean);
  std::printf("Cut one second            %9.1f ms  ratio to cp %.2f\n", cut, cut / cpMean);
  std::printf("Undo the cut              %9.1f ms  ratio to cp %.2f\n", undo, undo / cpMean);
  std::printf("Paste over one second     %9.1f ms\n", paste);
  std::printf("plain copy of that second %9.1f ms  ratio %.1f\n", plain, paste / plain);
  for (const auto& message : user.Messages()) std::fprintf(stderr, "message: %s\n", message.text.c_str());
  frame.reset();
  std::remove(path.c_str());
  return 0;
}
