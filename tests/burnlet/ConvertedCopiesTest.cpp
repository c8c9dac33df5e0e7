// The converted copies' list: the object removes what it holds when it goes; RemoveAllNow (the
// way out for exit() and a second termination signal) removes what live objects hold, and
// never a file they did not create or have let go, even one that took a let-go copy's name.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "burnlet/ConvertedCopies.h"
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
