#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/app_state.h"
#include "foundation/entry.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

const char* const CONFIG_WITH_LOG_TEXT = "<LogFile = \"editor.log\">\r\n";

size_t filesIn(const fs::path& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

#ifdef HALCYRA_EDITOR_EXE
struct Outcome {
  int code = -1;
  std::string out, err;
};

// Runs an editor executable in the folder with the arguments. SDL's dummy video driver has no GL,
// so an editor that gets as far as its window fails there at once (a failed start, status 1) and
// ends with its end banner instead of running on. environment: assignments put before the command.
Outcome runIn(const fs::path& folder, const std::string& exe, const std::string& arguments,
              const testsupport::TempDir& scratch, const std::string& environment = "") {
  const std::string out = scratch.file("stdout.txt"), err = scratch.file("stderr.txt");
  const std::string command = "cd '" + folder.string() + "' && " + environment + " SDL_VIDEODRIVER=dummy '" + exe +
                              "' " + arguments + " </dev/null >'" + out + "' 2>'" + err + "'";
  const int status = std::system(command.c_str());
  Outcome o;
  o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  o.out = testsupport::readFile(out);
  o.err = testsupport::readFile(err);
  return o;
}

// An installed-like layout: prefix/lib/halcyra-editor/ holds a copy of the editor, and
// prefix/bin/halcyra-editor is a link to it.
struct Installed {
  Installed() {
    fs::create_directories(programFolder());
    fs::create_directories(prefix.path() / "bin");
    fs::copy_file(HALCYRA_EDITOR_EXE, programFolder() / "halcyra-editor");
    fs::create_symlink("../lib/halcyra-editor/halcyra-editor", prefix.path() / "bin" / "halcyra-editor");
  }
  fs::path programFolder() const { return prefix.path() / "lib" / "halcyra-editor"; }
  std::string link() const { return (prefix.path() / "bin" / "halcyra-editor").string(); }
  testsupport::TempDir prefix;
};

const char* const CONFIG_WITH_LOG = CONFIG_WITH_LOG_TEXT;
const char* const END_BANNER = "========= End Halcyra Particle Editor =========";

TEST(Entry, WithoutALogFileTheEditorEndsAtOnceAndWritesNothing) {
  testsupport::TempDir scratch;
  testsupport::TempDir emptyLog;
  testsupport::writeFile(emptyLog.file("Config.hlc"), "<LogFile = \"\">\r\n<Screen>\r\n <Width = 640>\r\n</Screen>\r\n");
  const Outcome o = runIn(emptyLog.path(), HALCYRA_EDITOR_EXE, "", scratch);
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(filesIn(emptyLog.path()), 1u);  // the configuration alone
}

// A start that fails ends with status 1, and says why where the user can read it: on stderr while
// there is no log, in the log once there is one. The quiet end an empty "LogFile" asks for is 0.
TEST(Entry, AFailedStartEndsWithStatusOneAndTheQuietEndOfAnEmptyLogFileWithZero) {
  testsupport::TempDir scratch;
  testsupport::writeFile(scratch.file("plain"), "");
  const struct {
    const char* what;
    const char* config;       // nullptr: no Config.hlc anywhere
    std::string environment;  // before the command
    int code;
    const char* inErr;    // "" when standard error must stay empty, nullptr when it does not matter
    const char* inLog;    // in editor.log; nullptr when there must be no log
  } cases[] = {
      {"no configuration", nullptr, "", 1, "no Config.hlc in the working folder", nullptr},
      {"an empty LogFile", "<LogFile = \"\">\r\n", "", 0, "", nullptr},
      // The log's folder does not exist, and the state folder cannot be made under a plain file.
      {"a log writable nowhere", "<LogFile = \"no/such/folder/editor.log\">\r\n",
       "XDG_STATE_HOME='" + scratch.file("plain") + "/state'", 1, "cannot create the log file", nullptr},
      // The dummy video driver has no GL: the window's start-up fails with an ERROR line.
      {"an ERROR at start-up", CONFIG_WITH_LOG, "", 1, nullptr, "[INIT_GL]: GL Init failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The program folder is a copy of its own, so that no configuration beside the build's editor
    // is found.
    Installed installed;
    testsupport::TempDir folder;
    if (c.config != nullptr) testsupport::writeFile(folder.file("Config.hlc"), c.config);
    const Outcome o = runIn(folder.path(), installed.link(), "", scratch, c.environment);
    EXPECT_EQ(o.code, c.code) << o.err;
    if (c.inErr != nullptr && *c.inErr != '\0') EXPECT_THAT(o.err, HasSubstr(c.inErr));
    if (c.inErr != nullptr && *c.inErr == '\0') EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, "");
    if (c.inLog == nullptr) {
      EXPECT_EQ(filesIn(folder.path()), c.config != nullptr ? 1u : 0u);  // no log, nothing else
      EXPECT_FALSE(fs::exists(scratch.file("plain") + "/state"));
    } else {
      const std::string log = testsupport::readFile(folder.file("editor.log"));
      EXPECT_THAT(log, HasSubstr(c.inLog));
      const std::string end = std::string(END_BANNER) + "\r\n";
      ASSERT_GE(log.size(), end.size());
      EXPECT_EQ(log.substr(log.size() - end.size()), end);
    }
  }
}

TEST(Entry, CommandLineHelpVersionAndUsageErrorsOpenNoWindowAndWriteNoLog) {
  const struct {
    const char* arguments;
    int code;
    const char* inOut;  // "" when standard output must stay empty
    const char* inErr;  // likewise for standard error
  } cases[] = {
      {"--help", 0, "Usage: halcyra-editor [OPTION]... [GAME.hlv]", ""},
      {"-h", 0, "Usage: halcyra-editor", ""},
      {"game.hlv --help", 0, "Usage: halcyra-editor", ""},
      {"--version", 0, "halcyra-editor ", ""},
      {"-V", 0, "halcyra-editor ", ""},
      {"--frobnicate", 2, "", "Usage: halcyra-editor"},
      {"-q game.hlv", 2, "", "Usage: halcyra-editor"},
      {"--version=2", 2, "", "Usage: halcyra-editor"},
      {"--no-reload=1", 2, "", "Usage: halcyra-editor"},
      {"one.hlv two.hlv", 2, "", "Usage: halcyra-editor"},
  };
  testsupport::TempDir scratch;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    testsupport::TempDir folder;
    testsupport::writeFile(folder.file("Config.hlc"), CONFIG_WITH_LOG);
    const Outcome o = runIn(folder.path(), HALCYRA_EDITOR_EXE, c.arguments, scratch);
    EXPECT_EQ(o.code, c.code);
    if (*c.inOut != '\0') EXPECT_THAT(o.out, HasSubstr(c.inOut)); else EXPECT_EQ(o.out, "");
    if (*c.inErr != '\0') EXPECT_THAT(o.err, HasSubstr(c.inErr)); else EXPECT_EQ(o.err, "");
    EXPECT_FALSE(fs::exists(folder.file("editor.log")));
  }
  // The help names the keys of the live view.
  testsupport::TempDir folder;
  const Outcome help = runIn(folder.path(), HALCYRA_EDITOR_EXE, "--help", scratch);
  for (const char* key : {"Space", "F5", "step one frame", "--no-reload"}) EXPECT_THAT(help.out, HasSubstr(key));
  // The version is one line with a number after the name.
  const Outcome version = runIn(folder.path(), HALCYRA_EDITOR_EXE, "--version", scratch);
  EXPECT_THAT(version.out, ::testing::MatchesRegex("halcyra-editor [0-9]+\\.[0-9]+(\\.[0-9]+)?\n"));
}

TEST(Entry, ConfigurationFromTheWorkingFolderElseFromTheProgramFolderFoundThroughALink) {
  Installed installed;
  testsupport::TempDir scratch;
  const std::string programFolder = fs::canonical(installed.programFolder()).string();

  // Neither folder has one: one line on standard error names both; nothing is written.
  testsupport::TempDir elsewhere;
  Outcome o = runIn(elsewhere.path(), installed.link(), "", scratch);
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_THAT(o.err, HasSubstr(fs::canonical(elsewhere.path()).string()));
  EXPECT_THAT(o.err, HasSubstr(programFolder));
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1);
  EXPECT_EQ(filesIn(elsewhere.path()), 0u);
  EXPECT_EQ(filesIn(installed.programFolder()), 1u);

  // The program folder's: its relative log name is taken from the program folder. (Without GL the
  // window fails to start: status 1.)
  testsupport::writeFile((installed.programFolder() / "Config.hlc").string(), CONFIG_WITH_LOG);
  o = runIn(elsewhere.path(), installed.link(), "", scratch);
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(filesIn(elsewhere.path()), 0u);
  const std::string programLog = testsupport::readFile((installed.programFolder() / "editor.log").string());
  EXPECT_THAT(programLog, HasSubstr("======== Start Halcyra Particle Editor ========"));
  EXPECT_THAT(programLog, HasSubstr(END_BANNER));
  fs::remove(installed.programFolder() / "editor.log");

  // The working folder's comes first, and its log goes there.
  testsupport::TempDir working;
  testsupport::writeFile(working.file("Config.hlc"), "<LogFile = \"work.log\">\r\n");
  o = runIn(working.path(), installed.link(), "", scratch);
  EXPECT_EQ(o.code, 1);
  EXPECT_THAT(testsupport::readFile(working.file("work.log")), HasSubstr(END_BANNER));
  EXPECT_FALSE(fs::exists(installed.programFolder() / "editor.log"));
  EXPECT_FALSE(fs::exists(installed.programFolder() / "work.log"));

  // An absolute log name is used as it is.
  testsupport::TempDir logs;
  testsupport::writeFile(working.file("Config.hlc"), "<LogFile = \"" + logs.file("abs.log") + "\">\r\n");
  o = runIn(working.path(), installed.link(), "", scratch);
  EXPECT_THAT(testsupport::readFile(logs.file("abs.log")), HasSubstr(END_BANNER));
}
#endif

TEST(Entry, ConfigurationSearchOrder) {
  testsupport::TempDir working, program;
  const std::string w = working.path().string(), p = program.path().string();
  EXPECT_EQ(ENTRY::FINDCONFIG(w, p), "");
  testsupport::writeFile(program.file("Config.hlc"), CONFIG_WITH_LOG_TEXT);
  EXPECT_EQ(ENTRY::FINDCONFIG(w, p), program.file("Config.hlc"));
  fs::create_directory(working.path() / "Config.hlc");  // a folder of that name is no configuration
  EXPECT_EQ(ENTRY::FINDCONFIG(w, p), program.file("Config.hlc"));
  fs::remove(working.path() / "Config.hlc");
  testsupport::writeFile(working.file("Config.hlc"), CONFIG_WITH_LOG_TEXT);
  EXPECT_EQ(ENTRY::FINDCONFIG(w, p), working.file("Config.hlc"));
  EXPECT_EQ(ENTRY::FINDCONFIG(w, w), working.file("Config.hlc"));
}

TEST(Entry, LogNamesAndFolderValuesBecomePaths) {
  const struct {
    const char* value;
    const char* log;       // LOGPATH(value, "/cfg/folder")
    std::string resource;  // PROGRAMPATH(value)
  } cases[] = {
      {"halcyra.log", "/cfg/folder/halcyra.log", APP::PROGRAMDIR() + "/halcyra.log"},
      {"logs/x.log", "/cfg/folder/logs/x.log", APP::PROGRAMDIR() + "/logs/x.log"},
      {"/var/tmp/x.log", "/var/tmp/x.log", "/var/tmp/x.log"},
      {"tools/", "/cfg/folder/tools/", APP::PROGRAMDIR() + "/tools/"},
      {"/opt/tools/", "/opt/tools/", "/opt/tools/"},
      {"", "", APP::PROGRAMDIR() + "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ENTRY::LOGPATH(c.value, "/cfg/folder"), c.log);
    EXPECT_EQ(APP::PROGRAMPATH(c.value), c.resource);
  }
}

TEST(Entry, PixelFormatRequest) {
  APP::FILLPIXELFORMAT();
  EXPECT_EQ(APP::pixelFormat.nSize, 40);
  EXPECT_EQ(APP::pixelFormat.nVersion, 1);
  EXPECT_EQ(APP::pixelFormat.dwFlags, 0x25u);
  EXPECT_EQ(APP::pixelFormat.iPixelType, APP::PFD_TYPE_RGBA);
  EXPECT_EQ(APP::pixelFormat.cColorBits, 32);
  EXPECT_EQ(APP::pixelFormat.cDepthBits, 32);
  EXPECT_EQ(APP::pixelFormat.cStencilBits, 0);
}

TEST(Entry, ProgramDirectoryIsTheFolderOfTheRunningExecutable) {
  std::string dir = APP::PROGRAMDIR();
  ASSERT_FALSE(dir.empty());
  EXPECT_NE(dir.back(), '/');
  EXPECT_TRUE(std::filesystem::exists(dir + "/foundation_tests"));
}

}  // namespace
