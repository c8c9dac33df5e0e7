// restore_gallery <folder>: renders the DeClick dialog in its three forms, the ReTouch form,
// the compare panel in both layouts and a reconciliation question to PNG files.

#include <QApplication>
#include <QDir>
#include <cstdio>

#include "restore/DeClickDlg.h"
#include "restore/RestoreCompareDlg.h"
#include "restore/RestoreHost.h"
#include "restore/RunQuestionDlg.h"
#include "ui/OverViewLite.h"
#include "ui/SharedFonts.h"

namespace {

// Fixed answers for every host query, so each run renders the same content; the setters and
// playback calls do nothing. Length 2646000 at 44100 per second is 60 seconds, and the selection
// is 1000..5000 with hi returned.
struct Host : IRestoreHost {
  std::string GetPathName() const override { return "/home/user/music/Session take 3.wav"; }
  std::int64_t GetCursor() const override { return 600000; }
  std::int64_t GetLength() const override { return 2646000; }
  int GetSampleRate() const override { return 44100; }
  std::int64_t GetSelection(std::int64_t& lo, std::int64_t& hi) const override {
    lo = 1000;
    hi = 5000;
    return hi;
  }
  int GetShownChannel() const override { return 0; }
  bool IsRegistered() const override { return false; }
  void MoveCursorTo(std::int64_t) override {}
  void PlaySourceRange(std::int64_t, std::int64_t, QWidget*) override {}
  void PlayOtherFile(const std::string&, std::int64_t, std::int64_t, QWidget*) override {}
  float GetLocalProcessingTime() const override { return 5.0f; }
  void SetLocalProcessingTime(float) override {}
  std::string GetWorkingWaveName() const override { return "/home/user/music/RESULT.WAV"; }
  std::string GetWorkingDetName() const override { return "/home/user/music/RESULT.DET"; }
  int CheckSourceDestination(const std::string&, const std::string&, bool, int) const override { return 0; }
  int CheckOverwrite(const std::string&, bool) const override { return 0; }
  void PostFrameCommand(unsigned) override {}
  bool ShowsFullPathNames() const override { return true; }
  void SetWorkingNames(const std::string&) override {}
  void SetSkipRegisterQuestion(bool) override {}
  void SetSelectionRange(std::int64_t, std::int64_t) override {}
  int RunDeClickPreview(std::int64_t, std::int64_t, const std::string&, const std::string&) override { return 0; }
};

// show and processEvents let the widget lay itself out and paint before grab. The image goes to
// folder/name.png, a failure is printed to stderr, and the widget is hidden so the next one
// renders alone.
bool Save(QWidget* widget, const QString& folder, const char* name) {
  widget->show();
  QApplication::processEvents();
  const QString path = folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
  const bool ok = widget->grab().save(path);
  if (!ok) std::fprintf(stderr, "could not write %s\n", qPrintable(path));
  widget->hide();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: restore_gallery <folder>\n");
    return 2;
  }
  // Without a display the offscreen platform is used; a value the caller already set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Fusion is set so the images do not depend on the platform's default style.
  QApplication::setStyle(QStringLiteral("Fusion"));
  const QString folder = QString::fromLocal8Bit(argv[1]);
  // The mkpath result is not checked; a folder that cannot be made shows up as failed saves.
  QDir().mkpath(folder);
  CreateSharedFonts();
  RegisterOverViewLiteClass();
  Host host;
  // These values are passed by pointer to all three DeClick dialogs, so a later dialog starts from
  // whatever an earlier one left in them.
  CClickParams params;
  int range = 2;
  std::int64_t first = 0, last = 0;
  bool ok = true;
  {
    // Each dialog sits in its own block so it is destroyed before the next one is built.
    CDeClickDlg d(&params, &host, 1, &range, false, &first, &last, "", "");
    d.OnInitDialog();
    ok &= Save(&d, folder, "declick");
  }
  {
    // The same dialog built with a different mode value, saved as declick_test.
    CDeClickDlg d(&params, &host, 0x11, &range, false, &first, &last, "", "");
    d.OnInitDialog();
    ok &= Save(&d, folder, "declick_test");
  }
  {
    ReTouchCandidates c;
    c.first = {-1, 0, 1000, 900};
    c.last = {-1, 9000, 5002, 5100};
    int flags = 0, reTouchRange = 0;
    // The ReTouch form is built from candidate positions; flags and reTouchRange receive what the
    // dialog writes.
    CDeClickDlg d(&params, &host, nullptr, c, &first, &last, &flags, &reTouchRange);
    d.OnInitDialog();
    ok &= Save(&d, folder, "retouch");
  }
  // Renders the compare panel in both layouts, named after its two- and three-way forms; a failing
  // Create also fails the run.
  for (bool three : {false, true}) {
    CRestoreCompareDlg panel([](unsigned) {}, 0, three);
    ok &= panel.Create(nullptr, nullptr);
    ok &= Save(&panel, folder, three ? "compare_233" : "compare_232");
  }
  {
    CRunQuestionDlg q(11011, "/home/user/music/RESULT.WAV has 2,600,000 positions; the source Session take 3.wav has 2,646,000.", nullptr);
    q.OnInitDialog();
    ok &= Save(&q, folder, "run_question_11011");
  }
  // The exit code is 0 only when every save and both Create calls succeeded, 1 otherwise, and 2
  // for missing arguments.
  return ok ? 0 : 1;
}
