// Renders the Toolbox dialogs of the conversions and two-file tools to PNG files, for a
// look by eye: toolbox_gallery <folder>. Not installed.

#include <QApplication>
#include <QDir>
#include <cstdio>

#include "toolbox/CDFormatDlg.h"
#include "toolbox/EqualizerDlg.h"
#include "toolbox/MixDlg.h"
#include "toolbox/MonoDlg.h"
#include "toolbox/SplitDlg.h"
#include "toolbox/RawToWavDlg.h"
#include "toolbox/ResampleDlg.h"
#include "toolbox/ResampleOrderDlg.h"
#include "toolbox/TrimLengthDlg.h"
#include "toolbox/StereoDlg.h"
#include "toolbox/WavToRawDlg.h"
#include "toolbox/UniteDlg.h"
#include "ui/AuditionHost.h"
#include "ui/OverViewLite.h"
#include "ui/SharedFonts.h"
#include "ui/SliderBar.h"
#include "ui/SpinControl.h"

namespace {

// The output folder, set from the first argument before any dialog is saved.
QString g_folder;
// Cleared by any picture that fails to save. main then returns 1.
bool g_ok = true;

// init false: the caller has initialised the dialog and set it up for the picture.
void Save(CSkinDialog& dialog, const char* name, bool init = true) {
  // OnInitDialog runs before the grab unless the caller has already initialised the dialog and
  // changed it.
  if (init) dialog.OnInitDialog();
  const QString path = g_folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
  // The widget is rendered into a pixmap and saved as PNG. A failure is reported and remembered,
  // and the remaining pictures are still tried.
  if (!dialog.grab().save(path)) {
    std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    g_ok = false;
  }
}

// A source window of a minute of mono sound, the cursor a third in.
struct GalleryHost : IAuditionHost {
  std::string GetPathName() const override { return "/music/recordings/side_a.wav"; }
  // The cursor is 882000 frames, 20 s at 44100 Hz, which is a third of the 2646000-frame, 60 s
  // length.
  std::int64_t GetCursor() const override { return 882000; }
  std::int64_t GetLength() const override { return 2646000; }
  int GetSampleRate() const override { return 44100; }
  // Both ends are set to -1, and -1 is returned.
  std::int64_t GetSelection(std::int64_t& lo, std::int64_t& hi) const override { return lo = hi = -1; }
  int GetShownChannel() const override { return 0; }
  bool IsRegistered() const override { return false; }
  void MoveCursorTo(std::int64_t) override {}
  void PlaySourceRange(std::int64_t, std::int64_t, QWidget*) override {}
  void PlayOtherFile(const std::string&, std::int64_t, std::int64_t, QWidget*) override {}
  float GetLocalProcessingTime() const override { return 5.0f; }
  void SetLocalProcessingTime(float) override {}
  std::string GetWorkingWaveName() const override { return "RADOV.WAV"; }
  std::string GetWorkingDetName() const override { return "RADOV.DET"; }
  int CheckSourceDestination(const std::string&, const std::string&, bool, int) const override { return 0; }
  int CheckOverwrite(const std::string&, bool) const override { return 0; }
  void PostFrameCommand(unsigned) override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: toolbox_gallery <folder>\n");
    return 2;
  }
  // Uses the offscreen platform unless the caller chose one, so the pictures render without a
  // display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // A fixed style keeps the pictures the same from one desktop to the next.
  QApplication::setStyle(QStringLiteral("Fusion"));
  g_folder = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(g_folder);
  // Fonts and control classes are set up before the first dialog is constructed.
  CreateSharedFonts();
  RegisterOverViewLiteClass();
  RegisterSliderBarClasses();
  GalleryHost host;
  const std::string out = "/music/recordings/side_a_1.wav";
  {
    CStereoDlg d(&host);
    d.SetDestination(out);
    Save(d, "stereo");
  }
  {
    CMonoDlg d(&host);
    d.SetDestination(out);
    Save(d, "mono");
  }
  {
    CCDFormatDlg d(&host, false, 22050);
    d.SetDestination(out);
    Save(d, "cd_format");
  }
  // These names and the values below are passed by address to the two-file dialogs.
  std::string left = "/music/LEFT.WAV", right = "/music/RIGHT.WAV", result = "/music/RESULT.WAV";
  int balance = 30, inv1 = 1, inv2 = 0;
  {
    CSplitDlg d(nullptr, "/music/recordings/side_a.wav", &left, &right, {});
    Save(d, "split");
  }
  {
    CUniteDlg d(nullptr, left, right, &result, {});
    Save(d, "unite");
  }
  {
    CMixDlg d(nullptr, left, right, &result, &balance, &inv1, &inv2, {});
    Save(d, "mix");
  }
  {
    std::string raw = "/music/take.RAW";
    CWavToRawDlg d(nullptr, "/music/take.wav", &raw);
    Save(d, "wav_to_raw");
  }
  {
    std::string wav = "/music/take.WAV";
    int rate = 48000, stereo = 1, sixteen = 1;
    CRawToWavDlg d(nullptr, "/music/take.raw", &wav, &rate, &stereo, &sixteen, 1004, {}, {});
    Save(d, "raw_to_wav");
  }
  {
    CResampleDlg d(&host);
    d.SetDestination(out);
    Save(d, "resample");
  }
  {
    // The second form of the resample dialog, saved as adjust_rate, gets no destination.
    CResampleDlg d(&host, true);
    Save(d, "adjust_rate");
  }
  {
    // The size is a 44-byte header plus 2646000 frames of 2 bytes, matching the host's minute of
    // 16-bit mono.
    CTrimLengthDlg d(&host, 44 + 2646000 * 2, 44, 2);
    d.SetDestination(out);
    Save(d, "trim_length");
  }
  {
    // At 50 %: the pitch indicator lit.
    CTrimLengthDlg d(&host, 44 + 2646000 * 2, 44, 2);
    d.SetDestination(out);
    // The dialog is initialised here so the edit text and spin step below hold when the picture is
    // taken, and Save is passed false so OnInitDialog is not run again.
    d.OnInitDialog();
    d.SetItemText(1059, "50.5");
    d.OnSpin(1188, SB_LINEDOWN);
    Save(d, "trim_length_lit", false);
  }
  {
    CResampleOrderDlg d(host.GetSampleRate(), out);
    Save(d, "resample_order");
  }
  {
    // Ten band values, matching the band count of 10 passed to the dialog.
    int settings[10] = {-6, -3, 0, 2, 4, 6, 3, 0, -2, -15};
    int linear = 1;
    std::string eqOut = out;
    CEqualizerDlg d(&host, settings, &linear, &eqOut, host.GetPathName(), 10, false, {});
    Save(d, "equalizer_10");
    // The presets dialog is built from d, which stays alive until the end of this block.
    CEqPresetsDlg presets(d);
    Save(presets, "equalizer_presets");
  }
  // Exit code 1 if any picture failed to save.
  return g_ok ? 0 : 1;
}
