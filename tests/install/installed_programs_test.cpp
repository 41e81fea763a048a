// Both programs installed with `cmake --install` into a temporary DESTDIR and run from there the way
// a user runs installed programs: through the links in bin/ and games/, from another working folder, with a
// home folder of their own and, for the editor, as a user who cannot write into the installed
// folders. The desktop entries, the game file type and the AppStream metadata pass the freedesktop
// tools, and the icons are the sizes their folders say.
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "test_support.h"
#include "window_picture.h"
#include "x_server.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr uid_t NOBODY = 65534;

// Runs a shell command; its exit status, with stdout and stderr together in *output.
int shell(const std::string& command, std::string* output = nullptr) {
  testsupport::CommandRun run = testsupport::runCommand(command + " 2>&1");
  if (output) *output = std::move(run.output);
  return run.code;
}

using testsupport::shellQuoted;

// Width and height from a PNG file's header; 0 x 0 when it is not a PNG.
std::pair<int, int> pngSize(const fs::path& file) {
  const std::string bytes = testsupport::readFile(file.string());
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
  auto be32 = [&](size_t at) {
    return int(uint8_t(bytes[at]) << 24 | uint8_t(bytes[at + 1]) << 16 | uint8_t(bytes[at + 2]) << 8 |
               uint8_t(bytes[at + 3]));
  };
  return {be32(16), be32(20)};
}

// One installation for all tests of this program: cmake --install of the build with prefix /usr into
// a temporary DESTDIR, as the packages lay it out.
class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    temp = std::make_unique<testsupport::TempDir>();
    // Other users (the unprivileged one below) must reach the installed files.
    fs::permissions(temp->path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    std::string output;
    installStatus = shell("DESTDIR=" + shellQuoted(temp->file("root")) + " " + shellQuoted(CMAKE_COMMAND) + " --install " +
                              shellQuoted(BUILD_DIR) + " --prefix /usr",
                          &output);
    installOutput = output;
    // The SoundFont package the editor's package depends on, as installed beside it: the editor's
    // relative link into /usr/share reaches it inside the DESTDIR too.
    const fs::path soundFont = temp->path() / "root" / fs::path(HALCYRA_SOUNDFONT).relative_path();
    fs::create_directories(soundFont.parent_path());
    fs::create_symlink(HALCYRA_SOUNDFONT, soundFont);
  }
  static void TearDownTestSuite() { temp.reset(); }

  void SetUp() override { ASSERT_EQ(installStatus, 0) << installOutput; }

  static fs::path usr() { return temp->path() / "root/usr"; }

  static std::unique_ptr<testsupport::TempDir> temp;
  static int installStatus;
  static std::string installOutput;
};
std::unique_ptr<testsupport::TempDir> Installed::temp;
int Installed::installStatus = -1;
std::string Installed::installOutput;

TEST_F(Installed, EachProgramsFolderIsWholeUnderLibWithARelativeLinkInBin) {
  // dunmark, in the games section, has its command in games/.
  const struct {
    const char* program;
    const char* folder;
    const char* commands;
  } commands[] = {{"halcyra-editor", "halcyra-editor", "bin"},
                  {"dunmark", "dunmark", "games"},
                  {"halcyra-toolcheck", "halcyra-editor", "bin"}};
  for (const auto& [program, folder, commandFolder] : commands) {
    SCOPED_TRACE(program);
    const fs::path link = usr() / commandFolder / program;
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), fs::path("../lib") / folder / program) << "a relative link survives DESTDIR";
    EXPECT_TRUE(fs::is_regular_file(link)) << "the link leads to the program";
    EXPECT_EQ(access(link.c_str(), X_OK), 0);
  }
  const fs::path editor = usr() / "lib/halcyra-editor";
  for (const char* file :
       {"Config.hlc", "tools/emitter.so", "tools/vortex.so", "tools/resonator.so", "textures/emitter.tga",
        "shaders/Blur.GLVS", "shaders/Blur.GLFS", "shaders/BlurScene.GLVS", "shaders/BlurScene.GLFS",
        "shaders/Schweif.GLVS", "shaders/Schweif.GLFS", "music/aurora.mid",
        "music/pulse.mid", "music/tide.mid", "games/nebula.hlv", "games/fireflies.hlv", "sdk/halcyra_tool.h",
        "sdk/halcyra-tool.pc", "sdk/fountain.c", "sdk/Makefile", "sdk/CMakeLists.txt", "sdk/careful.cpp",
        "sdk/emitter.cpp", "sdk/vortex.cpp", "sdk/resonator.cpp", "sdk/tool_kit.h", "sdk/tools.md", "sdk/README.md"})
    EXPECT_TRUE(fs::is_regular_file(editor / file)) << file;
  EXPECT_FALSE(fs::exists(editor / "halcyra.log")) << "nothing a run left in the build's folder";

  // The SoundFont stays the system package's file: a link to it, not a copy, relative within /usr as
  // Debian's policy wants.
  ASSERT_TRUE(fs::is_symlink(editor / "TimGM6mb.sf2"));
  EXPECT_EQ(fs::read_symlink(editor / "TimGM6mb.sf2"),
            fs::path(HALCYRA_SOUNDFONT).lexically_relative("/usr/lib/halcyra-editor"));
  EXPECT_EQ(fs::read_symlink(editor / "TimGM6mb.sf2"), fs::path("../../share/sounds/sf2/TimGM6mb.sf2"));
  EXPECT_TRUE(fs::is_regular_file(editor / "TimGM6mb.sf2")) << "the link reaches the SoundFont";

  for (const char* bitmap : {"grass.bmp", "rock.bmp", "sky.bmp", "tree_leaves.bmp", "tree1.bmp", "water.bmp",
                             "tree2.bmp", "tree3.bmp"})
    EXPECT_TRUE(fs::is_regular_file(usr() / "lib/dunmark" / bitmap)) << bitmap;

  // Tool authors find the header where compilers look, and it is the one the editor's folder holds.
  // pkg-config finds its file in the multiarch folder, as Debian lays them out, naming the header's
  // folder plainly; in a staged tree through the sysroot, and a tool builds with nothing else.
  EXPECT_EQ(testsupport::readFile((usr() / "include/halcyra/halcyra_tool.h").string()),
            testsupport::readFile((editor / "sdk/halcyra_tool.h").string()));
  const std::string pcDir = (usr() / "lib" / MULTIARCH / "pkgconfig").string();
  EXPECT_TRUE(fs::is_regular_file(pcDir + "/halcyra-tool.pc"));
  EXPECT_FALSE(fs::exists(usr() / "lib/pkgconfig")) << "only the multiarch folder";
  std::string cflags;
  ASSERT_EQ(shell("PKG_CONFIG_LIBDIR=" + shellQuoted(pcDir) + " pkg-config --cflags halcyra-tool", &cflags), 0) << cflags;
  EXPECT_EQ(cflags, "-I/usr/include/halcyra \n");
  ASSERT_EQ(shell("PKG_CONFIG_LIBDIR=" + shellQuoted(pcDir) + " PKG_CONFIG_SYSROOT_DIR=" + shellQuoted(temp->file("root")) +
                      " pkg-config --cflags halcyra-tool",
                  &cflags),
            0)
      << cflags;
  while (!cflags.empty() && (cflags.back() == '\n' || cflags.back() == ' ')) cflags.pop_back();
  EXPECT_EQ(fs::path(cflags.substr(2)), usr() / "include/halcyra") << cflags;
  std::string output;
  EXPECT_EQ(shell(shellQuoted(C_COMPILER) + " -std=c11 -shared -fPIC -Wall -Werror " + cflags + " " + shellQuoted(C_TOOL) +
                      " -o " + shellQuoted(temp->file("tool.so")),
                  &output),
            0)
      << output;

  // The installed checker passes an installed example tool.
  EXPECT_EQ(shell(shellQuoted((usr() / "bin/halcyra-toolcheck").string()) + " " + shellQuoted((editor / "tools/emitter.so").string()) +
                      " " + shellQuoted((editor / "textures").string()),
                  &output),
            0)
      << output;
}

TEST_F(Installed, DesktopEntriesMetadataAndFileTypePassTheFreedesktopTools) {
  const fs::path share = usr() / "share";
  std::string output;
  for (const char* entry : {"halcyra-editor.desktop", "dunmark.desktop"}) {
    const fs::path file = share / "applications" / entry;
    ASSERT_TRUE(fs::is_regular_file(file)) << entry;
    EXPECT_EQ(shell("desktop-file-validate " + shellQuoted(file.string()), &output), 0) << output;
    EXPECT_EQ(output, "") << "no hints or warnings either";
  }
  const std::string editorEntry = testsupport::readFile((share / "applications/halcyra-editor.desktop").string());
  EXPECT_THAT(editorEntry, HasSubstr("\nExec=halcyra-editor %f\n"));
  EXPECT_THAT(editorEntry, HasSubstr("\nMimeType=application/x-halcyra-game;\n"));
  EXPECT_THAT(editorEntry, HasSubstr("\nIcon=halcyra-editor\n"));
  EXPECT_THAT(testsupport::readFile((share / "applications/dunmark.desktop").string()), HasSubstr("\nExec=dunmark\n"));

  for (const char* metainfo : {"io.github.halcyra.editor.metainfo.xml", "io.github.halcyra.dunmark.metainfo.xml"}) {
    const fs::path file = share / "metainfo" / metainfo;
    ASSERT_TRUE(fs::is_regular_file(file)) << metainfo;
    EXPECT_EQ(shell("appstreamcli validate --no-net " + shellQuoted(file.string()), &output), 0) << output;
  }

  // The shared MIME database built from the installed type alone maps *.hlv to the game type.
  const fs::path mime = temp->path() / "mime";
  fs::create_directories(mime / "packages");
  fs::copy_file(share / "mime/packages/halcyra-editor.xml", mime / "packages/halcyra-editor.xml");
  ASSERT_EQ(shell("update-mime-database " + shellQuoted(mime.string()), &output), 0) << output;
  EXPECT_THAT(testsupport::readFile((mime / "globs2").string()), HasSubstr(":application/x-halcyra-game:*.hlv"));
  EXPECT_THAT(testsupport::readFile((mime / "application/x-halcyra-game.xml").string()),
              HasSubstr("Halcyra particle game"));

  const struct {
    const char* file;
    int size;
  } icons[] = {{"48x48/apps/halcyra-editor.png", 48},
               {"256x256/apps/halcyra-editor.png", 256},
               {"48x48/mimetypes/application-x-halcyra-game.png", 48},
               {"256x256/mimetypes/application-x-halcyra-game.png", 256},
               {"48x48/apps/dunmark.png", 48},
               {"256x256/apps/dunmark.png", 256}};
  for (const auto& icon : icons) {
    const auto [w, h] = pngSize(share / "icons/hicolor" / icon.file);
    EXPECT_EQ(w, icon.size) << icon.file;
    EXPECT_EQ(h, icon.size) << icon.file;
  }
}

// A home of its own for a run, owned by the user the program runs as.
class Home {
 public:
  explicit Home(bool forNobody) {
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(dir_.path() / "home");
    fs::create_directories(dir_.path() / "elsewhere");
    if (forNobody) {
      EXPECT_EQ(chown(dir_.file("home").c_str(), NOBODY, NOBODY), 0);
      EXPECT_EQ(chown(dir_.file("elsewhere").c_str(), NOBODY, NOBODY), 0);
    }
  }
  fs::path home() const { return dir_.path() / "home"; }
  fs::path elsewhere() const { return dir_.path() / "elsewhere"; }
  std::string file(const std::string& name) const { return dir_.file(name); }
  std::map<std::string, std::string> environment(const std::string& display) const {
    std::map<std::string, std::string> env{{"HOME", home().string()}, {"DISPLAY", display}};
    for (const char* keep : {"PATH", "LANG", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "LD_PRELOAD"})
      if (const char* value = std::getenv(keep)) env[keep] = value;
    return env;
  }

 private:
  testsupport::TempDir dir_;
};

// The installed editor as an ordinary user would run it: its folder is not theirs to write, so the
// log goes to the home's state folder and the choosers open the home's copies of the example games.
TEST_F(Installed, TheEditorRunsFromAnotherFolderWithItsToolsAndGamesAndLogsInTheUsersStateFolder) {
  e2e::XServer x;
  ASSERT_TRUE(x.running()) << "Xvfb did not start";
  const bool root = geteuid() == 0;
  Home home(root);
  std::string output;
  // Without root the installed files are the tester's own: taking the write bits away does the same.
  const std::string installed = shellQuoted((usr() / "lib/halcyra-editor").string());
  if (!root) {
    ASSERT_EQ(shell("chmod -R a-w " + installed, &output), 0);
  }
  struct WriteBack {  // the temporary folder must be removable again at the end
    std::string folder;
    ~WriteBack() {
      if (!folder.empty()) shell("chmod -R u+w " + folder);
    }
  } writeBack{root ? "" : installed};

  e2e::ChildOptions launch;
  launch.onlyThisEnvironment = true;
  launch.program = (usr() / "bin/halcyra-editor").string();
  launch.folder = home.elsewhere().string();
  launch.environment = home.environment(x.display());
  launch.stdoutFile = home.file("stdout.txt");
  launch.stderrFile = home.file("stderr.txt");
  if (root) launch.user = NOBODY;
  const fs::path log = home.home() / ".local/state/halcyra-editor/halcyra.log";
  const fs::path games = home.home() / ".local/share/halcyra-editor/games";
  {
    e2e::ChildProcess editor(launch);
    int code = -1;
    ASSERT_TRUE(editor.waitForText(log.string(), "[MUSIC.INIT]", 120, &code))
        << "exit code " << code << "\nlog: " << testsupport::readFile(log.string()) << "\nstderr: " << testsupport::readFile(launch.stderrFile);
    EXPECT_THAT(testsupport::readFile(launch.stderrFile), HasSubstr("writing the log to \"" + log.string() + "\""));
    const std::string text = testsupport::readFile(log.string());
    EXPECT_THAT(text, HasSubstr("[INIT_GL]: GL Init finished"));
    for (const char* tool : {"emitter.so", "vortex.so", "resonator.so"})
      EXPECT_THAT(text, HasSubstr(std::string("Tool \"") + tool + "\" instalized"));
    EXPECT_THAT(text, Not(HasSubstr("[ERROR]")));
    EXPECT_TRUE(fs::is_regular_file(games / "nebula.hlv"));
    EXPECT_TRUE(fs::is_regular_file(games / "fireflies.hlv"));

    const std::string window = e2e::findWindow(x.display(), "Halcyra Particle Editor", 60.0);
    ASSERT_FALSE(window.empty());
    testsupport::pause(1.0);
    const e2e::Picture before = e2e::screenshot(x.display(), window);
    ASSERT_GT(before.width, 400);
    // File, Open: the chooser starts in the user's games folder, so the bare name opens the copy.
    e2e::runOnDisplay(x.display(), "xdotool mousemove --window " + window + " 20 9 click 1");
    ASSERT_TRUE(e2e::waitForChange(x.display(), window, before, 0, 20, 120, 120)) << "no File menu";
    const e2e::Picture menu = e2e::screenshot(x.display(), window);
    e2e::runOnDisplay(x.display(), "xdotool mousemove --window " + window + " 30 50 click 1");
    ASSERT_TRUE(e2e::waitForChange(x.display(), window, menu, before.width / 3, before.height / 3, before.width / 2,
                              before.height / 2))
        << "no open chooser";
    testsupport::pause(1.0);  // the chooser's name field takes the keyboard
    e2e::runOnDisplay(x.display(), "xdotool type --delay 40 nebula.hlv");
    e2e::runOnDisplay(x.display(), "xdotool key Return");
    // The game's first level loads its song from the installed folder.
    EXPECT_TRUE(testsupport::waitForFileText(log.string(), "lib/halcyra-editor/music/aurora.mid\"", 60))
        << testsupport::readFile(log.string());

    e2e::runOnDisplay(x.display(), "xdotool key --window " + window + " alt+F4");
    ASSERT_TRUE(editor.waitForExit(60, &code)) << "Alt+F4 closes the editor";
    EXPECT_EQ(code, 0);
  }
  const std::string text = testsupport::readFile(log.string());
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(0, text.find("\r\n")), "======== Start Halcyra Particle Editor ========");
  EXPECT_EQ(text.substr(text.rfind("\r\n", text.size() - 3) + 2), "========= End Halcyra Particle Editor =========\r\n");
  EXPECT_TRUE(fs::is_empty(home.elsewhere())) << "nothing is written into the working folder";

  // A double-click on a game runs the desktop entry's command, the editor with the game's path: the
  // game opens at start, without the chooser.
  launch.arguments = {(games / "fireflies.hlv").string()};
  e2e::ChildProcess second(launch);
  int code = -1;
  ASSERT_TRUE(second.waitForText(log.string(), "[MUSIC.LOAD]", 120, &code))
      << "exit code " << code << "\nlog: " << testsupport::readFile(log.string());
  const std::string window = e2e::findWindow(x.display(), "Halcyra Particle Editor", 60.0);
  ASSERT_FALSE(window.empty());
  EXPECT_THAT(testsupport::readFile(log.string()), Not(HasSubstr("[ERROR]")));
  e2e::runOnDisplay(x.display(), "xdotool key --window " + window + " alt+F4");
  ASSERT_TRUE(second.waitForExit(60, &code));
  EXPECT_EQ(code, 0);
}

// A tool author with the installed packages, as a user who cannot write into them: the SDK folder
// copied out, a tool of their own ("Rain", made from the template as the SDK's README says) built and
// installed with CMake into their own tools folder, where the installed editor finds it, reloads it
// when it is rebuilt and installed again, and the checker finds it by its bare name. (docs/tools.md,
// "1. Where tools live".)
TEST_F(Installed, AToolBuiltWithTheSdkInstallsIntoTheUsersFolderAndTheEditorLoadsAndReloadsIt) {
  e2e::XServer x;
  ASSERT_TRUE(x.running()) << "Xvfb did not start";
  const bool root = geteuid() == 0;
  Home home(root);
  std::string output;
  const std::string installed = shellQuoted((usr() / "lib/halcyra-editor").string());
  if (!root) {
    ASSERT_EQ(shell("chmod -R a-w " + installed, &output), 0);
  }
  struct WriteBack {
    std::string folder;
    ~WriteBack() {
      if (!folder.empty()) shell("chmod -R u+w " + folder);
    }
  } writeBack{root ? "" : installed};

  // Every command as the user, in the user's environment only.
  const std::string asUser = std::string(root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "") +
                             "env -i HOME=" + shellQuoted(home.home().string()) + " PATH=" +
                             shellQuoted(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin") + " ";
  const fs::path sdk = home.home() / "rain";
  const std::string q = shellQuoted(sdk.string());
  ASSERT_EQ(shell(asUser + "sh -c " +
                      shellQuoted("cp -r " + installed + "/sdk " + q + " && cd " + q +
                                  " && sed 's/\"Fountain\"/\"Rain\"/' fountain.c > rain.c"
                                  " && echo 'halcyra_tool(rain rain.c)' >> CMakeLists.txt"),
                  &output),
            0)
      << output;
  EXPECT_NE(shell(asUser + "touch " + installed + "/tools/rain.so", &output), 0) << "the editor's folder is not the user's";
  const std::string build = asUser + "sh -c " + shellQuoted("cd " + q + " && cmake -S . -B build && cmake --build build && cmake --install build");
  ASSERT_EQ(shell(build, &output), 0) << output;
  const fs::path tools = home.home() / ".local/share/halcyra-editor/tools";
  for (const char* tool : {"rain.so", "fountain.so", "careful.so"}) EXPECT_TRUE(fs::is_regular_file(tools / tool)) << tool << "\n" << output;
  EXPECT_FALSE(fs::exists(tools / "emitter.so")) << "the shipped examples are built, not installed over the user's folder";

  // The checker finds it by its name.
  EXPECT_EQ(shell(asUser + shellQuoted((usr() / "bin/halcyra-toolcheck").string()) + " rain", &output), 0) << output;
  EXPECT_THAT(output, HasSubstr("Checking " + (tools / "rain.so").string()));
  EXPECT_THAT(output, HasSubstr("checks passed"));

  e2e::ChildOptions launch;
  launch.onlyThisEnvironment = true;
  launch.program = (usr() / "bin/halcyra-editor").string();
  launch.folder = home.elsewhere().string();
  launch.environment = home.environment(x.display());
  launch.stdoutFile = home.file("stdout.txt");
  launch.stderrFile = home.file("stderr.txt");
  if (root) launch.user = NOBODY;
  const fs::path log = home.home() / ".local/state/halcyra-editor/halcyra.log";
  e2e::ChildProcess editor(launch);
  int code = -1;
  ASSERT_TRUE(editor.waitForText(log.string(), "[MUSIC.INIT]", 120, &code))
      << "exit code " << code << "\nlog: " << testsupport::readFile(log.string());
  std::string text = testsupport::readFile(log.string());
  for (const char* tool : {"emitter.so", "vortex.so", "resonator.so", "rain.so", "fountain.so", "careful.so"})
    EXPECT_THAT(text, HasSubstr(std::string("Tool \"") + tool + "\" instalized"));
  EXPECT_THAT(text, Not(HasSubstr("[ERROR]")));

  // Rebuilt with a change and installed again: the running editor reloads it.
  ASSERT_EQ(shell(asUser + "sh -c " + shellQuoted("cd " + q + " && sed -i 's/300.0f/250.0f/g' rain.c"), &output), 0);
  ASSERT_EQ(shell(build, &output), 0) << output;
  // The reload is logged, then the new version's load.
  const auto reloadedAndLoaded = [&] {
    const std::string now = testsupport::readFile(log.string());
    const size_t reloaded = now.find("[LOADTOOLS]: Tool \"rain.so\" changed: reloading");
    return reloaded != std::string::npos && now.find("Tool \"rain.so\" instalized", reloaded) != std::string::npos;
  };
  EXPECT_TRUE(testsupport::waitUntil(60, reloadedAndLoaded)) << testsupport::readFile(log.string());
  text = testsupport::readFile(log.string());
  EXPECT_THAT(text, Not(HasSubstr("[ERROR]")));

  const std::string window = e2e::findWindow(x.display(), "Halcyra Particle Editor", 60.0);
  ASSERT_FALSE(window.empty());
  e2e::runOnDisplay(x.display(), "xdotool key --window " + window + " alt+F4");
  ASSERT_TRUE(editor.waitForExit(60, &code));
  EXPECT_EQ(code, 0);
}

TEST_F(Installed, DunmarkRunsFromAnotherFolderShowsItsIslandAndEndsOnEsc) {
  e2e::XServer x;
  ASSERT_TRUE(x.running()) << "Xvfb did not start";
  Home home(false);
  e2e::ChildOptions launch;
  launch.onlyThisEnvironment = true;
  launch.program = (usr() / "games/dunmark").string();
  launch.arguments = {"--seed", "2"};  // an island seen with land and sky from where the walk starts
  launch.folder = home.elsewhere().string();
  launch.environment = home.environment(x.display());
  launch.stdoutFile = home.file("stdout.txt");
  launch.stderrFile = home.file("stderr.txt");
  e2e::ChildProcess viewer(launch);
  int code = -1;
  ASSERT_TRUE(viewer.waitForText(launch.stdoutFile, "Done\n", 180, &code))
      << "exit code " << code << "\n" << testsupport::readFile(launch.stderrFile);
  const std::string window = e2e::findWindow(x.display(), "^Dunmark", 60.0);
  ASSERT_FALSE(window.empty());
  e2e::runOnDisplay(x.display(), "xdotool windowfocus --sync " + window);
  testsupport::pause(1.0);

  // The bitmaps come from the program's folder: the picture shows grass, rock and sky, and none of
  // the magenta that stands for a texture that could not be read.
  const e2e::Picture picture = e2e::screenshot(x.display(), window);
  ASSERT_EQ(picture.width, 640);
  ASSERT_EQ(picture.height, 480);
  int land = 0, sky = 0, magenta = 0, total = 0;
  for (int y = 30; y < 450; ++y)
    for (int x0 = 0; x0 < 500; ++x0) {
      const uint32_t p = picture.at(x0, y);
      const int r = int(p >> 16), g = int((p >> 8) & 255), b = int(p & 255);
      ++total;
      if (r > 200 && b > 200 && g < 60) ++magenta;
      else if (b > r + 15 && b >= g && b >= 170) ++sky;
      else if (g > b + 10 || (r > b + 5 && g > b)) ++land;
    }
  EXPECT_GT(double(land) / total, 0.10);
  EXPECT_GT(double(sky) / total, 0.03);
  EXPECT_LT(double(magenta) / total, 0.001);

  e2e::runOnDisplay(x.display(), "xdotool key Escape");
  ASSERT_TRUE(viewer.waitForExit(60, &code)) << "Esc ends the viewer";
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(fs::is_empty(home.elsewhere()));
}

}  // namespace
