// analysis_gallery <folder>: renders the analysis tool windows (spectrum window in both
// forms, spectral view, spectrum settings, Find Pattern in both forms, the pattern name and
// channel questions) on a generated stereo soundfile to PNG files, for a look by eye.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <cmath>
#include <cstdio>

#include "analysis/FBPropPageCutoff.h"
#include "analysis/FBPropPageDeClick.h"
#include "analysis/FBPropPageDeHiss.h"
#include "analysis/FBPropPageFormat.h"
#include "analysis/FBPropertyDlg.h"
#include "analysis/FilterBuilderDlg.h"
#include "analysis/FilterBuilderDoc.h"
#include "analysis/FilterBuilderView.h"
#include "analysis/FilterRegistry.h"
#include "analysis/FindPatternDlg.h"
#include "analysis/PatternChannelDlg.h"
#include "analysis/PatternNameDlg.h"
#include "analysis/SpectralViewDlg.h"
#include "analysis/SpectrumDlg.h"
#include "analysis/SpectrumPlotWnd.h"
#include "analysis/SpectrumSettingsDlg.h"
#include "platform/UserServices.h"
#include "tests/analysis/FakeAnalysisWindow.h"
#include "tests/analysis/FakeFilterHost.h"
#include "ui/BitmapBox.h"
#include "ui/MiniWave.h"
#include "ui/Resources.h"
#include "ui/OverViewLite.h"

namespace {

// Set once in main from argv[1]; Save and the bitmap strip both write beneath it.
QString g_folder;
// Cleared by any failed write or any message recorded by the user services; main turns it into
// exit status 1, otherwise 0.
bool g_ok = true;

// Grabs the widget's current rendering and writes it as <folder>/<name>.png; a failed write is
// reported and marks the run failed, but later pictures are still made.
void Save(QWidget* widget, const char* name) {
  const QString path = g_folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
  if (!widget->grab().save(path)) {
    std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    g_ok = false;
  }
}

// Returns frames*2 interleaved samples, left then right. Peaks stay inside int16: left at most
// 6000+2500+1200+200 = 9900, right 5000+2000+400 = 7400, so the casts never wrap.
std::vector<std::int16_t> Music(int frames, int rate) {
  std::vector<std::int16_t> x(static_cast<std::size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double sweep = 300 + 2000 * t;
    const double left = 6000 * std::sin(2 * M_PI * 440 * t) + 2500 * std::sin(2 * M_PI * 1320 * t) +
                        1200 * std::sin(2 * M_PI * sweep * t) + static_cast<double>((i * 7919LL) % 401) - 200;
    // The 64-bit products matter: at the last frame 132299 * 104729 is about 1.4e10, which would
    // overflow int.
    const double right = 5000 * std::sin(2 * M_PI * 660 * t) + 2000 * std::sin(2 * M_PI * 3000 * t) + static_cast<double>((i * 104729LL) % 801) - 400;
    x[2 * static_cast<std::size_t>(i)] = static_cast<std::int16_t>(left);
    x[2 * static_cast<std::size_t>(i) + 1] = static_cast<std::int16_t>(right);
  }
  return x;
}

// Acts as a user click, so the button's handlers run; an id that is missing or is not a button is
// skipped silently.
void Click(CSkinDialog& dialog, unsigned id) {
  if (auto* button = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id))) button->click();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  // The folder is required; without it the run stops with status 2 before any window is made.
  if (argc < 2) {
    std::fprintf(stderr, "usage: analysis_gallery <folder>\n");
    return 2;
  }
  g_folder = QString::fromLocal8Bit(argv[1]);
  // The mkpath result is not checked; an unusable folder shows up later as failed saves.
  QDir().mkpath(g_folder);
  // Catches the message boxes the dialogs would raise; main checks it at the end, so any message
  // fails the run.
  plat::RecordingUserServices services;
  RegisterOverViewLiteClass();
  RegisterBitmapBoxClass();
  testing_support::TempDir settings;
  GetSpectralViewSettings().settingsFilePending = 0;
  // Three seconds of stereo at 44100 Hz, 132300 frames, with the cursor one second in.
  FakeAnalysisWindow window(Music(44100 * 3, 44100), 2, 44100);
  window.cursor = 44100;

  {
    CSpectrumDlg full(&window, nullptr, true);
    // Set before the plot recomputes and redraws, so the first picture is drawn with this column.
    SpectrumMarkerColumn() = 120;
    full.Plot()->UpdateFrequency();
    full.Plot()->Redraw();
    Save(&full, "spectrum_full");
    // The same dialog is saved before and after these two clicks, giving two pictures of one
    // window.
    Click(full, 1077);  // linear
    Click(full, 1082);  // AR off

    Save(&full, "spectrum_full_linear_fft");
    CSpectrumDlg compact(&window, nullptr, false);
    Save(&compact, "spectrum_compact");
  }
  {
    SpectrumMarkerColumn() = 256;
    // Unlike the spectrum dialogs, this one and the settings dialog have OnInitDialog called
    // directly before they are saved.
    CSpectralViewDlg view(&window, nullptr, settings.Path());
    view.OnInitDialog();
    Save(&view, "spectral_view");
    Click(view, 1138);  // time cross-section
    Click(view, 1144);  // AR
    Save(&view, "spectral_view_ar_section");
    SpectrumFileValues values;
    CSpectrumSettingsDlg settingsDlg(values, nullptr, settings.Path());
    settingsDlg.OnInitDialog();
    Save(&settingsDlg, "spectrum_settings");
  }
  {
    // Saved once while the window has no selection, then again after a Get on the selection below.
    CFindPatternBaseDlg empty(false, &window, nullptr, settings.Path());
    Save(&empty, "find_pattern_first");
    // Selects frames 44100..44400; the askChannel answer of IDYES stands in for the channel
    // question, so Get proceeds without showing it.
    window.SelectBlock(44100, 44400);
    empty.askChannel = [] { return IDYES; };
    empty.OnCommand(CFindPatternBaseDlg::kGet);
    empty.RefreshPreview(1, 1);
    Save(&empty, "find_pattern_full");
    CFindPatternBaseDlg compact(true, &window, nullptr, settings.Path());
    Save(&compact, "find_pattern_compact");
    CPatternNameDlg add(false, "", nullptr);
    add.OnInitDialog();
    Save(&add, "pattern_add");
    CPatternNameDlg rename(true, "Click", nullptr);
    rename.OnInitDialog();
    Save(&rename, "pattern_rename");
    CPatternChannelDlg channel(nullptr);
    Save(&channel, "pattern_channel");
  }
  {
    // The Filter Builder: a document of two filters, the first LowPass -> DeClick -> Mono.
    CFilterBuilderDoc doc;
    // Each InsertItemPair returns the new item's index, and the next insert goes at that index
    // plus one, which keeps the three steps in order.
    doc.NewDefault();
    CFilter* filter = doc.GetFilter(0);
    const int low = filter->InsertItemPair(1, FindFilterClass("CFilterLowPass"));
    const int click = filter->InsertItemPair(low + 1, FindFilterClass("CFilterDeClick"));
    filter->InsertItemPair(click + 1, FindFilterClass("CFilterMono"));
    filter->info = "Rumble and clicks off, then mono.";
    // A second filter is added and made current, then the first is made current again; the
    // document is saved where the dialogs below load it from.
    doc.SetCurrent(doc.AddFilter("MyFilter 2"));
    doc.SetCurrent(0);
    doc.SaveFile(CFilterBuilderDoc::GetFilePath(settings.Path()));
    // The host reports a three-second file, cursor at one second and a block of frames 1000..5000.
    FakeFilterHost host;
    host.path = window.GetPathName();
    host.length = 44100 * 3;
    host.cursor = 44100;
    host.blockLo = 1000;
    host.blockHi = 5000;
    const struct {
      unsigned id;
      const char* name;
    } forms[] = {{CFilterBuilderDlg::kBuilderTemplateId, "filter_builder"},
                 {CFilterBuilderDlg::kTestRunTemplateId, "filter_test_run"},
                 {CFilterBuilderDlg::kMyFilterTemplateId, "filter_myfilter"},
                 {CFilterBuilderDlg::kFullTemplateId, "filter_builder_full"},
                 {CFilterBuilderDlg::kBrowserTemplateId, "filter_browser"}};
    for (const auto& form : forms) {
      // Only the builder and browser forms are built without a source host; the other three get
      // the fake host.
      const bool withSource = form.id != CFilterBuilderDlg::kBuilderTemplateId && form.id != CFilterBuilderDlg::kBrowserTemplateId;
      CFilterBuilderDlg dialog(form.id, withSource ? &host : nullptr, settings.Path());
      dialog.SetDestination(host.path + ".result.wav");
      dialog.OnInitDialog();
      // Only the builder form is put into insert mode, with the connector after the DeClick item
      // hot and that item highlighted.
      if (form.id == CFilterBuilderDlg::kBuilderTemplateId) {
        // Insert mode with the connector under the DeClick item hot.
        Click(dialog, CFilterBuilderDlg::kInsertId);
        dialog.View()->SetHotConnector(click + 1);
        dialog.View()->HighlightItem(click, false);
      }
      Save(&dialog, form.name);
    }
    // Builds a Properties dialog with one page, or two when second is given, initialises the sheet
    // and saves it under name.
    const auto sheet = [](CFBPropPage* page, CFBPropPage* second, const char* name) {
      CFBPropertyDlg dialog(QStringLiteral("Properties"), nullptr);
      dialog.AddPage(page);
      if (second) dialog.AddPage(second);
      dialog.InitSheet();
      Save(&dialog, name);
    };
    auto* lowPass = new CFBPropPageLowPass;
    sheet(lowPass, nullptr, "filter_page_lowpass");
    auto* bandPass = new CFBPropPageBandPass;
    // Fields are set before the sheet is built, so the saved picture shows them instead of the
    // page defaults.
    bandPass->frequency = 300;
    bandPass->higher = 3000;
    sheet(bandPass, nullptr, "filter_page_bandpass");
    auto* notch = new CFBPropPageNotch;
    notch->frequency = 60;
    sheet(notch, nullptr, "filter_page_notch");
    auto* deClick = new CFBPropPageDeClick;
    deClick->value = {-1.0f, 0.2f, 3.2f};
    deClick->maxAlarm = 50;
    sheet(deClick, new CFBPropPageClick2, "filter_page_declick");
    auto* deHiss = new CFBPropPageDeHiss(false);
    deHiss->value = 5.0f;
    deHiss->smoothing = 2;
    deHiss->carving = 3;
    deHiss->frameSize = 2;
    deHiss->overlay = 4;
    sheet(deHiss, nullptr, "filter_page_dehiss");
    auto* deNoise = new CFBPropPageDeHiss(true);
    deNoise->value = 1.0f;
    sheet(deNoise, new CFBPropPageNoisePrint, "filter_page_denoise");
    sheet(new CFBPropPageStereo, nullptr, "filter_page_stereo");
    sheet(new CFBPropPageMono, nullptr, "filter_page_mono");
    auto* resample = new CFBPropPageResample;
    resample->rate = 12345;
    sheet(resample, nullptr, "filter_page_resample");
    sheet(new CFBPropPageCDFormat, nullptr, "filter_page_cdformat");
    sheet(new CFBPropPagePlain, nullptr, "filter_page_plain");
    auto* file = new CFBPropPageFile1;
    sheet(file, nullptr, "filter_page_file");
    // The graph's pictures and the insert cursor, magnified, on one strip.
    {
      // Width 4 + 2*116 + 13*28 + 36 = 636 pixels: a margin, two wide pictures, thirteen small
      // ones and the cursor; height 44.
      QImage strip(4 + 2 * 116 + 13 * 28 + 36, 44, QImage::Format_ARGB32);
      strip.fill(Qt::white);
      QPainter p(&strip);
      int x = 4;
      for (unsigned id : {317u, 318u}) {
        p.drawPixmap(x, 12, LoadPlainBitmap(id));
        x += 116;
      }
      for (unsigned id : {319u, 321u, 322u, 320u, 323u, 324u, 330u, 333u, 337u, 334u, 336u, 335u, 338u}) {
        p.drawPixmap(x, 12, LoadPlainBitmap(id));
        x += 28;
      }
      // The cursor sits 8 pixels higher than the pictures, at y 4.
      p.drawPixmap(x, 4, FilterInsertCursor().pixmap());
      p.end();
      // Doubled to 1272 by 88 pixels; unlike Save, a failed write here clears g_ok without
      // printing anything.
      if (!strip.scaled(strip.size() * 2).save(g_folder + QStringLiteral("/filter_bitmaps.png"))) g_ok = false;
    }
    // The DeNoise page with its second tab in front.
    CFBPropertyDlg noise(QStringLiteral("Properties"), nullptr, 1);
    noise.AddPage(new CFBPropPageDeHiss(true));
    noise.AddPage(new CFBPropPageNoisePrint);
    noise.InitSheet();
    Save(&noise, "filter_page_noiseprint");
  }
  // Every recorded message is printed, and any message at all marks the run failed.
  if (!services.Messages().empty()) {
    for (const auto& m : services.Messages()) std::fprintf(stderr, "message: %s\n", m.text.c_str());
    g_ok = false;
  }
  return g_ok ? 0 : 1;
}
