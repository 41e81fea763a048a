// Live reload of the tool folder with real libraries rewritten on disk: the quiet time before a
// changed file is acted on, a reload in place that brings the tool's instances back from the level
// and leaves other tools and the particles alone, a failed load left out and taken back once fixed,
// and files that come and go.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/app_state.h"
#include "foundation/log.h"
#include "foundation/tree.h"
#include "gl_test_context.h"
#include "platform/library.h"
#include "test_support.h"
#include "tools/particles.h"
#include "tools/tool_host.h"
#include "tools/tool_reload.h"

namespace {

namespace fs = std::filesystem;
using CHANGE = TOOLRELOAD::CHANGE;
using ::testing::ElementsAre;

class ToolReloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("RECORDER_TEXTURE");
    fs::create_directory(dir.file("tools"));
    // The user's own folders, empty unless a test puts files there.
    setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
    fs::create_directories(dir.file("data/halcyra-editor/tools"));
    fs::create_directories(dir.file("data/halcyra-editor/textures"));
    fs::create_directory(dir.file("textures"));
    TREE::CLEAR(APP::config);
    APP::config = TREE::INIT();
    TREE::SETSTRING(APP::config, "ToolFile", dir.file("tools") + "/");
    TREE::SETSTRING(APP::config, "TextureFile", dir.file("textures") + "/");
    level = TREE::INIT();
  }
  void TearDown() override {
    TOOLRELOAD::STOP();
    TOOLS::UNLOAD();
    TREE::CLEAR(level);
    TREE::CLEAR(APP::config);
    APP::config = TREE::INIT();
    PARTICLES::particleList = nullptr;
    unsetenv("XDG_DATA_HOME");
    unsetenv("RECORDER_TEXTURE");
  }

  static std::string built(const std::string& name) { return std::string(TEST_TOOL_DIR) + "/" + name + ".so"; }
  std::string inFolder(const std::string& file) const { return dir.file("tools/" + file); }
  std::string inUsers(const std::string& file) const { return dir.file("data/halcyra-editor/tools/" + file); }
  // Puts a built version into the user's tools folder the way an installer does: a new file renamed
  // into place.
  void installForUser(const std::string& version, const std::string& file) const {
    const std::string temporary = inUsers("." + file + ".part");
    testsupport::writeFile(temporary, testsupport::readFile(built(version)));
    fs::rename(temporary, inUsers(file));
  }

  // Rewrites the file's bytes in place, as cp does: same path, same inode.
  void overwrite(const std::string& version, const std::string& file) const {
    testsupport::writeFile(inFolder(file), testsupport::readFile(built(version)));
  }
  // Writes a hidden file beside it and renames it over the file, as linkers and installers do.
  void replace(const std::string& version, const std::string& file) const {
    const std::string temporary = inFolder("." + file + ".part");
    testsupport::writeFile(temporary, testsupport::readFile(built(version)));
    fs::rename(temporary, inFolder(file));
  }

  void start() {
    TOOLRELOAD::START();
    LOADTOOLS();
  }

  // Checks at the given timer values; gives every change, in order.
  std::vector<CHANGE> checkAt(std::initializer_list<double> times) {
    std::vector<CHANGE> all;
    for (double t : times) {
      for (const CHANGE& c : TOOLRELOAD::CHECK(t, &level)) all.push_back(c);
    }
    return all;
  }

  static std::string recordingOf(const std::string& file) {
    for (TOOL* t = TOOLS::toolList; t != nullptr; t = t->next) {
      if (t->file != file) continue;
      if (auto get = reinterpret_cast<const char* (*)()>(LIBRARY::SYMBOL(t->library, "RECORDING"))) return get();
    }
    return "<not loaded>";
  }
  static void clearRecordingOf(const std::string& file) {
    for (TOOL* t = TOOLS::toolList; t != nullptr; t = t->next)
      if (t->file == file)
        if (auto clear = reinterpret_cast<void (*)()>(LIBRARY::SYMBOL(t->library, "CLEARRECORDING"))) clear();
  }

  testsupport::LogCapture log;
  testsupport::TempDir dir;
  TREE::HEADER level;
};

MATCHER_P2(IsChange, kind, file, "") { return arg.kind == kind && arg.file == file; }

TEST_F(ToolReloadTest, AChangedFileIsLoadedOnlyOnceItHasStayedTheSameForTheQuietTime) {
  overwrite("morph_v1", "morph.so");
  start();
  EXPECT_TRUE(checkAt({10.0}).empty());

  overwrite("morph_renamed", "morph.so");  // the writer starts ...
  EXPECT_TRUE(checkAt({11.0, 11.3}).empty());
  replace("morph_v2", "morph.so");  // ... and is not done yet
  EXPECT_TRUE(checkAt({11.6, 11.9, 12.0}).empty());  // quiet since 11.6 only
  EXPECT_THAT(checkAt({12.2}), ElementsAre(IsChange(CHANGE::RELOADED, "morph.so")));
  EXPECT_EQ(TOOLS::NUMPARAM("Morph"), 3);  // what the file holds in the end
  EXPECT_TRUE(checkAt({13.0, 14.0}).empty());
  EXPECT_EQ(log.count("changed: reloading"), 1);
}

TEST_F(ToolReloadTest, LooksAtTheFolderOnlyEveryCheckPeriod) {
  overwrite("morph_v1", "morph.so");
  start();
  EXPECT_TRUE(checkAt({20.0}).empty());
  overwrite("morph_v2", "morph.so");
  // 20.1 and 20.2 are too early to look (else 20.7 would be past the quiet time), 20.3 sees the
  // change, 21.0 is past the quiet time.
  EXPECT_TRUE(checkAt({20.1, 20.2, 20.3, 20.7}).empty());
  EXPECT_EQ(checkAt({21.0}).size(), 1u);
}

TEST_F(ToolReloadTest, AReloadInPlaceBringsBackOnlyThatToolsInstancesAndKeepsTheParticles) {
  fs::copy_file(built("recording_tool"), inFolder("recorder.so"));
  overwrite("morph_v1", "morph.so");
  start();
  TREE::SETINT(level, "Morph[1].speed", 42);
  TREE::SETINT(level, "Morph[1].x", 5);
  TREE::SETINT(level, "Morph[2].speed", 7);
  TREE::SETINT(level, "Recorder[1].speed", 3);
  TOOLS::RESET();
  TOOLS::LOADLEVEL(level);
  const std::vector<std::string> order = TOOLS::NAMES();
  clearRecordingOf("recorder.so");
  PARTICLE kept{};
  kept.life = 5.0f;
  PARTICLES::particleList = &kept;

  checkAt({0.0});
  overwrite("morph_v2", "morph.so");  // same path, same inode: the new code must still be loaded
  EXPECT_THAT(checkAt({1.0, 2.0}), ElementsAre(IsChange(CHANGE::RELOADED, "morph.so")));

  EXPECT_EQ(TOOLS::NAMES(), order);  // in the place of the old one
  EXPECT_EQ(TOOLS::NUMPARAM("Morph"), 3);
  EXPECT_EQ(TOOLS::GETPARAM("Morph", 1, "speed"), 42);
  EXPECT_EQ(TOOLS::GETPARAM("Morph", 1, "x"), 5);
  EXPECT_EQ(TOOLS::GETPARAM("Morph", 2, "speed"), 7);
  EXPECT_EQ(TOOLS::GETPARAM("Morph", 3, "speed"), 0);  // no third instance
  EXPECT_EQ(recordingOf("recorder.so"), "");           // the other tool was not reset or rebuilt
  EXPECT_EQ(TOOLS::GETPARAM("Recorder", 1, "speed"), 3);
  EXPECT_EQ(PARTICLES::particleList, &kept);
  EXPECT_EQ(kept.next, nullptr);
  EXPECT_EQ(log.count("Tool \"morph.so\" changed: reloading"), 1);
  EXPECT_EQ(log.count("Tool \"morph.so\" instalized"), 2);
  EXPECT_EQ(LOG::HASERROR(), 0);
}

TEST_F(ToolReloadTest, ABrokenRebuildIsLoggedAndLeftOutAndComesBackOnceFixed) {
  overwrite("morph_v1", "morph.so");
  start();
  TREE::SETINT(level, "Morph[1].speed", 42);
  TOOLS::RESET();
  TOOLS::LOADLEVEL(level);

  checkAt({0.0});
  replace("morph_broken", "morph.so");
  EXPECT_THAT(checkAt({1.0, 2.0}), ElementsAre(IsChange(CHANGE::FAILED, "morph.so")));
  EXPECT_EQ(TOOLS::toolList, nullptr);
  EXPECT_EQ(log.count("[LOADTOOLS]: Load Tool \"morph.so\" failed"), 1);
  EXPECT_TRUE(TREE::EXISTS(level, "Morph[1]"));  // the level keeps what no tool answers for
  EXPECT_TRUE(checkAt({3.0, 4.0}).empty());      // not tried again until the file changes

  replace("morph_v1", "morph.so");
  EXPECT_THAT(checkAt({5.0, 6.0}), ElementsAre(IsChange(CHANGE::LOADED, "morph.so")));
  EXPECT_EQ(TOOLS::GETPARAM("Morph", 1, "speed"), 42);
}

TEST_F(ToolReloadTest, ANewFileIsLoadedAtTheHeadAndARemovedOneIsUnloaded) {
  overwrite("morph_v1", "morph.so");
  start();
  TREE::SETINT(level, "Shape[1].glow", 9);
  checkAt({0.0});
  replace("morph_renamed", "shape.so");
  EXPECT_THAT(checkAt({1.0, 2.0}), ElementsAre(IsChange(CHANGE::LOADED, "shape.so")));
  EXPECT_THAT(TOOLS::NAMES(), ElementsAre("Shape", "Morph"));
  EXPECT_EQ(TOOLS::CREATEINSTANCE("Shape"), 2);  // its instance from the level came first

  fs::remove(inFolder("shape.so"));
  EXPECT_THAT(checkAt({3.0, 4.0}), ElementsAre(IsChange(CHANGE::UNLOADED, "shape.so")));
  EXPECT_THAT(TOOLS::NAMES(), ElementsAre("Morph"));
  EXPECT_EQ(log.count("Tool \"shape.so\" removed: unloading"), 1);
}

TEST_F(ToolReloadTest, ARenamedToolIsANewToolAndTheOldNamesInstancesStayInTheLevel) {
  overwrite("morph_v1", "morph.so");
  start();
  TREE::SETINT(level, "Morph[1].speed", 42);
  TOOLS::RESET();
  TOOLS::LOADLEVEL(level);
  checkAt({0.0});
  overwrite("morph_renamed", "morph.so");
  EXPECT_EQ(checkAt({1.0, 2.0}).size(), 1u);
  EXPECT_THAT(TOOLS::NAMES(), ElementsAre("Shape"));
  EXPECT_EQ(TOOLS::GETPARAM("Morph", 1, "speed"), 0);
  EXPECT_EQ(TOOLS::CREATEINSTANCE("Shape"), 1);  // the level has no Shape instances
  EXPECT_EQ(TREE::GETINT(level, "Morph[1].speed"), 42);
}

// The user's tools folder is watched beside the configured one: a user's file of the same name takes
// the configured one's place in the list (its instances rebuilt from the level), and when it goes
// the configured one comes back; a user's file of a new name is a new tool. (docs/tools.md, "1. Where
// tools live".)
TEST_F(ToolReloadTest, TheUsersToolsFolderIsWatchedAndItsFileTakesTheConfiguredOnesPlace) {
  fs::copy_file(built("recording_tool"), inFolder("recorder.so"));
  overwrite("morph_v1", "morph.so");
  start();
  TREE::SETINT(level, "Morph[1].speed", 42);
  TOOLS::RESET();
  TOOLS::LOADLEVEL(level);
  const std::vector<std::string> order = TOOLS::NAMES();
  checkAt({0.0});

  struct Step {
    const char* what;
    std::function<void()> change;
    CHANGE::KIND kind;
    const char* file;
    int parameters;       // the Morph tool's count: 2 configured, 3 the user's version
    const char* folder;   // where morph.so is loaded from now
  };
  const std::string users = dir.file("data/halcyra-editor/tools/");
  const std::string configured = dir.file("tools/");
  const Step steps[] = {
      {"the user installs a version of their own", [&] { installForUser("morph_v2", "morph.so"); }, CHANGE::RELOADED,
       "morph.so", 3, "user"},
      {"the user rebuilds it", [&] { installForUser("morph_v1", "morph.so"); }, CHANGE::RELOADED, "morph.so", 2, "user"},
      {"and again", [&] { installForUser("morph_v2", "morph.so"); }, CHANGE::RELOADED, "morph.so", 3, "user"},
      {"the configured one is rebuilt meanwhile: the user's still wins", [&] { replace("morph_v1", "morph.so"); },
       CHANGE::RELOADED, "morph.so", 3, "user"},
      {"the user removes theirs", [&] { fs::remove(inUsers("morph.so")); }, CHANGE::RELOADED, "morph.so", 2,
       "configured"},
  };
  double now = 1.0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    const std::vector<CHANGE> changes = checkAt({now, now + 1.0});
    now += 2.0;
    if (std::string(step.what).find("meanwhile") != std::string::npos) {
      EXPECT_TRUE(changes.empty()) << "a configured file that is not loaded changes nothing";
    } else {
      EXPECT_THAT(changes, ElementsAre(IsChange(step.kind, step.file)));
    }
    EXPECT_EQ(TOOLS::NAMES(), order) << "in the same place in the list";
    EXPECT_EQ(TOOLS::NUMPARAM("Morph"), step.parameters);
    EXPECT_EQ(TOOLS::GETPARAM("Morph", 1, "speed"), 42) << "its instances come back from the level";
    const TOOL* morph = nullptr;
    for (const TOOL* t = TOOLS::toolList; t != nullptr; t = t->next)
      if (t->file == "morph.so") morph = t;
    ASSERT_NE(morph, nullptr);
    EXPECT_EQ(morph->folder, std::string(step.folder) == "user" ? users : configured);
  }

  // A new name in the user's folder is a new tool at the head; its removal unloads it.
  installForUser("morph_renamed", "shape.so");
  EXPECT_THAT(checkAt({now, now + 1.0}), ElementsAre(IsChange(CHANGE::LOADED, "shape.so")));
  EXPECT_EQ(TOOLS::NAMES().front(), "Shape");
  fs::remove(inUsers("shape.so"));
  EXPECT_THAT(checkAt({now + 2.0, now + 3.0}), ElementsAre(IsChange(CHANGE::UNLOADED, "shape.so")));
  EXPECT_EQ(TOOLS::NAMES(), order);
  EXPECT_EQ(LOG::HASERROR(), 0);
  EXPECT_EQ(log.count("is used in place of the one in"), 3) << "each load of the user's version says so";
}

// 2 x 2 uncompressed 32-bit TGA of one colour (stored blue, green, red, alpha).
std::string tga(uint8_t red) {
  std::string bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 8};
  for (int i = 0; i < 4; ++i) bytes += std::string{char(40), char(80), char(red), char(255)};
  return bytes;
}

// A tool's texture comes from the user's textures folder when it holds the name, and rewriting the
// texture file reloads the tool with the new picture. (docs/tools.md, "1. Where tools live".)
TEST_F(ToolReloadTest, ATextureFromTheUsersFolderWinsAndIsReloadedWhenRewritten) {
  testsupport::GlTestContext gl;
  setenv("RECORDER_TEXTURE", "badge.tga", 1);
  testsupport::writeFile(dir.file("textures/badge.tga"), tga(10));
  fs::copy_file(built("recording_tool"), inFolder("recorder.so"));
  auto red = [] {
    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = testsupport::GlTestContext::readTexture(TOOLS::toolList->texture, width, height);
    return pixels.empty() ? -1 : int(pixels[0]);
  };
  start();
  ASSERT_NE(TOOLS::toolList, nullptr);
  EXPECT_EQ(red(), 10) << "the configured texture while the user has none";
  checkAt({0.0});
  EXPECT_TRUE(checkAt({1.0, 2.0}).empty()) << "looking at the loaded tool's texture is no change";

  const struct {
    const char* what;
    std::string file;
    uint8_t red;
  } steps[] = {{"the user adds their own", dir.file("data/halcyra-editor/textures/badge.tga"), 200},
               {"and rewrites it", dir.file("data/halcyra-editor/textures/badge.tga"), 120},
               {"the configured one changes: the user's stays", dir.file("textures/badge.tga"), 120}};
  double now = 3.0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    testsupport::writeFile(step.file, tga(step.file.find("data/") != std::string::npos ? step.red : 30));
    const std::vector<CHANGE> changes = checkAt({now, now + 1.0});
    now += 2.0;
    if (step.file.find("data/") != std::string::npos) {
      EXPECT_THAT(changes, ElementsAre(IsChange(CHANGE::RELOADED, "recorder.so")));
    } else {
      EXPECT_TRUE(changes.empty());
    }
    EXPECT_EQ(red(), step.red);
  }
  EXPECT_EQ(log.count("Texture \"" + dir.file("data/halcyra-editor/textures/badge.tga") + "\" of tool \"recorder.so\" changed: reloading"), 2)
      << "the user's new file and its rewrite";
  EXPECT_EQ(LOG::HASERROR(), 0);
}

}  // namespace
