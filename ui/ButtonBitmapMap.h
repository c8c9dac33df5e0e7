#pragma once
// The picture caches of a dialog's skinned buttons: control id -> the picture named by the
// button's caption, loaded on first paint and kept until the entry is dropped or the
// dialog dies. CButtonAltBitmapMap holds the alternate pictures (the name with "A"
// appended). Owned by their CSkinDialog; user-interface thread only.

#include <QPixmap>
#include <map>

class CSkinDialog;

class CButtonBitmapMap {
 public:
  explicit CButtonBitmapMap(CSkinDialog* owner) : owner_(owner) {}
  virtual ~CButtonBitmapMap() = default;
  CButtonBitmapMap(const CButtonBitmapMap&) = delete;
  CButtonBitmapMap& operator=(const CButtonBitmapMap&) = delete;

  // The picture of button id (null when its caption names no bitmap).
  virtual QPixmap GetBitmap(unsigned id);
  // Drops the entry so that the next paint loads the picture of the current caption.
  void Remove(unsigned id) { bitmaps_.erase(id); }
  bool Contains(unsigned id) const { return bitmaps_.count(id) != 0; }

 protected:
  QString Caption(unsigned id) const;  // at most 31 characters
  QPixmap Cached(unsigned id, const QPixmap& loaded);
  CSkinDialog* owner_;

 private:
  std::map<unsigned, QPixmap> bitmaps_;
};

class CButtonAltBitmapMap : public CButtonBitmapMap {
 public:
  using CButtonBitmapMap::CButtonBitmapMap;
  QPixmap GetBitmap(unsigned id) override;
};
