/*
 * Caches button pictures by control id, loading each on first request from a name derived from the
 * caption; null results are cached too.
 */
#include "ui/ButtonBitmapMap.h"

#include "ui/DialogTemplate.h"
#include "ui/Resources.h"
#include "ui/SkinDialog.h"
#include "ui/SkinPainter.h"

QString CButtonBitmapMap::Caption(unsigned id) const {
  return ControlText(owner_->GetDlgItem(id)).left(kCaptionLimit);
}

QPixmap CButtonBitmapMap::Cached(unsigned id, const QPixmap& loaded) {
  bitmaps_[id] = loaded;
  return loaded;
}

QPixmap CButtonBitmapMap::GetBitmap(unsigned id) {
  auto found = bitmaps_.find(id);
  if (found != bitmaps_.end()) return found->second;
  QString name = MainBitmapName(Caption(id));
  // Unmapped names load as they are; all others are remapped to the dialog's palette.
  if (IsUnmappedBitmapName(name)) return Cached(id, LoadPlainBitmap(name));
  return Cached(id, LoadMappedBitmap(name, owner_->palette()));
}

QPixmap CButtonAltBitmapMap::GetBitmap(unsigned id) {
  if (Contains(id)) return CButtonBitmapMap::GetBitmap(id);
  // An uncached id loads the alternate name, always palette-mapped.
  return Cached(id, LoadMappedBitmap(AltBitmapName(Caption(id)), owner_->palette()));
}
