/*
 * Loads bitmaps by name from a registry built on first use. Painters registered in code, the
 * built-in artwork among them, are tried before image files in the compiled resources, and each
 * non-null result is cached by name. Numbered bitmaps use "#" followed by the number as their
 * name. The mapped loaders recolour the classic button black, greys and white to the current
 * palette's roles before making a pixmap; the cache keeps the images unmapped.
 */
#include "ui/Resources.h"

#include <QFile>
#include <QGuiApplication>
#include <map>

#include "ui/Artwork.h"

// Outside any namespace, as the resource compiler's initialiser requires.
static void InitBitmapResources() {
  Q_INIT_RESOURCE(resources);
}

namespace {

struct Registry {
  std::map<QString, BitmapPainter> painters;
  std::map<QString, QImage> images;
};

Registry& TheRegistry() {
  // Built on first use and never deleted; building it also registers the compiled resources before
  // any lookup.
  static Registry* registry = [] {
    auto* r = new Registry;
    InitBitmapResources();
    // The built-in artwork comes first; a later RegisterBitmap with the same name replaces it.
    for (auto& [name, painter] : BuiltinArtwork()) r->painters[name] = std::move(painter);
    return r;
  }();
  return *registry;
}

QImage ReadResourceFile(const QString& name) {
  // A leading "#" is dropped, so "#12" is looked for as 12.png and then 12.xpm.
  QString base = name.startsWith('#') ? name.mid(1) : name;
  for (const char* ext : {".png", ".xpm"}) {
    QString path = QStringLiteral(":/bitmaps/") + base + QLatin1String(ext);
    if (QFile::exists(path)) {
      QImage image(path);
      if (!image.isNull()) return image;
    }
  }
  return {};
}

}  // namespace

void RegisterBitmap(const QString& name, BitmapPainter painter) {
  Registry& r = TheRegistry();
  r.painters[name] = std::move(painter);
  // The cached image is dropped so the next load uses the new painter.
  r.images.erase(name);
}

QString BitmapNumberName(unsigned number) {
  return QStringLiteral("#%1").arg(number);
}

QImage LoadBitmapImage(const QString& name) {
  Registry& r = TheRegistry();
  auto cached = r.images.find(name);
  if (cached != r.images.end()) return cached->second;
  QImage image;
  auto painter = r.painters.find(name);
  if (painter != r.painters.end()) {
    image = painter->second();
  } else {
    image = ReadResourceFile(name);
  }
  // Null images are not cached, so a name that is missing is looked up again on every load.
  if (!image.isNull()) r.images[name] = image;
  return image;
}

QPixmap LoadPlainBitmap(const QString& name) {
  return QPixmap::fromImage(LoadBitmapImage(name));
}

QPixmap LoadPlainBitmap(unsigned number) {
  return LoadPlainBitmap(BitmapNumberName(number));
}

QImage MapButtonColours(const QImage& image, const QPalette& palette) {
  const QRgb from[4] = {qRgb(0, 0, 0), qRgb(128, 128, 128), qRgb(192, 192, 192), qRgb(255, 255, 255)};
  const QRgb to[4] = {palette.color(QPalette::ButtonText).rgb(), palette.color(QPalette::Dark).rgb(),
                      palette.color(QPalette::Button).rgb(), palette.color(QPalette::Light).rgb()};
  auto map = [&](QRgb pixel) {
    for (int i = 0; i < 4; ++i) {
      // Only fully opaque pixels match: OR-ing in 0xFF000000 compares the colour alone, and the
      // alpha test rules out pixels that are not opaque.
      if ((pixel | 0xFF000000u) == from[i] && qAlpha(pixel) == 255) return to[i];
    }
    return pixel;
  };
  // Palette-based images are recoloured through their colour table and keep their format; others
  // are converted to ARGB32 and mapped pixel by pixel.
  if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
      image.format() == QImage::Format_MonoLSB) {
    QImage mapped = image;
    QList<QRgb> table = mapped.colorTable();
    for (QRgb& entry : table) entry = map(entry);
    mapped.setColorTable(table);
    return mapped;
  }
  QImage mapped = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < mapped.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(mapped.scanLine(y));
    for (int x = 0; x < mapped.width(); ++x) line[x] = map(line[x]);
  }
  return mapped;
}

QPixmap LoadMappedBitmap(const QString& name, const QPalette& palette) {
  QImage image = LoadBitmapImage(name);
  if (image.isNull()) return {};
  return QPixmap::fromImage(MapButtonColours(image, palette));
}

static bool LoadMappedInto(QPixmap* bitmap, const QString& name) {
  QPixmap loaded = LoadMappedBitmap(name, QGuiApplication::palette());
  // The result still tells whether the bitmap loaded when no target pixmap is given.
  if (bitmap) *bitmap = loaded;
  return !loaded.isNull();
}

bool LoadMappedBitmap(QPixmap* bitmap, const char* name) {
  return LoadMappedInto(bitmap, QString::fromLatin1(name));
}

bool LoadMappedBitmap(QPixmap* bitmap, unsigned number) {
  return LoadMappedInto(bitmap, BitmapNumberName(number));
}
