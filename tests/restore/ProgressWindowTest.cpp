// The progress reports of the noise engine and the NoisePrint capture: which reports reach
// the window, and the source soundfile held open through a run (a window's file is otherwise
// reopened for every read) and given its settings back afterwards.

#include "restore/ProgressWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "restore/NoiseEngine.h"
#include "restore/NoisePrintCapture.h"
#include "restore/NoiseRunParams.h"
#include "tests/restore/NoiseTestSupport.h"

namespace {

using namespace noise_test;
using std::chrono::milliseconds;

// A progress window that records what reaches it and asks a probe at each report.
class ProbeWindow : public plat::IProgress {
 public:
  std::vector<int> percents;
  std::function<void()> probe;
  int answer = 0;
  int SetPercent(int percent) override {
    percents.push_back(percent);
    if (probe) probe();
    return answer;
  }
  void SetTitle(const std::string&) override {}
  void EnableAbort(bool) override {}
  void Close() override {}
};

TEST(ProgressThrottleTest, PassesChangedPercentsAndRepeatsOnlyAfterTheSilence) {
  ProbeWindow window;
  std::chrono::steady_clock::time_point now{};
  ProgressThrottle throttle(&window, [&now] { return now; });
  struct Step {
    milliseconds advance;
    int percent;
    bool reaches;
  };
  const Step steps[] = {
      {milliseconds(0), 0, true},     // the first report always
      {milliseconds(1), 0, false},    // a repeat soon after
      {milliseconds(1), 1, true},     // a change at once
      {milliseconds(99), 1, false},   // a repeat just inside the silence
      {milliseconds(1), 1, true},     // a repeat once the silence is over
      {milliseconds(0), 2, true},
      {milliseconds(500), 2, true},
      {milliseconds(0), 2, false},
  };
  std::vector<int> expected;
  for (const Step& s : steps) {
    now += s.advance;
    window.answer = 0;
    EXPECT_EQ(throttle.Report(s.percent), 0);
    if (s.reaches) expected.push_back(s.percent);
    EXPECT_EQ(window.percents, expected) << "percent " << s.percent << " after " << s.advance.count() << " ms";
  }
  // A stop comes back from the report that reaches the window.
  window.answer = 1;
  EXPECT_EQ(throttle.Report(3), 1);
  ProgressThrottle none(nullptr);
  EXPECT_EQ(none.Report(50), 0);
}

// A source that, as a wave window's file, is closed between accesses.
class WindowFile : public IWaveWindow {
 public:
  explicit WindowFile(const std::string& path) {
    EXPECT_TRUE(file.Open(path, OF_READ));
    file.SetCloseBetweenAccesses(1);
  }
  CWaveFile* GetFile() override { return &file; }
  CWaveFile file;
};

class SourceFileTest : public ::testing::Test {
 protected:
  std::string Source() {
    const std::string path = dir.File("source.wav");
    WriteSound(path, Interleave({signals::Noise(30000, 3, 1000), signals::Noise(30000, 4, 1000)}));
    return path;
  }
  testing_support::TempDir dir;
  plat::RecordingUserServices rec;
};

TEST_F(SourceFileTest, TheSourceStaysOpenThroughARunAndGetsItsSettingsBack) {
  const std::string path = Source();
  for (const bool capture : {false, true}) {
    SCOPED_TRACE(capture ? "capture" : "engine");
    WindowFile window(path);
    std::vector<bool> openAtReports;
    auto probe = [&] { openAtReports.push_back(window.file.IsHandleOpen()); };
    if (capture) {
      NoisePrintCaptureRequest request;
      request.window = &window;
      request.first = 0;
      request.last = 29999;
      request.progressParent = [&probe](ProgressKind) {
        auto progress = std::make_unique<ProbeWindow>();
        progress->probe = probe;
        return progress;
      };
      CNoisePrint print;
      EXPECT_EQ(CaptureNoisePrint(request, print), 0);
    } else {
      CNoiseRunParams params;
      params.parentWindow = &window;
      params.resultName = dir.File("result.wav");
      params.first = 0;
      params.last = 29999;
      params.frameSizeIndex = 2;
      params.overlapIndex = 4;
      params.smoothingIndex = 2;
      params.weightOrGain = 5.0f;
      params.progressCallback = [&probe](double) {
        probe();
        return 0;
      };
      CNoiseEngine engine(&params);
      ASSERT_TRUE(engine.IsOk());
      EXPECT_EQ(engine.Run(nullptr), 1);
    }
    ASSERT_FALSE(openAtReports.empty());
    EXPECT_EQ(std::count(openAtReports.begin(), openAtReports.end(), false), 0);
    // Afterwards the file is closed between accesses again, and expands 8-bit data as before.
    EXPECT_FALSE(window.file.IsHandleOpen());
    EXPECT_EQ(window.file.SetCloseBetweenAccesses(1), 1);
    EXPECT_EQ(window.file.SetExpand8Bit(1), 1);
  }
}

}  // namespace
