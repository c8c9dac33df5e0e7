#pragma once
// The drawn lists of Burnlet's file browser: the directory list (a folder picture indented
// by its depth: the path components, the current directory, then its subdirectories) and the
// drive combo (a picture of the medium's kind). Items carry what is drawn as data roles.
// User-interface thread only.

#include <QStyledItemDelegate>

#include "burnlet/MountPoints.h"

// Burnlet's bitmap numbers (its own table: numbers Sonrest uses for other pictures too).
inline constexpr unsigned kFolderOpenBitmap = 113;     // a path component above the current one
inline constexpr unsigned kFolderCurrentBitmap = 114;  // the current directory
inline constexpr unsigned kFolderBitmap = 115;         // a subdirectory
inline constexpr unsigned kFolderMaskBitmap = 195;     // mask of 115
inline constexpr unsigned kOpenFolderMaskBitmap = 196; // mask of 113 and 114
inline constexpr unsigned kRemovableDriveBitmap = 121;
inline constexpr unsigned kFixedDriveBitmap = 122;
inline constexpr unsigned kCdDriveBitmap = 200;
inline constexpr unsigned kRemoteDriveBitmap = 201;
inline constexpr unsigned kBackgroundBitmap = 199;
inline constexpr unsigned kToolbarBitmap = 2;  // six 16 x 15 images


// Data roles of the browser's items.
inline constexpr int kRealNameRole = Qt::UserRole;     // the name or path as the file system spells it
inline constexpr int kIndentRole = Qt::UserRole + 1;   // directory list: depth
inline constexpr int kPictureRole = Qt::UserRole + 2;  // bitmap number

class CBrowserItemDelegate : public QStyledItemDelegate {
 public:
  enum Kind { kDirectories, kDrives };
  CBrowserItemDelegate(Kind kind, QObject* parent) : QStyledItemDelegate(parent), kind_(kind) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  Kind kind_;
};

// Registers Burnlet's pictures in the bitmap registry (ui/Resources.h), replacing pictures of
// the same names: the button pictures, play modes, folders and drives, the background, the
// toolbar strip, the meter scales and the program's icon.
void RegisterBurnletArtwork();
