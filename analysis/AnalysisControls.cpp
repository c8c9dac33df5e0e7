/*
 * Implements the dialog-control helpers. Each helper looks a control up by id in a CSkinDialog and
 * casts it to the Qt widget type it needs. When the control is missing or of another type, the
 * combo, button and enable helpers do nothing, or answer -1 or false. Combos are filled, read and
 * selected by index, and radios are tied into an exclusive QButtonGroup that the dialog owns. The
 * file also paints the analysis tools' small button pictures on a grey face colour and registers
 * them by resource name, once.
 */
#include "analysis/AnalysisControls.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "platform/StringTable.h"
#include "storage/MessageBoxes.h"
#include "ui/Resources.h"
#include "ui/SkinDialog.h"

namespace analysis_ui {

void FillCombo(CSkinDialog& dialog, unsigned id, const std::vector<const char*>& items, int index) {
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(id));
  if (!combo) return;
  combo->clear();
  for (const char* item : items) combo->addItem(QString::fromLatin1(item));
  // The index is kept inside the list: with kFrameItems (5 items), 9 selects 4 ("2048") and -3
  // selects 0, so a filled combo always has a selection.
  combo->setCurrentIndex(std::clamp(index, 0, combo->count() - 1));
}

// The fields are checked and assigned one at a time. A failure therefore leaves the earlier fields
// already written and the later ones untouched.
bool ReadIntFields(CSkinDialog& dialog, std::initializer_list<IntField> fields) {
  constexpr unsigned kMsgRange = 5526;
  for (const IntField& f : fields) {
    bool invalid = false;
    const long v = dialog.GetItemInt(f.id, &invalid);
    // Empty text is refused explicitly, whatever GetItemInt answers for it, and the bounds are
    // inclusive: 1..100 accepts both 1 and 100.
    if (invalid || dialog.GetItemText(f.id).empty() || v < f.minimum || v > f.maximum) {
      // The range message is formatted with the failing field's own minimum and maximum, so each
      // field reports its own limits.
      ShowError(plat::FormatText(plat::LoadString(kMsgRange).c_str(), f.minimum, f.maximum));
      if (QWidget* edit = dialog.GetDlgItem(f.id)) edit->setFocus();
      return false;
    }
    *f.value = static_cast<int>(v);
  }
  return true;
}

void FillSpectrumCombos(CSkinDialog& dialog, int dbMinIndex, int fftFrameIndex, int arFrameIndex, int arOrderIndex) {
  FillCombo(dialog, 1089, kDbItems, dbMinIndex);
  FillCombo(dialog, 1075, kFrameItems, fftFrameIndex);
  FillCombo(dialog, 1086, kFrameItems, arFrameIndex);
  FillCombo(dialog, 1088, kOrderItems, arOrderIndex);
}

int ComboIndex(const CSkinDialog& dialog, unsigned id) {
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(id));
  return combo ? combo->currentIndex() : -1;
}

void SetComboIndex(CSkinDialog& dialog, unsigned id, int index) {
  if (auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(id))) {
    // Unlike FillCombo, -1 is allowed here and clears the selection. An index past the end selects
    // the last item: 10 in the six-item kOrderItems combo selects "20".
    combo->setCurrentIndex(std::clamp(index, -1, combo->count() - 1));
  }
}

void OnComboChosen(CSkinDialog& dialog, unsigned id, std::function<void()> handler) {
  if (auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(id))) {
    // QComboBox::activated fires only on a choice by the user, not on setCurrentIndex, so code
    // that selects items does not run the handler. The dialog is the context object, so the
    // connection ends with the dialog.
    QObject::connect(combo, &QComboBox::activated, &dialog, [handler = std::move(handler)](int) { handler(); });
  }
}

void MakeRadioGroup(CSkinDialog& dialog, std::initializer_list<unsigned> ids) {
  // The group is parented to the dialog and is deleted with it. Only the listed buttons become
  // exclusive to each other, not the dialog's other radios.
  auto* group = new QButtonGroup(&dialog);
  group->setExclusive(true);
  for (unsigned id : ids) {
    if (auto* button = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id))) group->addButton(button);
  }
}

bool IsChecked(const CSkinDialog& dialog, unsigned id) {
  auto* button = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id));
  return button && button->isChecked();
}

void SetChecked(CSkinDialog& dialog, unsigned id, bool on) {
  if (auto* button = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id))) button->setChecked(on);
}

void EnableItem(CSkinDialog& dialog, unsigned id, bool on) {
  if (QWidget* item = dialog.GetDlgItem(id)) item->setEnabled(on);
}

namespace {

constexpr QRgb kFace = 0xFFC0C0C0;  // mapped to the button face

QImage Canvas(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  // Pixels that no picture paints keep the face colour.
  image.fill(kFace);
  return image;
}

// An arrow head pointing in direction (dx, dy), with an optional bar behind it.
QImage Arrow(int dx, int dy, bool bar, QColor colour = Qt::black) {
  QImage image = Canvas(20, 20);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(10, 10);
  // The head is drawn pointing along +x and then turned. dx decides first; otherwise dy > 0 turns
  // it 90° to point down, since Qt's y grows downward. Arrow(0, -1) turns -90° and points up.
  p.rotate(dx > 0 ? 0 : dx < 0 ? 180 : dy > 0 ? 90 : -90);
  QPainterPath head;
  // The coordinates are centred on the image: the tip is at (6, 0) and the base runs along x = -3
  // from y -6 to 6. The optional bar fills x -7..-4.5 just behind the base.
  head.moveTo(6, 0);
  head.lineTo(-3, -6);
  head.lineTo(-3, 6);
  head.closeSubpath();
  p.fillPath(head, colour);
  if (bar) p.fillRect(QRectF(-7, -6, 2.5, 12), colour);
  return image;
}

// A small wire-frame surface: rows of peaked lines in perspective.
QImage Surface(bool flat) {
  QImage image = Canvas(24, 20);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Each of the four rows sits 3 px higher and 2 px further right than the previous one, which
  // gives depth. The front row (row 0) is drawn in blue.
  for (int row = 0; row < 4; ++row) {
    const double y0 = 17 - row * 3.0;
    const double x0 = 2 + row * 2.0;
    QPainterPath path;
    path.moveTo(x0, y0);
    for (int i = 1; i <= 8; ++i) {
      const double x = x0 + i * 2.0;
      // Points 3 and 6 rise by 6 - row (6, 5, 4, 3 from front to back) and point 4 rises by 3. A
      // flat surface draws every row as a straight line.
      const double peak = flat ? 0.0 : (i == 3 || i == 6 ? 6.0 - row : i == 4 ? 3.0 : 0.0);
      path.lineTo(x, y0 - peak);
    }
    p.setPen(QPen(row == 0 ? QColor(0, 0, 160) : Qt::black, 1.0));
    p.drawPath(path);
  }
  return image;
}

QImage Spectrum2d() {
  QImage image = Canvas(24, 20);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::black);
  // The two black axes are drawn first, then the fixed blue curve over them.
  p.drawLine(3, 2, 3, 17);
  p.drawLine(3, 17, 21, 17);
  p.setPen(QPen(QColor(0, 0, 160), 1.5));
  const QPointF curve[] = {{4, 14}, {7, 6}, {9, 12}, {12, 5}, {14, 13}, {17, 11}, {20, 15}};
  p.drawPolyline(curve, 7);
  return image;
}

QImage Printer() {
  QImage image = Canvas(22, 20);
  QPainter p(&image);
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  p.drawRect(6, 2, 10, 6);                // paper
  p.setBrush(QColor(128, 128, 128));
  p.drawRect(2, 8, 18, 7);                // body
  p.setBrush(Qt::white);
  p.drawRect(6, 13, 10, 5);               // printed sheet
  p.setPen(QColor(0, 160, 0));
  p.drawPoint(17, 10);
  return image;
}

QImage Check() {
  QImage image = Canvas(20, 20);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0, 128, 0), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  const QPointF tick[] = {{4, 10}, {8, 15}, {16, 4}};
  p.drawPolyline(tick, 3);
  return image;
}

QImage Centre() {
  QImage image = Canvas(20, 20);
  QPainter p(&image);
  p.setPen(Qt::black);
  // The centre line is drawn before antialiasing is switched on, so it stays one sharp pixel wide.
  // The two triangles that follow point inward at it from either side.
  p.drawLine(10, 2, 10, 17);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath left, right;
  left.moveTo(8, 10);
  left.lineTo(3, 6);
  left.lineTo(3, 14);
  right.moveTo(12, 10);
  right.lineTo(17, 6);
  right.lineTo(17, 14);
  p.fillPath(left, Qt::black);
  p.fillPath(right, Qt::black);
  return image;
}

// Frame-overlap indicator: two overlapping frames; the alternate picture lights them.
QImage Overlap(bool lit) {
  QImage image = Canvas(22, 16);
  QPainter p(&image);
  // The lit picture draws the same two frames in red instead of grey.
  const QColor colour = lit ? QColor(220, 0, 0) : QColor(128, 128, 128);
  p.setPen(QPen(colour, 1.5));
  p.drawRect(2, 4, 11, 8);
  p.drawRect(8, 4, 11, 8);
  return image;
}

}  // namespace

void RegisterAnalysisArtwork() {
  // The static flag makes every later call return at once, so the names are registered only on the
  // first call.
  static bool done = false;
  if (done) return;
  done = true;
  // Each name is paired with a function that paints its picture. The lambdas fix the arguments of
  // the parametrised painters.
  RegisterBitmap(QStringLiteral("BMP_SPECTRUM3DD"), [] { return Surface(false); });
  RegisterBitmap(QStringLiteral("BMP_SPECTRUM2"), Spectrum2d);
  RegisterBitmap(QStringLiteral("BMP_3DSP_TOP"), [] { return Arrow(0, -1, false); });
  RegisterBitmap(QStringLiteral("BMP_3DSP_DOWN"), [] { return Arrow(0, 1, false); });
  RegisterBitmap(QStringLiteral("BMP_3DSP_LEFT"), [] { return Arrow(-1, 0, false); });
  RegisterBitmap(QStringLiteral("BMP_3DSP_RIGHT"), [] { return Arrow(1, 0, false); });
  // BMP_3DSP_CENTER uses the flat surface, while BMP_CENTER below uses the centre-line picture.
  RegisterBitmap(QStringLiteral("BMP_3DSP_CENTER"), [] { return Surface(true); });
  RegisterBitmap(QStringLiteral("BMP_3DSP_CHECKOK"), Check);
  RegisterBitmap(QStringLiteral("BMP_SPECTRUM3D_FCI"), [] { return Overlap(false); });
  RegisterBitmap(QStringLiteral("BMP_SPECTRUM3D_FCIA"), [] { return Overlap(true); });
  RegisterBitmap(QStringLiteral("BMP_CENTER"), Centre);
  RegisterBitmap(QStringLiteral("BMP_3DSP_PGLEFT"), [] { return Arrow(-1, 0, true); });
  RegisterBitmap(QStringLiteral("BMP_3DSP_PGRIGHT"), [] { return Arrow(1, 0, true); });
  RegisterBitmap(QStringLiteral("BMP_PRINTER"), Printer);
  RegisterBitmap(QStringLiteral("BMP_ARROWLEFT"), [] { return Arrow(-1, 0, false, QColor(0, 0, 160)); });
  RegisterBitmap(QStringLiteral("BMP_ARROWRIGHT"), [] { return Arrow(1, 0, false, QColor(0, 0, 160)); });
}

}  // namespace analysis_ui
