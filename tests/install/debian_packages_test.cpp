// The Debian packages that scripts/package builds: their control fields, then installed with dpkg
// into this machine, listed, the installed editor run, and removed again.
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

int shell(const std::string& command, std::string* output = nullptr) {
  std::string text;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  const int status = pclose(pipe);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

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
  ASSERT_EQ(shell("BUILD_DIR=" + quoted(BUILD_DIR) + " PACKAGE_DIR=" + quoted(dir.path().string()) +
                      " HALCYRA_PACKAGE_NO_BUILD=1 " + quoted(PACKAGE_SCRIPT),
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
    ASSERT_EQ(shell("dpkg-deb --field " + quoted(p.deb.string()) + " Depends", &output), 0) << output;
    for (const std::string& d : p.depends) EXPECT_THAT(output, HasSubstr(d));
    ASSERT_EQ(shell("dpkg-deb --field " + quoted(p.deb.string()) + " Description", &output), 0) << output;
    const std::vector<std::string> description = testsupport::splitText(output, "\n");
    ASSERT_GE(description.size(), 3u) << output;
    EXPECT_THAT(description[0], HasSubstr(p.summary));
    EXPECT_EQ(description[1].substr(0, 1), " ") << "long description lines start with a blank";
  }
  EXPECT_THAT(output, Not(HasSubstr("timgm6mb")));  // dunmark plays no music

  Removal removal;
  ASSERT_EQ(dpkg("--install " + quoted(editorDeb.string()) + " " + quoted(dunmarkDeb.string()), &output), 0)
      << output;

  ASSERT_EQ(shell("dpkg --listfiles halcyra-editor", &output), 0) << output;
  const std::vector<std::string> editorFiles = testsupport::splitText(output, "\n");
  for (const char* file : {"/usr/bin/halcyra-editor", "/usr/lib/halcyra-editor/halcyra-editor", "/usr/bin/halcyra-toolcheck",
                           "/usr/lib/halcyra-editor/Config.hlc", "/usr/lib/halcyra-editor/tools/emitter.so",
                           "/usr/lib/halcyra-editor/games/nebula.hlv", "/usr/lib/halcyra-editor/TimGM6mb.sf2",
                           "/usr/include/halcyra/halcyra_tool.h", "/usr/lib/pkgconfig/halcyra-tool.pc",
                           "/usr/share/applications/halcyra-editor.desktop",
                           "/usr/share/icons/hicolor/48x48/apps/halcyra-editor.png",
                           "/usr/share/icons/hicolor/256x256/apps/halcyra-editor.png",
                           "/usr/share/mime/packages/halcyra-editor.xml",
                           "/usr/share/metainfo/io.github.halcyra.editor.metainfo.xml"})
    EXPECT_THAT(editorFiles, ::testing::Contains(std::string(file)));
  ASSERT_EQ(shell("dpkg --listfiles dunmark", &output), 0) << output;
  const std::vector<std::string> dunmarkFiles = testsupport::splitText(output, "\n");
  for (const char* file : {"/usr/bin/dunmark", "/usr/lib/dunmark/dunmark", "/usr/lib/dunmark/grass.bmp",
                           "/usr/share/applications/dunmark.desktop", "/usr/share/icons/hicolor/48x48/apps/dunmark.png",
                           "/usr/share/icons/hicolor/256x256/apps/dunmark.png",
                           "/usr/share/metainfo/io.github.halcyra.dunmark.metainfo.xml"})
    EXPECT_THAT(dunmarkFiles, ::testing::Contains(std::string(file)));

  // The installed editor answers from its installed path, through the link in bin/.
  EXPECT_EQ(fs::read_symlink("/usr/bin/halcyra-editor"), fs::path("../lib/halcyra-editor/halcyra-editor"));
  ASSERT_EQ(shell("cd / && /usr/bin/halcyra-editor --version", &output), 0) << output;
  EXPECT_THAT(output, HasSubstr("halcyra-editor"));

  // dpkg's triggers put the game type into the system's MIME database, so *.hlv files open in the
  // editor from a file manager.
  EXPECT_THAT(testsupport::readFile("/usr/share/mime/globs2"), HasSubstr(":application/x-halcyra-game:*.hlv"));

  ASSERT_EQ(dpkg("--purge halcyra-editor dunmark", &output), 0) << output;
  for (const char* gone : {"/usr/bin/halcyra-editor", "/usr/lib/halcyra-editor", "/usr/bin/dunmark", "/usr/lib/dunmark"})
    EXPECT_FALSE(fs::exists(fs::symlink_status(gone))) << gone << " is left after removal";
  EXPECT_THAT(testsupport::readFile("/usr/share/mime/globs2"), Not(HasSubstr("application/x-halcyra-game")));
}

}  // namespace
