/*
 * Tests how the settings folder is chosen from environment variables and how directories are
 * created. A scoped helper sets each variable for one case and puts the earlier value back
 * afterwards, so cases do not leak into each other or into later tests.
 */
#include "platform/SettingsDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/TestFiles.h"

namespace {

// Sets or clears one environment variable for its lifetime.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The earlier value is saved before the change. An unset variable leaves old_ empty, so the
    // destructor unsets it again.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace

TEST(SettingsDir, OwnFolderThenConfigHomeThenHome) {
  struct Case {
    const char* own;
    const char* config;
    const char* home;
    const char* folder;
  };
  // Order of precedence: a non-empty SONREST_HOME wins. Otherwise an absolute XDG_CONFIG_HOME with
  // sonrest appended is used; a relative or empty one is ignored. The last fallback is
  // HOME/.config/sonrest. Trailing slashes are dropped in every case.
  const Case cases[] = {
      {"/data/rubo/", "/cfg", "/home/u", "/data/rubo"},
      {"", "/cfg/", "/home/u", "/cfg/sonrest"},
      {nullptr, "/cfg", "/home/u", "/cfg/sonrest"},
      {nullptr, "relative/cfg", "/home/u", "/home/u/.config/sonrest"},
      {nullptr, "", "/home/u/", "/home/u/.config/sonrest"},
      {nullptr, nullptr, "/home/u", "/home/u/.config/sonrest"},
  };
  for (const Case& c : cases) {
    ScopedEnv own("SONREST_HOME", c.own);
    ScopedEnv config("XDG_CONFIG_HOME", c.config);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(plat::SettingsDirectory(), c.folder);
  }
}

TEST(SettingsDir, EnsureDirectoryMakesParentsAndRefusesAFile) {
  testing_support::TempDir dir;
  EXPECT_TRUE(plat::EnsureDirectory(dir.File("a/b/c")));
  // A second call on a folder that already exists still succeeds.
  EXPECT_TRUE(plat::EnsureDirectory(dir.File("a/b/c")));
  testing_support::WriteFileBytes(dir.File("f"), {1});
  EXPECT_FALSE(plat::EnsureDirectory(dir.File("f")));
  EXPECT_FALSE(plat::EnsureDirectory(dir.File("f/sub")));
}
