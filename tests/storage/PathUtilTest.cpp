#include "storage/PathUtil.h"

#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"

TEST(PathUtil, NamesAndCompanionPathsAcceptBothSeparators) {
  struct Case {
    const char* path;
    const char* nameExt;
    const char* detPath;
  } cases[] = {
      {"/music/take.wav", "take.wav", "/music/take.DET"},
      {"C:\\SOUNDS\\A.WAV", "A.WAV", "C:\\SOUNDS\\A.DET"},
      {"mixed\\dir/x.y.wav", "x.y.wav", "mixed\\dir/x.y.DET"},
      {"noext", "noext", "noext.DET"},
      {"a.b/c", "c", "a.b/c.DET"},
      {"C:\\A.B\\C", "C", "C:\\A.B\\C.DET"},
      {"name.", "name.", "name.DET"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetFileNameExt(c.path), c.nameExt) << c.path;
    EXPECT_EQ(MakeDetFilePath(c.path), c.detPath) << c.path;
  }
}

// A detection file that is there already, whatever the case of its extension, is the one:
// a run never writes a second one beside it on a case-sensitive file system.
TEST(PathUtil, TheDetectionFileIsTheOneThereInAnyCase) {
  testing_support::TempDir dir;
  const std::string wave = dir.File("Result.wav");
  EXPECT_EQ(MakeDetFilePath(wave), dir.File("Result.DET"));
  testing_support::WriteFileBytes(dir.File("Result.det"), {1});
  EXPECT_EQ(MakeDetFilePath(wave), dir.File("Result.det"));
}

// File names are UTF-8; the programs' texts are Windows-1252. Every character with a byte in
// that set gets it, the rest '?', and bytes that are not UTF-8 pass as they are.
TEST(PathUtil, PathForTextTurnsUtf8NamesIntoWindows1252) {
  struct Case {
    const char* path;
    const char* text;
  };
  for (const Case& c : {
           Case{"/music/plain.wav", "/music/plain.wav"},
           Case{"/m\xc3\xbcsik/caf\xc3\xa9.wav", "/m\xfcsik/caf\xe9.wav"},           // ü, é
           Case{"/\xe2\x82\xac \xc5\x93 \xe2\x80\x94", "/\x80 \x9c \x97"},                // euro, oe, em dash
           Case{"/\xe6\x97\xa5\xe6\x9c\xac.wav", "/??.wav"},                                // outside the set
           Case{"/smile \xf0\x9f\x99\x82", "/smile ?"},                                     // outside the basic plane
           Case{"/latin1-\xe9t\xe9", "/latin1-\xe9t\xe9"},                                  // not UTF-8: kept
           Case{"/cut-\xc3", "/cut-\xc3"},                                                   // a cut-off sequence
           Case{"/overlong-\xc0\xaf", "/overlong-\xc0\xaf"},
       }) {
    EXPECT_EQ(PathForText(c.path), c.text) << c.path;
  }
  EXPECT_EQ(Cp1252Char(0x80), U'\u20AC');
  EXPECT_EQ(Cp1252Char(0xE9), U'\u00E9');
  EXPECT_EQ(Cp1252Byte(U'\u2122'), '\x99');
}
