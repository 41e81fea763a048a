/*
 * Checks where per-user folders resolve to by changing the process environment and comparing the
 * returned paths. Scoped overrides set HOME and the XDG variables, the folder functions are then
 * called, and the old values come back as each scope ends. The environment is shared by the whole
 * process, so these tests must not run on parallel threads.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "foundation/user_folders.h"
#include "test_support.h"

namespace {

// Sets an environment variable for the scope and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before setenv runs, because the pointer from getenv may not survive
    // a change to the environment.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1); else unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; the string literals used here
  // do.
  const char* name_;
  // Empty means the variable was not set, which differs from set to "": the destructor unsets the
  // first and restores the second.
  std::optional<std::string> old_;
};

struct FolderCase {
  const char* variable;
  std::filesystem::path (*folder)();
  const char* defaultUnderHome;
};

// The pictures folder: the variable when absolute, else the desktop's user-dirs file, else ~/Pictures.
TEST(UserFolders, PicturesGoWhereTheUsersDesktopSaysOrToPicturesUnderHome) {
  testsupport::TempDir dir;
  ScopedEnv home("HOME", "/home/someone");
  // The desktop's file is looked up in the temporary folder, so the real user's settings cannot
  // affect the result.
  ScopedEnv config("XDG_CONFIG_HOME", dir.path().c_str());
  const struct {
    const char* variable;  // XDG_PICTURES_DIR; nullptr: unset
    const char* dirsFile;  // user-dirs.dirs; nullptr: none
    const char* folder;
  } cases[] = {
      {nullptr, nullptr, "/home/someone/Pictures"},
      {"/data/pics", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/data/pics"},
      {"relative/pics", nullptr, "/home/someone/Pictures"},
      {nullptr, "# written by the desktop\nXDG_MUSIC_DIR=\"$HOME/Musik\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       "/home/someone/Bilder"},
      {nullptr, "XDG_PICTURES_DIR=\"/srv/photos\"\n", "/srv/photos"},
      {nullptr, "XDG_PICTURES_DIR=\"somewhere\"\n", "/home/someone/Pictures"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.variable ? c.variable : "-") + " / " + (c.dirsFile ? c.dirsFile : "-"));
    ScopedEnv pictures("XDG_PICTURES_DIR", c.variable);
    // All cases share one folder, so a file left by the previous case would otherwise answer for a
    // case that has none. Removing a missing file is not an error.
    std::filesystem::remove(dir.file("user-dirs.dirs"));
    if (c.dirsFile != nullptr) testsupport::writeFile(dir.file("user-dirs.dirs"), c.dirsFile);
    EXPECT_EQ(USERFOLDERS::PICTURESHOME(), std::filesystem::path(c.folder));
  }
}

TEST(UserFolders, FollowTheVariableWhenAbsoluteAndTheDefaultUnderHomeOtherwise) {
  const FolderCase cases[] = {
      {"XDG_CONFIG_HOME", USERFOLDERS::CONFIGHOME, ".config"},
      {"XDG_STATE_HOME", USERFOLDERS::STATEHOME, ".local/state"},
      {"XDG_DATA_HOME", USERFOLDERS::DATAHOME, ".local/share"},
      {"XDG_DATA_HOME", USERFOLDERS::TOOLSHOME, ".local/share"},  // the user's tools and textures
  };
  ScopedEnv home("HOME", "/home/someone");
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.variable);
    const std::filesystem::path fallback = std::filesystem::path("/home/someone") / c.defaultUnderHome;
    {
      ScopedEnv v(c.variable, "/elsewhere/x");
      EXPECT_EQ(c.folder(), "/elsewhere/x");
    }
    // Unset, empty and relative values must all give the default, for example
    // /home/someone/.config. The cast gives the list one element type; a bare nullptr beside
    // string literals would not compile.
    for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/x"}) {
      ScopedEnv v(c.variable, ignored);
      EXPECT_EQ(c.folder(), fallback);
    }
  }
}

TEST(UserFolders, EditorFolderIsMadeWithItsParentsOrEmptyWhenItCannotBe) {
  testsupport::TempDir dir;
  // Neither "a" nor "b" exists yet, so one call has to create three levels.
  const std::filesystem::path made = USERFOLDERS::EDITORFOLDER(dir.path() / "a" / "b");
  EXPECT_EQ(made, dir.path() / "a" / "b" / "halcyra-editor");
  EXPECT_TRUE(std::filesystem::is_directory(made));

  // A plain file where a folder must go cannot become one, even for root.
  testsupport::writeFile(dir.file("file"), "x");
  EXPECT_TRUE(USERFOLDERS::EDITORFOLDER(dir.path() / "file").empty());
}

}  // namespace
