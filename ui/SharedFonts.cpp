/*
 * Keeps one heap-allocated set of three fonts, made by the first call to CreateSharedFonts or to
 * any accessor. It is never deleted, so the references the accessors return stay valid for the
 * whole run.
 */
#include "ui/SharedFonts.h"

#include <QFontDatabase>

namespace {

struct SharedFonts {
  QFont small;
  QFont smallBold;
  QFont dialogBold;
};

// Never freed: fonts must not outlive the application object at exit.
SharedFonts*& Fonts() {
  static SharedFonts* fonts = nullptr;
  return fonts;
}

QFont SansFont(int pixelSize, QFont::Weight weight) {
  // Starts from the system's general font, asks for a sans-serif face and sizes it in pixels.
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  return font;
}

const SharedFonts& Get() {
  if (!Fonts()) CreateSharedFonts();
  return *Fonts();
}

}  // namespace

void CreateSharedFonts() {
  // A second call keeps the fonts already made.
  if (Fonts()) return;
  Fonts() = new SharedFonts{SansFont(9, QFont::Normal), SansFont(9, QFont::Bold), SansFont(8, QFont::Bold)};
}

const QFont& GetSmallFont() {
  return Get().small;
}
const QFont& GetSmallBoldFont() {
  return Get().smallBold;
}
const QFont& GetDialogBoldFont() {
  return Get().dialogBold;
}
