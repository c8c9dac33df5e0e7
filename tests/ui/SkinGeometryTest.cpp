/*
 * Table tests of the skin's pure functions, which need no widgets: caption parsing into skin, text
 * and picture names; edge widths per skin and press state; how the top and bottom edges are tiled;
 * and dialog centring over a parent, kept on screen.
 */
#include <gtest/gtest.h>

#include "ui/SkinDialog.h"
#include "ui/SkinPainter.h"

// The first character is the skin, and a following '@' marks a text button and is dropped from the
// text. A caption with neither gets kSkinPlain, and the '&' mnemonic stays in the text. In
// "@@Text" the skin is '@' and the second '@' marks the text.
TEST(SkinCaption, TheFirstCharactersChooseSkinTextAndPicture) {
  struct Case {
    const char* caption;
    bool textButton;
    const char* text;
    int skin;
    bool pictureOnly;
  } cases[] = {
      {"#@&OK", true, "&OK", '#', false},
      {"%@Copy the &missing part", true, "Copy the &missing part", '%', false},
      {"^BMP_BTNSYNCHRO", false, "", '^', false},
      {"*BMP_INFO", false, "", '*', true},
      {"-BMP_VU0+", false, "", '-', false},
      {"BMP_PLAY", false, "", kSkinPlain, false},
      {"@@Text", true, "Text", '@', false},
      {"", false, "", kSkinPlain, false},
  };
  for (const Case& c : cases) {
    SkinCaption parsed = ParseSkinCaption(QString::fromUtf8(c.caption));
    EXPECT_EQ(parsed.textButton, c.textButton) << c.caption;
    EXPECT_EQ(parsed.text, QString::fromUtf8(c.text)) << c.caption;
    EXPECT_EQ(parsed.skin, c.skin) << c.caption;
    EXPECT_EQ(parsed.pictureOnly, c.pictureOnly) << c.caption;
  }
}

// The main name drops the skin character unless the caption starts with an upper-case letter. The
// alternate appends 'A' after the whole name, '+' included; a trailing '+' marks a name as
// unmapped.
TEST(SkinCaption, PictureNamesDropTheSkinAndTheAlternateAddsA) {
  struct Case {
    const char* caption;
    const char* main;
    const char* alternate;
  } cases[] = {
      {"^BMP_BTNSYNCHRO", "BMP_BTNSYNCHRO", "BMP_BTNSYNCHROA"},
      {"#BMP_PLAY", "BMP_PLAY", "BMP_PLAYA"},
      {"BMP_LED", "BMP_LED", "BMP_LEDA"},  // an upper-case first letter stays
      {"-BMP_VU0+", "BMP_VU0+", "BMP_VU0+A"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MainBitmapName(QString::fromUtf8(c.caption)), QString::fromUtf8(c.main)) << c.caption;
    EXPECT_EQ(AltBitmapName(QString::fromUtf8(c.caption)), QString::fromUtf8(c.alternate)) << c.caption;
  }
  EXPECT_TRUE(IsUnmappedBitmapName("BMP_VU0+"));
  EXPECT_FALSE(IsUnmappedBitmapName("BMP_VU0"));
}

// Fields run left, top, right, bottom. Pressing adds one to left and top and takes one from right,
// so the content looks pushed right and down; '!' also loses three at the bottom.
TEST(SkinEdges, WidthsPerSkinUpAndPressed) {
  struct Case {
    int skin;
    SkinEdges up, pressed;
  } cases[] = {
      {'!', {1, 4, 1, 4}, {2, 5, 0, 1}}, {'#', {2, 4, 2, 4}, {3, 5, 1, 3}}, {'%', {2, 4, 2, 4}, {3, 5, 1, 3}},
      {'$', {2, 3, 2, 3}, {3, 4, 1, 2}}, {'^', {2, 3, 2, 3}, {3, 4, 1, 2}},
  };
  for (const Case& c : cases) {
    for (bool pressed : {false, true}) {
      SkinEdges e = SkinEdgeWidths(c.skin, pressed);
      SkinEdges want = pressed ? c.pressed : c.up;
      EXPECT_EQ((std::array{e.left, e.top, e.right, e.bottom}),
                (std::array{want.left, want.top, want.right, want.bottom}))
          << char(c.skin) << pressed;
    }
  }
  EXPECT_FALSE(IsBitmapSkin('*'));
  EXPECT_FALSE(IsBitmapSkin(kSkinPlain));
}

// Each tile is {start, width, source column}, and the span is the width minus the right edge. The
// first piece takes up to 120 columns from column 0, or the whole span in one piece if it fits in
// 128. Later pieces take up to 120 from column 8; 370 - 2 = 368 gives 120, 120, 120 and 8.
TEST(SkinEdges, TopAndBottomEdgesAreTiledFromColumnEightAfterTheFirstPiece) {
  using Tiles = std::vector<EdgeTile>;
  // 200 pixels, right edge 2: 120 from column 0, then the remaining 78 from column 8.
  EXPECT_EQ(EdgeTiles(0, 200, 2), (Tiles{{0, 120, 0}, {120, 78, 8}}));
  EXPECT_EQ(EdgeTiles(10, 75, 2), (Tiles{{10, 73, 0}}));  // narrower than the bitmap: one piece
  EXPECT_EQ(EdgeTiles(0, 130, 2), (Tiles{{0, 128, 0}}));
  EXPECT_EQ(EdgeTiles(0, 370, 2), (Tiles{{0, 120, 0}, {120, 120, 8}, {240, 120, 8}, {360, 8, 8}}));
  // A later piece of 121..128 columns would reach past the bitmap: it is split.
  EXPECT_EQ(EdgeTiles(0, 247, 1), (Tiles{{0, 120, 0}, {120, 120, 8}, {240, 6, 8}}));
  // Span 1 - 2 is negative: no tiles.
  EXPECT_TRUE(EdgeTiles(0, 1, 2).empty());
}

// Each position is the parent's centre minus half the size, clamped so the window stays on the
// screen. Case three: x = 900 + (200 - 300) / 2 = 850, clamped to 1024 - 300 = 724; y = 700,
// clamped to 768 - 200 = 568.
TEST(Centring, CentredOverTheParentAndKeptOnTheScreen) {
  const QRect screen(0, 0, 1024, 768);
  struct Case {
    QRect parent;
    QSize size;
    QPoint at;
  } cases[] = {
      {QRect(100, 100, 600, 400), QSize(200, 100), QPoint(300, 250)},
      {QRect(0, 0, 100, 100), QSize(300, 80), QPoint(0, 10)},          // parent at the left edge
      {QRect(900, 700, 200, 200), QSize(300, 200), QPoint(724, 568)},  // would leave right and bottom
      {QRect(-50, -50, 60, 60), QSize(100, 100), QPoint(0, 0)},
      {screen, QSize(2000, 100), QPoint(0, 334)},  // wider than the screen: its left edge
  };
  for (const Case& c : cases) EXPECT_EQ(CenteredPosition(c.parent, c.size, screen), c.at) << c.parent.x();
}
