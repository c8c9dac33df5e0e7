#include "storage/PathUtil.h"

#include <gtest/gtest.h>

TEST(PathUtil, NamesAndCompanionPathsAcceptBothSeparators) {
  struct Case {
    const char* path;
    const char* nameExt;
    const char* detPath;
  } cases[] = {
      {"/music/take.wav", "take.wav", "/music/take.det"},
      {"C:\\SOUNDS\\A.WAV", "A.WAV", "C:\\SOUNDS\\A.det"},
      {"mixed\\dir/x.y.wav", "x.y.wav", "mixed\\dir/x.y.det"},
      {"noext", "noext", "noext.det"},
      {"a.b/c", "c", "a.b/c.det"},
      {"C:\\A.B\\C", "C", "C:\\A.B\\C.det"},
      {"name.", "name.", "name.det"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetFileNameExt(c.path), c.nameExt) << c.path;
    EXPECT_EQ(MakeDetFilePath(c.path), c.detPath) << c.path;
  }
}
