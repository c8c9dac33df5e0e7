// The custom controls and plots of the dialog toolkit rendered into PNG files, so that their
// look can be checked by eye; part of the gallery program ui_gallery.
#include "tests/ui/controls/ControlsGallery.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tests/support/TestFiles.h"
#include "ui/BitmapBox.h"
#include "ui/BitmapCheckBox.h"
#include "ui/ControlArt.h"
#include "ui/DrawArea.h"
#include "ui/MiniWave.h"
#include "ui/MyCheckBox.h"
#include "ui/OverViewLite.h"
#include "ui/PlotWnd.h"
#include "ui/SliderBar.h"
#include "ui/SpinControl.h"
#include "ui/SurfacePlotCtrl.h"

namespace {

// Folder that both Save overloads put in front of each file name. RenderControls sets it before
// any page is drawn, so it must not be called earlier.
QString g_folder;

// Renders the widget as it paints itself and writes it as a PNG. It prints one "wrote" or "FAILED"
// line per file so the run log lists every output, and returns the result so callers can combine
// the pages with &=.
bool Save(QWidget& w, const char* name) {
  const QString path = g_folder + "/" + name;
  const bool ok = w.grab().save(path);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
  return ok;
}

// The same for pictures that are already drawn: the surface plot's own picture, the printed page
// and the bitmap sheet.
bool Save(const QImage& image, const char* name) {
  const QString path = g_folder + "/" + name;
  const bool ok = image.save(path);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
  return ok;
}

// A dialog-like surface to put controls on.
struct Panel : QWidget {
  // Fills the background with ControlFaceColor, so the grabbed controls show on the dialog face
  // colour and not the default window colour.
  Panel(int w, int h) {
    resize(w, h);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, ControlFaceColor());
    setPalette(p);
  }
  // The label is a child of the panel, which deletes it. adjustSize fits the label to its text, so
  // long captions are not clipped at the default size.
  QLabel* Caption(const QString& text, int x, int y) {
    auto* l = new QLabel(text, this);
    l->move(x, y);
    l->adjustSize();
    return l;
  }
};

// Five vertical sliders on "0,15,0" are set with mode 3, which is absolute, to 0, 4, 8, 12 and 16.
// The last one asks for one past the maximum of 15. Below them are horizontal sliders, with and
// without tick marks.
bool Sliders() {
  Panel panel(420, 240);
  panel.Caption("0,15,4", 10, 8);
  for (int i = 0; i < 5; ++i) {
    auto* s = new CSliderBar(0, &panel);
    // Each slider gets its own control id, 1001 to 1005. Create parses the text as minimum,
    // maximum and initial position.
    s->Create("0,15,0", QRect(12 + 24 * i, 30, 16, 190), 1001 + i);
    s->OnSetPos(i * 4, 3);
  }
  panel.Caption("0,100,30", 150, 30);
  auto* h = new CSliderBar(1, &panel);
  h->Create("0,100,30", QRect(150, 50, 250, 16), 2001);
  panel.Caption("*10,100,50 with marks", 150, 100);
  auto* t = new CSliderBar(1, &panel);
  // A leading '*' turns marks on, and the character after it is skipped. So "*10,100,50" gives the
  // range 0 to 100 with the thumb at 50.
  t->Create("*10,100,50", QRect(150, 120, 250, 16), 2002);
  const float marks[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
  // The fractions run from 0 at one end of the track to 1 at the other.
  t->OnSetMarks(5, marks);
  panel.Caption("*10,20,3 (no marks set)", 150, 160);
  auto* n = new CSliderBar(1, &panel);
  // By the same rule, "*10,20,3" gives 0 to 20 with the thumb at 3. Marks are on, but no mark
  // positions are given, so no ticks are drawn.
  n->Create("*10,20,3", QRect(150, 180, 250, 16), 2003);
  return Save(panel, "sliders.png");
}

// One page holds the overview strip and three miniature waves. The first wave reads the WAV file
// written by RenderControls; the other two take samples from memory.
bool Strips(const std::string& wavPath) {
  Panel panel(440, 430);
  panel.Caption("OverViewLite: block 0.30-0.45, cursor 0.38", 10, 8);
  auto* ov = new COverViewLite(&panel);
  ov->setGeometry(10, 28, 420, 22);
  // The block and the cursor are fractions of the whole length.
  ov->SetBlock(0.30, 0.45);
  ov->SetCursor(0.38);

  panel.Caption("MiniWave, file mode, cursor 5 of 16", 10, 60);
  auto* file = new CMiniWave(&panel);
  file->setGeometry(10, 80, 420, 100);
  file->LoadFromFile(wavPath.c_str(), 4000, 12000);
  file->SetCursor(5);

  panel.Caption("MiniWave, 2000 samples at 3 per column (scrolls)", 10, 190);
  // A sine of 0.05 radians per sample under a Gaussian envelope centred on sample 700. At i = 700
  // the envelope is 1 and the peak is 20000, inside the short range. At i = 0 it is exp(-1.225),
  // about 0.29.
  std::vector<short> samples(2000);
  for (int i = 0; i < 2000; ++i)
    samples[static_cast<std::size_t>(i)] =
        static_cast<short>(20000 * std::sin(i * 0.05) * std::exp(-((i - 700) * (i - 700)) / 400000.0));
  auto* wave = new CMiniWave(&panel);
  wave->setGeometry(10, 210, 420, 110);
  // At 3 samples per column, 2000 samples need about 667 columns. That is more than the 420-pixel
  // widget, so this wave scrolls.
  wave->SetSamples(samples.data(), 2000, 3);

  panel.Caption("MiniWave, 300 samples at 1 per column, gain 2", 10, 330);
  auto* fit = new CMiniWave(&panel);
  fit->setGeometry(10, 350, 420, 70);
  // Samples 500 to 799, around the burst's rising part. At 1 per column, 300 columns fit inside
  // the 420-pixel width.
  fit->SetSamples(samples.data() + 500, 300, 1);
  fit->SetGain(2);
  return Save(panel, "strips.png");
}

// A 128 by 50 black picture with 64 one-pixel bars, one on every second column, standing on the
// bottom edge. At i = 0 the height is 45 × 1 × (0.7 + 0.3) = 45. The bars then fall off
// exponentially with a cosine ripple.
QPixmap SpectrumPicture() {
  QPixmap pixmap(128, 50);
  pixmap.fill(Qt::black);
  QPainter p(&pixmap);
  for (int i = 0; i < 64; ++i) {
    const int h = static_cast<int>(45 * std::exp(-i / 18.0) * (0.7 + 0.3 * std::cos(i * 0.9)));
    p.fillRect(i * 2, 50 - h, 1, h, QColor(0, 200, 255));
  }
  return pixmap;
}

// Four boxes of each check box kind, plus a bitmap box, two spin controls and an empty drawing
// area.
bool Boxes() {
  Panel panel(420, 260);
  panel.Caption("CMyCheckBox: active and indicator boxes", 10, 8);
  for (int i = 0; i < 4; ++i) {
    auto* a = new CMyCheckBox(&panel, QRect(10 + 26 * i, 30, 20, 16), QColor(0xC0, 0xC0, 0xC0), Qt::white,
                              10201 + i, i % 2 == 0);
    a->show();
    auto* b = new CMyCheckBox(&panel, QRect(130 + 26 * i, 30, 20, 16), QColor(0x40, 0xFF, 0x40),
                              QColor(255, 255, 0), 10101 + i, i % 2 == 1);
    b->show();
  }
  panel.Caption("CBitmapCheckBox: source off/on, destination off/on", 10, 60);
  // Each row holds the two picture ids passed to Create. The first two boxes share one pair and
  // the last two share another. Because SetCheck alternates, each pair is shown both unchecked and
  // checked.
  const int ids[4][2] = {{112, 113}, {112, 113}, {115, 114}, {115, 114}};
  for (int i = 0; i < 4; ++i) {
    auto* c = new CBitmapCheckBox;
    // Parented before Create, so the panel owns the box and deletes it with its other children.
    c->setParent(&panel);
    c->Create(&panel, ids[i][0], ids[i][1], 10001 + i, QRect(10 + 26 * i, 80, 18, 18));
    c->SetCheck(i % 2 == 1);
    c->show();
  }
  panel.Caption("CBitmapBox", 200, 120);
  auto* box = new CBitmapBox(&panel);
  box->setGeometry(200, 140, 150, 70);
  box->SetBitmap(SpectrumPicture());
  panel.Caption("CSpinControl", 10, 120);
  auto* spin = new CSpinControl(&panel, "+0,9,5");
  spin->setGeometry(10, 140, 16, 22);
  auto* edit = new QLabel("5", &panel);
  edit->setGeometry(30, 142, 30, 18);
  auto* big = new CSpinControl(&panel, "0,100,50");
  big->setGeometry(80, 136, 20, 30);
  panel.Caption("CDrawArea (blank)", 10, 200);
  auto* area = new CDrawArea(&panel);
  area->setGeometry(10, 220, 60, 30);
  return Save(panel, "boxes.png");
}

bool Plot() {
  Panel panel(340, 240);
  // The plot reads from points and writes the mapped screen coordinates into pixels. The two have
  // the same length, which count1 gives.
  std::vector<PLOTPOINT> points(120);
  std::vector<QPoint> pixels(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double f = static_cast<double>(i) / (points.size() - 1);
    // f = 0.35 gives a gain of 1/√2, about 0.707, so y ≈ 1 − 0.636 − 0.05 ≈ 0.31. At f = 0, y =
    // 0.05, which the plot layout puts near the top of the frame. High frequencies approach 0.95,
    // near the bottom.
    const double gain = 1.0 / std::sqrt(1.0 + std::pow(f / 0.35, 8));  // a low-pass shape
    points[i] = {static_cast<float>(f), static_cast<float>(1.0 - gain * 0.9 - 0.05)};
  }
  PLOTCURVES curves;
  curves.count1 = static_cast<int>(points.size());
  curves.source1 = points.data();
  curves.pixels1 = pixels.data();
  // The eight labels go in the layout's order: the unit above the left axis, three values to the
  // left of the frame (top, middle, bottom), three under it (left, middle, right), and the unit at
  // the right. The left-side labels are right-aligned so that they end at the frame.
  std::array<PLOTLABEL, 8> labels;
  const char* texts[8] = {"dB", "0", "-40", "-80", "0", "0", "11025", "Hz"};
  const std::uint16_t align[8] = {TA_RIGHT | TA_BOTTOM,
                                  TA_RIGHT | TA_BASELINE,
                                  TA_RIGHT | TA_BASELINE,
                                  TA_RIGHT | TA_BASELINE,
                                  TA_CENTER,
                                  TA_CENTER,
                                  TA_CENTER,
                                  TA_LEFT};
  for (int i = 0; i < 8; ++i) {
    labels[static_cast<std::size_t>(i)].text = texts[i];
    labels[static_cast<std::size_t>(i)].alignment = align[i];
  }
  auto* plot = new CPlotWnd;
  plot->m_curves = &curves;
  plot->m_labels = labels.data();
  plot->m_labelCount = 8;
  plot->CreatePlot(&panel, QRect(10, 10, 320, 220));
  return Save(panel, "plot.png");
}

// SetSize comes first, because SetCell refuses cells outside the grid. There are two Gaussian
// ridges. One is 220 high and 4 columns wide, starting at column 12 and moving right by 0.6 per
// row. The other is 120 high, starting at column 40 and moving left by 0.3 per row. Both sit on a
// floor of 20 with a ripple of ±15. Row 0, column 12 comes to about 20 + 220 + 15 sin 8.4 ≈ 253.
void FillSurface(CSurfacePlotCtrl& s, int rows, int cols) {
  s.SetSize(rows, cols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const double peak = 220 * std::exp(-std::pow((c - 12 - r * 0.6) / 4.0, 2));
      const double second = 120 * std::exp(-std::pow((c - 40 + r * 0.3) / 3.0, 2));
      s.SetCell(r, c, 20 + peak + second + 15 * std::sin(c * 0.7 + r), 0);
    }
}

bool Surfaces() {
  bool ok = true;
  // One saved picture per entry: section mode, current row, cursor column and trace style. The
  // last entry repeats mode 2 with the turn reversed, so the cut at the cursor is seen from the
  // other side.
  struct View {
    const char* name;
    int mode, row, cursor, trace;
    double tilt, turn;
  } views[] = {
      {"surface_mode0.png", 0, 0, 20, 0, 30, -30},
      {"surface_mode1.png", 1, 8, 20, 1, 30, -30},
      {"surface_mode2.png", 2, 4, 24, 0, 30, -30},
      {"surface_mode2_turned.png", 2, 4, 24, 0, 35, 25},
  };
  // A fresh control for each view. Recompute runs after all fields are set, because the projection
  // depends on the tilt and the turn.
  for (const View& v : views) {
    CSurfacePlotCtrl s;
    s.resize(480, 320);
    FillSurface(s, 24, 64);
    s.m_tiltDeg = v.tilt;
    s.m_turnDeg = v.turn;
    s.m_traceStyle = v.trace;
    s.SetSectionMode(v.mode);
    s.SetCursorColumn(v.cursor);
    s.m_currentRow = v.row;
    s.Recompute();
    ok &= Save(s, v.name);
  }
  // This control is projected with the cursor at column 20, and then the cursor is moved to column
  // 45 without a new Recompute. Its own picture is saved to show that in-between state.
  CSurfacePlotCtrl s;
  s.resize(480, 320);
  FillSurface(s, 24, 64);
  s.SetCursorColumn(20);
  s.m_currentRow = 3;
  s.Recompute();
  s.MoveCursorColumn(45);
  ok &= Save(s.Picture(), "surface_dragging.png");

  // The same control is drawn onto a white page with a scale of 2 and an offset of 20, 30. The
  // painter is ended before saving, so the drawing is finished when the image is written.
  QImage page(1000, 700, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter p(&page);
  s.m_printScale = 2.0;
  s.m_printOffsetX = 20;
  s.m_printOffsetY = 30;
  s.Draw(p, true);
  p.end();
  ok &= Save(page, "surface_print.png");
  return ok;
}

// Every control bitmap is drawn four times larger on a sheet, with its id above it. The pictures
// run left to right and wrap to a new row when the next one would pass the sheet's 10-pixel right
// margin.
bool Art() {
  const auto& ids = ControlBitmapIds();
  const int scale = 4;
  QImage sheet(900, 520, QImage::Format_RGB32);
  sheet.fill(QColor(200, 200, 210));
  QPainter p(&sheet);
  QFont font;
  font.setPixelSize(12);
  p.setFont(font);
  int x = 10, y = 10, rowHeight = 0;
  for (int id : ids) {
    QPixmap pm = LoadControlBitmap(id);
    // Long tracks are shown as their first 40 pixels.
    if (pm.width() > 100) pm = pm.copy(0, 0, 40, pm.height());
    // A bitmap that is too tall is cut to its top 40 rows in the same way. For example, a 16 by
    // 200 bitmap becomes 16 by 40 and is drawn at 64 by 160.
    if (pm.height() > 100) pm = pm.copy(0, 0, pm.width(), 40);
    const QPixmap big = pm.scaled(pm.size() * scale);
    if (x + big.width() > sheet.width() - 10) {
      x = 10;
      // The next row starts below the tallest picture of this one, plus 30 pixels for the id text
      // and spacing.
      y += rowHeight + 30;
      rowHeight = 0;
    }
    p.drawText(x, y + 12, QString::number(id));
    p.drawPixmap(x, y + 18, big);
    // The step is at least 40 pixels, so a narrow picture still leaves room for its id number,
    // plus a 20-pixel gap.
    x += std::max(big.width(), 40) + 20;
    rowHeight = std::max(rowHeight, big.height());
  }
  p.end();
  return Save(sheet, "control_art.png");
}

}  // namespace

// Writes a test WAV into a temporary folder and then draws each page in turn. &= does not
// short-circuit, so every page is drawn even after a failed save, and the result is false if any
// file failed.
bool RenderControls(const QString& folder) {
  g_folder = folder;

  // A decaying tone burst for the file-mode miniature wave.
  testing_support::TempDir dir;
  // 16000 samples of a sine at 0.09 radians per sample, under a two-sided exponential envelope
  // that peaks at sample 6000 with a 2500-sample decay. The peak is 26000. At sample 0 the
  // envelope is exp(-2.4), about 0.09.
  std::vector<std::int16_t> tone(16000);
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<std::int16_t>(26000 * std::sin(static_cast<double>(i) * 0.09) *
                                        std::exp(-std::abs(static_cast<double>(i) - 6000.0) / 2500.0));
  // dir is declared in this function, so the file lasts while every page, including Strips, is
  // drawn.
  const std::string wav = dir.File("tone.wav");
  testing_support::WriteFileBytes(
      wav, testing_support::WavBuilder().Format(1, 16, 22050).Data(testing_support::Samples16(tone)).Build());

  bool ok = Sliders();
  ok &= Strips(wav);
  ok &= Boxes();
  ok &= Plot();
  ok &= Surfaces();
  ok &= Art();
  return ok;
}
