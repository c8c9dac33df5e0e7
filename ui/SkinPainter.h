#pragma once
// Painting of the skinned buttons. A button's caption chooses its look: the first character
// is the skin ('!', '#', '$', '%', '^' draw edges from the 128 x 64 bitmaps "BUTTON_<skin>U"
// and "BUTTON_<skin>D"; a letter draws a plain 3-D frame; '*' draws the picture alone), a
// second character '@' makes a text button ("#@&OK"), otherwise the rest of the caption
// names the picture bitmap. Pure functions of the geometry are exposed for the tests.

#include <QFont>
#include <QPalette>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <vector>

class QPainter;

inline constexpr int kSkinPlain = 0;      // the 3-D frame drawn by code
inline constexpr int kSkinNone = 1;       // no frame: the picture alone
inline constexpr int kCaptionLimit = 31;  // [characters] of a caption that are looked at

// What a caption asks for.
struct SkinCaption {
  bool textButton = false;   // the second character is '@'
  QString text;              // text buttons: the caption from its third character
  int skin = kSkinPlain;     // '!'..'@' or '^', else kSkinPlain
  bool pictureOnly = false;  // a picture button whose caption begins with '*'
};
SkinCaption ParseSkinCaption(const QString& caption);

// The bitmap names of a picture button's main and alternate pictures ("^BMP_BTNSYNCHRO"
// gives "BMP_BTNSYNCHRO" and "BMP_BTNSYNCHROA"), and whether a name is loaded without the
// colour mapping (it ends in '+').
QString MainBitmapName(const QString& caption);
QString AltBitmapName(const QString& caption);
bool IsUnmappedBitmapName(const QString& name);

struct SkinEdges {
  int left = 0, top = 0, right = 0, bottom = 0;  // [pixels]
};
bool IsBitmapSkin(int skin);
SkinEdges SkinEdgeWidths(int skin, bool pressed);

// One piece of a tiled top or bottom edge: destination x and width, source column.
struct EdgeTile {
  int destX, width, srcX;
  bool operator==(const EdgeTile&) const = default;
};
// The pieces that cover width - rightEdge pixels from x = left: the first from source column
// 0, later ones from column 8 (skipping the bitmap's corner), each at most 120 wide.
std::vector<EdgeTile> EdgeTiles(int left, int width, int rightEdge);

// One owner-drawn control as its dialog paints it.
struct SkinButtonItem {
  QPainter* painter = nullptr;
  QRect rect;  // the control's rectangle in the painter's coordinates
  bool pressed = false;
  bool disabled = false;
  bool focused = false;
  QFont font;
  QPalette palette;
};

// The plain 3-D frame; with frameFocus a dotted focus rectangle inset 4 pixels.
void DrawButtonFrame(const SkinButtonItem& item, bool frameFocus);
// The whole button: face, edges or frame, picture (may be null), text (may be null, '&'
// marks the underlined character) and, with showFocus, the dotted focus box.
void DrawSkinButton(const SkinButtonItem& item, const QPixmap* picture, bool frameFocus, int skin,
                    const QString* text, bool showFocus);
