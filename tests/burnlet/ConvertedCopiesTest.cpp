// The converted copies' list: the object removes what it holds when it goes; RemoveAllNow (the
// way out for exit() and a second termination signal) removes what live objects hold, and
// never a file they did not create or have let go, even one that took a let-go copy's name.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "burnlet/ConvertedCopies.h"
#include "platform/FileApi.h"
#include "tests/support/TestFiles.h"

namespace {

TEST(ConvertedCopiesTest, RemoveAllNowRemovesTheHeldCopiesAndNothingElse) {
  testing_support::TempDir dir;
  const auto make = [&dir](const std::string& name) {
    testing_support::WriteFileBytes(dir.File(name), {1, 2, 3});
    return dir.File(name);
  };
  make("users.wav");  // never held
  CConvertedCopies copies;
  copies.Add(make("held.wav"));
  copies.Add(make("removed.wav"));
  copies.Remove(dir.File("removed.wav"));
  EXPECT_FALSE(std::filesystem::exists(dir.File("removed.wav")));
  {
    CConvertedCopies gone;
    gone.Add(make("gone.wav"));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("gone.wav")));
  // The user's own files under the names let go.
  make("removed.wav");
  make("gone.wav");

  CConvertedCopies::RemoveAllNow();

  EXPECT_EQ(testing_support::FolderListing(dir.Path()),
            (std::vector<std::string>{"gone.wav", "removed.wav", "users.wav"}));
}

}  // namespace

namespace {

// A held copy's name may be given to something else while the command runs (the copy taken
// away, the user's file or a link to a file elsewhere or to nothing put in its place). The
// signal-time clean-up, Remove and the object's end remove only the file the program created:
// whatever stands there instead is left as it is.
TEST(ConvertedCopiesTest, ALinkOrAnotherFileInACopysPlaceIsLeftAsItIs) {
  for (const testing_support::Planted kind : testing_support::kEveryPlanted) {
    SCOPED_TRACE(testing_support::PlantedText(kind));
    testing_support::TempDir dir;
    auto copies = std::make_unique<CConvertedCopies>();
    for (const char* name : {"removed.wav", "held.wav"}) {
      int error = 0;
      ASSERT_TRUE(plat::CreateNewFile(dir.File(name), error));
      copies->Add(dir.File(name));
      ASSERT_EQ(unlink(dir.File(name).c_str()), 0);
    }
    const testing_support::PlantedFiles planted(kind, dir.Path(), {"removed.wav", "held.wav"});
    CConvertedCopies::RemoveAllNow();
    planted.ExpectUntouched();
    copies->Remove(dir.File("removed.wav"));
    planted.ExpectUntouched();
    copies.reset();
    planted.ExpectUntouched();
    EXPECT_EQ(testing_support::FolderListing(dir.Path()), (std::vector<std::string>{"held.wav", "removed.wav"}));
  }
}

}  // namespace
