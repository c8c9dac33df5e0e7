// ui_gallery <folder>: renders every dialog base and dialog of the toolkit, its custom
// controls and plots, and its artwork to PNG files in the folder, so that they can be looked
// at without a display.

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "tests/ui/controls/ControlsGallery.h"
#include "ui/Artwork.h"
#include "ui/BusyDlg.h"
#include "ui/PresetNameDlg.h"
#include "ui/ProgressDlg.h"
#include "ui/QtUserServices.h"
#include "ui/Resources.h"
#include "ui/SaverProgressDlg.h"
#include "ui/ScreenBlankerWnd.h"
#include "ui/SharedFonts.h"
#include "ui/SkinDialog.h"

namespace {

// Output folder from the command line, set in main before any rendering.
QString g_folder;

// Grabs the widget as it is drawn and writes name.png; a failed write is reported on stderr and
// rendering goes on.
void Save(QWidget* widget, const char* name) {
  const QString path = g_folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
  if (!widget->grab().save(path)) std::fprintf(stderr, "could not write %s\n", qPrintable(path));
}

constexpr unsigned kSkinsTemplate = 9900;

// Five rows, one per skin prefix, each with up, pressed, picture, pressed picture and disabled
// buttons, then buttons with other prefixes, the standard ids and an edit field.
void RegisterSkinsTemplate() {
  std::vector<DialogControl> controls;
  const char* skins[] = {"!", "#", "$", "%", "^"};
  // Static because the template keeps pointers into these strings, which must outlive this
  // function.
  static std::vector<std::string> captions;  // the template keeps pointers
  captions.clear();
  for (int row = 0; row < 5; ++row) {
    captions.push_back(std::string(skins[row]) + "@&Process");
    captions.push_back(std::string(skins[row]) + "BMP_PLAY");
  }
  // Ids run from 2000, five per row: row 2, for example, uses 2010 to 2014.
  int id = 2000;
  for (int row = 0; row < 5; ++row) {
    const int y = 16 + row * 34;
    controls.push_back({ControlKind::Label, kNoControlId, skins[row], QRect(10, y + 4, 16, 18)});
    controls.push_back({ControlKind::SkinButton, id++, captions[row * 2].c_str(), QRect(30, y, 90, 26)});
    controls.push_back({ControlKind::SkinButton, id++, captions[row * 2].c_str(), QRect(130, y, 90, 26)});
    controls.push_back({ControlKind::SkinButton, id++, captions[row * 2 + 1].c_str(), QRect(230, y, 40, 26)});
    controls.push_back({ControlKind::SkinButton, id++, captions[row * 2 + 1].c_str(), QRect(280, y, 40, 26)});
    controls.push_back(
        {ControlKind::SkinButton, id++, captions[row * 2].c_str(), QRect(330, y, 90, 26), kCtlDisabled});
  }
  controls.push_back({ControlKind::Label, kNoControlId, "up / pressed / picture / pressed / disabled",
                      QRect(30, 186, 400, 18)});
  controls.push_back({ControlKind::SkinButton, 3001, "Y@&Plain frame", QRect(30, 212, 110, 30)});
  controls.push_back({ControlKind::SkinButton, 3002, "*BMP_INFO", QRect(150, 212, 30, 30)});
  controls.push_back({ControlKind::SkinButton, 3003, "#BMP_INFO", QRect(190, 212, 220, 34)});
  controls.push_back({ControlKind::SkinButton, IDYES, "#@&Yes", QRect(30, 260, 80, 26)});
  controls.push_back({ControlKind::SkinButton, IDNO, "#@&No", QRect(120, 260, 80, 26)});
  controls.push_back({ControlKind::SkinButton, IDOK, "%@&OK", QRect(250, 260, 80, 26), kCtlDefault});
  controls.push_back({ControlKind::SkinButton, IDCANCEL, "#@Cancel", QRect(340, 260, 80, 26)});
  controls.push_back({ControlKind::Edit, 3010, "", QRect(30, 300, 100, 22)});
  controls.push_back({ControlKind::Label, kNoControlId, "Cut-off frequency [Hz]", QRect(140, 302, 200, 18)});
  RegisterDialogTemplate({kSkinsTemplate, "RUBO -- Skinned buttons", QSize(440, 340), std::move(controls)});
}

void RenderSkins() {
  RegisterSkinsTemplate();
  CSkinDialog dialog(kSkinsTemplate, nullptr, true);
  dialog.OnInitDialog();
  dialog.SetItemFloat(3010, 3500.0f);
  dialog.show();
  for (int row = 0; row < 5; ++row) {
    // The second and fourth buttons of each row, ids 2000 + row*5 + 1 and + 3, are held down to
    // show the pressed look.
    qobject_cast<QPushButton*>(dialog.GetDlgItem(2000 + row * 5 + 1))->setDown(true);
    qobject_cast<QPushButton*>(dialog.GetDlgItem(2000 + row * 5 + 3))->setDown(true);
  }
  dialog.GetDlgItem(IDOK)->setFocus();
  // Pending show, focus and paint events are handled before the grab.
  PumpPendingEvents();
  Save(&dialog, "skins");
  // The first rows three times as large, to look at the edges pixel by pixel.
  const QPixmap rows = dialog.grab(QRect(0, 0, 440, 84));
  rows.scaled(rows.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation)
      .save(g_folder + QStringLiteral("/skins_zoom.png"));
}

void RenderProgress() {
  CProgressDlg progress(nullptr);
  progress.SetPercent(37, true);
  Save(&progress, "progress_37");
  // Built the other way, as a default object shown through Create, with Abort disabled.
  CProgressDlg copy;
  copy.Create(nullptr);
  copy.setWindowTitle("Copying file");
  copy.GetDlgItem(CProgressDlg::kAbortId)->setEnabled(false);
  copy.show();
  copy.SetPercent(0, true);
  Save(&copy, "progress_copy_0");
  CSaverProgressDlg saver(nullptr);
  saver.SetPercent(64, true);
  Save(&saver, "saver_progress_64");
  CBusyDlg busy(nullptr);
  busy.PumpMessages();
  Save(&busy, "busy");
}

// The preset name dialog in both forms, the second with a long name typed.
void RenderPresetName() {
  std::string name;
  CPresetNameDlg add(&name, nullptr, false);
  add.show();
  Save(&add, "preset_name_add");
  CPresetNameDlg rename(&name, nullptr, true);
  // kMaxName copies of a wide letter fill the field to its limit.
  rename.SetItemText(CPresetNameDlg::kNameId, std::string(CPresetNameDlg::kMaxName, 'W'));
  rename.show();
  Save(&rename, "preset_name_rename");
}

void RenderBlanker() {
  CSaverProgressDlg saver(nullptr);
  // The blanker window comes from the saver dialog; Update sets the percentage, and the ticks
  // advance its animation before each grab.
  CScreenBlankerWnd* blanker = saver.OnScreenSaver();
  blanker->Update(70);
  for (int i = 0; i < 60; ++i) blanker->Tick();
  Save(blanker, "blanker_70");
  blanker->Update(101);
  for (int i = 0; i < 40; ++i) blanker->Tick();
  Save(blanker, "blanker_finished");
}

void RenderMessageBoxes() {
  CQtUserServices services;
  struct Box {
    const char* name;
    const char* text;
    unsigned style;
  } boxes[] = {
      {"message_error", "Couldn't open a file C:\\SOUNDS\\TAKE1.WAV.", plat::MB_OK | plat::MB_ICONSTOP},
      {"message_info",
       "Processing time/play time ratio:\xA0"
       "0.82.",
       plat::MB_OK | plat::MB_ICONINFORMATION},
      {"message_question", "The undo file already exists. Proceed?",
       plat::MB_YESNO | plat::MB_ICONQUESTION | plat::MB_DEFBUTTON2},
  };
  for (const Box& box : boxes) {
    // MessageBox blocks in its own modal loop; this zero-delay timer fires inside it, saves the
    // box and closes it so that the loop returns.
    QTimer::singleShot(0, [name = box.name] {
      if (auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        Save(shown, name);
        shown->done(0);
      }
    });
    services.MessageBox(box.text, box.style);
  }
}

// Every bitmap of the toolkit, enlarged four times, with its name.
void RenderArtwork() {
  struct Item {
    QString name;
    bool mapped;
  };
  std::vector<Item> items;
  for (const char* skin : {"!", "#", "$", "%", "^"}) {
    items.push_back({QStringLiteral("BUTTON_%1U").arg(skin), true});
    items.push_back({QStringLiteral("BUTTON_%1D").arg(skin), true});
  }
  const int scale = 4;
  QImage sheet(1200, 920, QImage::Format_ARGB32);
  sheet.fill(QColor(90, 90, 96));
  QPainter painter(&sheet);
  painter.setPen(Qt::white);
  int x = 10;
  int y = 10;
  for (const Item& item : items) {
    QPixmap pixmap = LoadMappedBitmap(item.name, QApplication::palette());
    painter.drawText(x, y + 12, item.name);
    // Button bitmaps are drawn at scale/2, twice their size; each row is given room for a
    // 64-pixel-high bitmap.
    painter.drawPixmap(QRect(x, y + 18, pixmap.width() * scale / 2, pixmap.height() * scale / 2), pixmap);
    // With a 290 step and a wrap past 900, x runs 10, 300, 590, 880: four bitmaps a row, so the
    // ten button bitmaps take three rows.
    x += 290;
    if (x > 900) {
      x = 10;
      y += 18 + 64 * scale / 2 + 12;
    }
  }
  // Moves below the last row; with ten items that row holds two and is not yet left.
  y += 18 + 64 * scale / 2 + 12;
  x = 10;
  for (int i = 0; i < kNoteBitmapCount; ++i) {
    QImage note = LoadBitmapImage(BitmapNumberName(kFirstNoteBitmap + static_cast<unsigned>(i)));
    painter.drawText(x, y + 12, QString::number(kFirstNoteBitmap + static_cast<unsigned>(i)));
    // Note bitmaps go into 16 by 20 boxes scaled four times, 64 by 80.
    painter.drawImage(QRect(x, y + 18, 16 * scale, 20 * scale), note);
    x += 16 * scale + 10;
  }
  y += 18 + 20 * scale + 16;
  x = 10;
  for (const char* name : {"BMP_RUBOLOGO2", "BMP_PLAY", "BMP_INFO"}) {
    QImage image = LoadBitmapImage(name);
    painter.drawText(x, y + 12, name);
    painter.drawImage(QRect(x, y + 18, image.width() * scale, image.height() * scale), image);
    x += std::max(160, image.width() * scale + 20);
  }
  // The window icons and the program's icon.
  y += 18 + 28 * scale + 16;
  x = 10;
  for (const QString& name : {QStringLiteral("ICON_WAVE"), QStringLiteral("ICON_BINWAVE"),
                              BitmapNumberName(kProgramIconBitmap)}) {
    QImage image = LoadBitmapImage(name);
    painter.drawText(x, y + 12, name);
    painter.drawImage(QRect(x, y + 18, image.width() * scale, image.height() * scale), image);
    // Drawn again at natural size to the right of the enlarged copy.
    painter.drawImage(QPoint(x + image.width() * scale + 10, y + 18), image);
    x += image.width() * scale + 80;
  }
  painter.end();
  sheet.save(g_folder + QStringLiteral("/artwork.png"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ui_gallery <folder>\n");
    return 2;
  }
  // Renders offscreen unless the caller chose a platform, so no display is needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Fusion gives the same look whatever the platform's default style.
  QApplication::setStyle(QStringLiteral("Fusion"));
  g_folder = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(g_folder);
  // Shared fonts are created before any dialog that uses them.
  CreateSharedFonts();
  RenderSkins();
  RenderProgress();
  RenderPresetName();
  RenderBlanker();
  RenderMessageBoxes();
  RenderArtwork();
  // Exit status 1 when the controls gallery reports a failure.
  return RenderControls(g_folder) ? 0 : 1;
}
