// The Debian packages that scripts/package builds: their control fields and contents, lintian's
// verdict, then installed with dpkg into this machine, listed, the installed programs and manual
// pages run, and removed again.
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Runs a shell command; its exit status, with stdout and stderr together in *output.
int shell(const std::string& command, std::string* output = nullptr) {
  testsupport::CommandRun run = testsupport::runCommand(command + " 2>&1");
  if (output) *output = std::move(run.output);
  return run.code;
}

using testsupport::shellQuoted;

// Root runs dpkg itself; anyone else through sudo without a password prompt.
std::string asRoot(const std::string& command) { return geteuid() == 0 ? command : "sudo -n " + command; }

// dpkg as root, waiting while another program (apt, a colleague's dpkg) holds its lock.
int dpkg(const std::string& arguments, std::string* output) {
  for (int attempt = 0;; ++attempt) {
    const int status = shell(asRoot("dpkg " + arguments), output);
    if (status == 0 || attempt == 300 || output->find("lock") == std::string::npos) return status;
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}

// The packages are removed at the end of the scope, however the test ends.
struct Removal {
  ~Removal() {
    std::string output;
    dpkg("--purge halcyra-editor dunmark", &output);
  }
};

TEST(DebianPackages, ScriptsPackageBuildsTwoPackagesThatInstallRunAndRemoveCleanly) {
  testsupport::TempDir dir;
  std::string output;
  ASSERT_EQ(shell("BUILD_DIR=" + shellQuoted(BUILD_DIR) + " PACKAGE_DIR=" + shellQuoted(dir.path().string()) +
                      " HALCYRA_PACKAGE_NO_BUILD=1 " + shellQuoted(PACKAGE_SCRIPT),
                  &output),
            0)
      << output;
  fs::path editorDeb, dunmarkDeb;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("halcyra-editor_", 0) == 0 && entry.path().extension() == ".deb") editorDeb = entry.path();
    if (name.rfind("dunmark_", 0) == 0 && entry.path().extension() == ".deb") dunmarkDeb = entry.path();
  }
  ASSERT_FALSE(editorDeb.empty()) << output;
  ASSERT_FALSE(dunmarkDeb.empty()) << output;

  // Control fields: dependencies found from the binaries, plus the SoundFont for the editor; a
  // summary and a long description.
  const struct {
    fs::path deb;
    std::vector<std::string> depends;
    std::string summary;
  } packages[] = {
      {editorDeb, {"timgm6mb-soundfont", "libsdl2-2.0-0", "libfluidsynth3", "libstdc++6", "libc6"},
       "editor of particle games"},
      {dunmarkDeb, {"libsdl2-2.0-0", "libstdc++6", "libc6"}, "voxel terrain viewer"},
  };
  for (const auto& p : packages) {
    SCOPED_TRACE(p.deb.filename().string());
    ASSERT_EQ(shell("dpkg-deb --field " + shellQuoted(p.deb.string()) + " Depends", &output), 0) << output;
    for (const std::string& d : p.depends) EXPECT_THAT(output, HasSubstr(d));
    ASSERT_EQ(shell("dpkg-deb --field " + shellQuoted(p.deb.string()) + " Description", &output), 0) << output;
    const std::vector<std::string> description = testsupport::splitText(output, "\n");
    ASSERT_GE(description.size(), 3u) << output;
    EXPECT_THAT(description[0], HasSubstr(p.summary));
    EXPECT_EQ(description[1].substr(0, 1), " ") << "long description lines start with a blank";
  }
  EXPECT_THAT(output, Not(HasSubstr("timgm6mb")));  // dunmark plays no music

  // One version, the project's; the sections; a maintainer who can be written to.
  const struct {
    fs::path deb;
    const char* section;
  } sections[] = {{editorDeb, "graphics"}, {dunmarkDeb, "games"}};
  for (const auto& p : sections) {
    SCOPED_TRACE(p.deb.filename().string());
    ASSERT_EQ(shell("dpkg-deb --field " + shellQuoted(p.deb.string()) + " Version Section Maintainer", &output), 0) << output;
    EXPECT_THAT(output, HasSubstr(std::string("Version: ") + PROJECT_VERSION + "\n"));
    EXPECT_THAT(output, HasSubstr(std::string("Section: ") + p.section + "\n"));
    EXPECT_THAT(output, ::testing::ContainsRegex("Maintainer: [^<\n]+ <[^@> ]+@[^@> ]+\\.[a-z]+>"));
    EXPECT_THAT(output, Not(HasSubstr("localhost")));
  }

  // What Debian expects in a package: the copyright file and the changelog, compressed manual pages,
  // no absolute link.
  const struct {
    fs::path deb;
    std::vector<std::string> files;
  } contents[] = {
      {editorDeb,
       {"./usr/share/doc/halcyra-editor/copyright", "./usr/share/doc/halcyra-editor/changelog.gz",
        "./usr/share/man/man1/halcyra-editor.1.gz", "./usr/share/man/man1/halcyra-toolcheck.1.gz",
        std::string("./usr/lib/") + MULTIARCH + "/pkgconfig/halcyra-tool.pc"}},
      {dunmarkDeb,
       {"./usr/share/doc/dunmark/copyright", "./usr/share/doc/dunmark/changelog.gz", "./usr/share/man/man6/dunmark.6.gz",
        "./usr/games/dunmark"}},
  };
  for (const auto& p : contents) {
    SCOPED_TRACE(p.deb.filename().string());
    ASSERT_EQ(shell("dpkg -c " + shellQuoted(p.deb.string()), &output), 0) << output;
    std::vector<std::string> listed;
    for (const std::string& line : testsupport::splitText(output, "\n")) {
      // "-rw-r--r-- root/root 1234 2026-12-15 00:00 ./usr/...", links with " -> target"
      const size_t at = line.find(" ./");
      if (at == std::string::npos) continue;
      std::string entry = line.substr(at + 1);
      const size_t arrow = entry.find(" -> ");
      if (arrow != std::string::npos) {
        EXPECT_NE(entry[arrow + 4], '/') << "an absolute link: " << entry;
        entry = entry.substr(0, arrow);
      }
      listed.push_back(entry);
    }
    for (const std::string& file : p.files) EXPECT_THAT(listed, ::testing::Contains(file)) << output;
    EXPECT_THAT(listed, Not(::testing::Contains(::testing::HasSubstr("./usr/lib/pkgconfig/")))) << output;
  }

  // lintian, as a Debian developer runs it on a package: no error and no warning.
  ASSERT_EQ(shell("lintian --version", &output), 0) << "lintian is missing: scripts/setup installs it\n" << output;
  const int lintianStatus = shell("lintian --tag-display-limit 0 --fail-on error,warning " + shellQuoted(editorDeb.string()) +
                                      " " + shellQuoted(dunmarkDeb.string()),
                                  &output);
  std::printf("lintian:\n%s", output.c_str());
  EXPECT_EQ(lintianStatus, 0) << output;
  for (const std::string& line : testsupport::splitText(output, "\n"))
    EXPECT_FALSE(line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) << line;

  Removal removal;
  ASSERT_EQ(dpkg("--install " + shellQuoted(editorDeb.string()) + " " + shellQuoted(dunmarkDeb.string()), &output), 0)
      << output;

  ASSERT_EQ(shell("dpkg --listfiles halcyra-editor", &output), 0) << output;
  const std::vector<std::string> editorFiles = testsupport::splitText(output, "\n");
  for (const char* file : {"/usr/bin/halcyra-editor", "/usr/lib/halcyra-editor/halcyra-editor", "/usr/bin/halcyra-toolcheck",
                           "/usr/lib/halcyra-editor/Config.hlc", "/usr/lib/halcyra-editor/tools/emitter.so",
                           "/usr/lib/halcyra-editor/games/nebula.hlv", "/usr/lib/halcyra-editor/TimGM6mb.sf2",
                           "/usr/include/halcyra/halcyra_tool.h",
                           "/usr/share/applications/halcyra-editor.desktop",
                           "/usr/share/icons/hicolor/48x48/apps/halcyra-editor.png",
                           "/usr/share/icons/hicolor/256x256/apps/halcyra-editor.png",
                           "/usr/share/mime/packages/halcyra-editor.xml",
                           "/usr/share/metainfo/io.github.halcyra.editor.metainfo.xml"})
    EXPECT_THAT(editorFiles, ::testing::Contains(std::string(file)));
  EXPECT_THAT(editorFiles, ::testing::Contains(std::string("/usr/lib/") + MULTIARCH + "/pkgconfig/halcyra-tool.pc"));
  ASSERT_EQ(shell("dpkg --listfiles dunmark", &output), 0) << output;
  const std::vector<std::string> dunmarkFiles = testsupport::splitText(output, "\n");
  for (const char* file : {"/usr/games/dunmark", "/usr/lib/dunmark/dunmark", "/usr/lib/dunmark/grass.bmp",
                           "/usr/share/applications/dunmark.desktop", "/usr/share/icons/hicolor/48x48/apps/dunmark.png",
                           "/usr/share/icons/hicolor/256x256/apps/dunmark.png",
                           "/usr/share/metainfo/io.github.halcyra.dunmark.metainfo.xml"})
    EXPECT_THAT(dunmarkFiles, ::testing::Contains(std::string(file)));

  // The installed editor answers from its installed path, through the link in bin/.
  EXPECT_EQ(fs::read_symlink("/usr/bin/halcyra-editor"), fs::path("../lib/halcyra-editor/halcyra-editor"));
  ASSERT_EQ(shell("cd / && /usr/bin/halcyra-editor --version", &output), 0) << output;
  EXPECT_THAT(output, HasSubstr("halcyra-editor"));

  // The project's version everywhere: each installed program, the changelogs, the AppStream releases.
  const struct {
    const char* command;
    const char* versionLine;
  } programs[] = {{"/usr/bin/halcyra-editor", "halcyra-editor "},
                  {"/usr/bin/halcyra-toolcheck", "halcyra-toolcheck "},
                  {"/usr/games/dunmark", "dunmark "}};
  for (const auto& p : programs) {
    ASSERT_EQ(shell(std::string("cd / && ") + p.command + " --version", &output), 0) << output;
    EXPECT_EQ(output, std::string(p.versionLine) + PROJECT_VERSION + "\n");
  }
  for (const char* package : {"halcyra-editor", "dunmark"}) {
    ASSERT_EQ(shell(std::string("zcat /usr/share/doc/") + package + "/changelog.gz", &output), 0) << output;
    EXPECT_THAT(output, ::testing::StartsWith(std::string(package) + " (" + PROJECT_VERSION + ") unstable; urgency=medium\n"));
    EXPECT_THAT(testsupport::readFile(std::string("/usr/share/doc/") + package + "/copyright"),
                HasSubstr("License: Expat\n Permission is hereby granted"));
  }
  for (const char* app : {"editor", "dunmark"})
    EXPECT_THAT(testsupport::readFile(std::string("/usr/share/metainfo/io.github.halcyra.") + app + ".metainfo.xml"),
                HasSubstr(std::string("<release version=\"") + PROJECT_VERSION + "\""));

  // man finds the installed pages by name, and they read as pages: NAME and SYNOPSIS.
  for (const char* page : {"halcyra-editor", "halcyra-toolcheck", "6 dunmark"}) {
    SCOPED_TRACE(page);
    ASSERT_EQ(shell(std::string("LC_ALL=C MANWIDTH=100 man -E ascii ") + page, &output), 0) << output;
    EXPECT_THAT(output, ::testing::ContainsRegex("\nNAME\n +[a-z-]+ - "));
    EXPECT_THAT(output, HasSubstr("\nSYNOPSIS\n"));
  }
  // The installed SDK as a tool author's build sees it.
  ASSERT_EQ(shell("pkg-config --cflags halcyra-tool", &output), 0) << output;
  EXPECT_EQ(output, "-I/usr/include/halcyra \n");

  // dpkg's triggers put the game type into the system's MIME database, so *.hlv files open in the
  // editor from a file manager.
  EXPECT_THAT(testsupport::readFile("/usr/share/mime/globs2"), HasSubstr(":application/x-halcyra-game:*.hlv"));

  ASSERT_EQ(dpkg("--purge halcyra-editor dunmark", &output), 0) << output;
  for (const char* gone : {"/usr/bin/halcyra-editor", "/usr/lib/halcyra-editor", "/usr/games/dunmark", "/usr/lib/dunmark",
                           "/usr/share/man/man1/halcyra-editor.1.gz"})
    EXPECT_FALSE(fs::exists(fs::symlink_status(gone))) << gone << " is left after removal";
  EXPECT_THAT(testsupport::readFile("/usr/share/mime/globs2"), Not(HasSubstr("application/x-halcyra-game")));
}

}  // namespace
