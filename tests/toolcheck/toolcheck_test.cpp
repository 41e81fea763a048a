// halcyra-toolcheck, the real program, on real tool libraries: the example tools and a sound probe
// pass every check; the probe with one planted fault fails exactly the check for that rule; and the
// SDK folder, copied out of the build, builds its template with CMake and with make into a tool
// that passes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

struct RUN {
  int code = -1;
  std::string output;
  std::map<std::string, std::string> verdicts;  // check name -> "PASS", "FAIL" or "SKIP"
  std::map<std::string, std::string> reasons;
};


// Runs a shell command line; gives its exit code and everything it wrote.
RUN shell(const std::string& command) {
  const testsupport::CommandRun run = testsupport::runCommand(command + " 2>&1");
  return RUN{run.code, run.output};
}

RUN check(const std::string& tool, const std::string& options = "", const std::string& textures = "") {
  RUN run = shell(testsupport::shellQuoted(TOOLCHECK_EXE) + " " + options + " " + testsupport::shellQuoted(tool) + (textures.empty() ? "" : " " + testsupport::shellQuoted(textures)));
  size_t start = 0;
  for (size_t end; (end = run.output.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = run.output.substr(start, end - start);
    char verdict[8] = {}, name[32] = {};
    if (std::sscanf(line.c_str(), "%4s %31s", verdict, name) == 2 &&
        (std::string(verdict) == "PASS" || std::string(verdict) == "FAIL" || std::string(verdict) == "SKIP")) {
      run.verdicts[name] = verdict;
      const size_t at = line.find(name) + std::string(name).size();
      run.reasons[name] = line.substr(line.find_first_not_of(' ', at));
    }
  }
  return run;
}

const std::vector<std::string> ALLCHECKS = {"load",   "name",   "parameters", "texture", "instances", "values", "ranges",
                                            "frames", "particles", "painter", "shapes", "music", "unload", "keys"};

std::set<std::string> withVerdict(const RUN& run, const std::string& verdict) {
  std::set<std::string> names;
  for (const auto& [name, v] : run.verdicts)
    if (v == verdict) names.insert(name);
  return names;
}

std::string verdict(const RUN& run, const std::string& name) {
  const auto found = run.verdicts.find(name);
  return found == run.verdicts.end() ? "none" : found->second;
}
std::string reason(const RUN& run, const std::string& name) {
  const auto found = run.reasons.find(name);
  return found == run.reasons.end() ? "" : found->second;
}

void expectAllPass(const RUN& run) {
  EXPECT_EQ(run.code, 0) << run.output;
  for (const std::string& name : ALLCHECKS) EXPECT_EQ(verdict(run, name), "PASS") << name << "\n" << run.output;
}

TEST(ToolCheckTest, TheExampleToolsAndASoundToolPassEveryCheck) {
  for (const std::string& tool : {std::string(RUN_EDITOR_DIR) + "/tools/emitter.so", std::string(RUN_EDITOR_DIR) + "/tools/vortex.so",
                                 std::string(RUN_EDITOR_DIR) + "/tools/resonator.so", std::string(PROBE_DIR) + "/probe_sound.so"}) {
    SCOPED_TRACE(tool);
    expectAllPass(check(tool));
  }
  // Ranges are optional: a tool without them passes that check too, and says so.
  const RUN plain = check(std::string(PROBE_DIR) + "/probe_plain.so");
  expectAllPass(plain);
  EXPECT_THAT(reason(plain, "ranges"), HasSubstr("no ParamRange"));
  EXPECT_THAT(reason(check(std::string(RUN_EDITOR_DIR) + "/tools/emitter.so"), "ranges"), HasSubstr("ranges for 9 parameters"));
  // The example tools name textures, found in the textures folder beside the tools.
  EXPECT_THAT(reason(check(std::string(RUN_EDITOR_DIR) + "/tools/emitter.so"), "texture"), HasSubstr("found in"));
}

// One planted fault per rule of docs/tools.md, "11. Rules a tool must keep" (and of its sections on
// records, the painter and the music), each found by its own check with a message naming the cause.
TEST(ToolCheckTest, EachPlantedFaultFailsItsOwnCheckAndNoOther) {
  const struct {
    std::string tool;
    std::string failing;
    std::string reason;
  } cases[] = {
      {"probe_handles.so", "instances", "message 4 answered 1 2 3, then after message 3 again 4 5 6"},
      {"probe_nan.so", "particles", "not a finite number"},
      {"probe_crash2.so", "frames", ") in message 2 (frame start)"},  // SIGSEGV, or SIGABRT from a sanitizer
      {"probe_hang7.so", "frames", "no answer to message 7 (first draw pass)"},
      // Writing on and on, or closing its output and sleeping, is hanging too: stopped at the limit.
      {"probe_chatter8.so", "frames", "no answer to message 8 (second draw pass)"},
      {"probe_close9.so", "frames", "no answer to message 9 (third draw pass)"},
      {"probe_dotname.so", "name", "\"Probe.Tool\" holds a \".\""},
      {"probe_texture.so", "texture", "\"nowhere.bmp\" is not a file in"},
      {"probe_twonames.so", "parameters", "two parameters are named \"x\""},
      {"probe_shared.so", "values", "setting \"x\" of instance 1 changed instance 2 from 110 to 101"},
      {"probe_radius.so", "painter", "radius 20000 (it is also the number of segments drawn"},
      {"probe_paint0.so", "unload", "the painter was called during message 0"},
      {"probe_rangeorder.so", "ranges", "the range of \"rate\" runs from 200 down to 100"},
      {"probe_rangedefault.so", "ranges", "the range of \"rate\" has the default 500, outside 0..100"},
      {"probe_rangehelp.so", "ranges", "the help of \"rate\" holds the control character 10 at byte 10"},
      {"probe_rangewide.so", "ranges", "ParamRange wrote beyond the record's size"},
      {"probe_defaultdiff.so", "ranges", "the default of \"rate\" is 40 but a new instance gets 30"},
      {"probe_newoutside.so", "ranges", "a new instance's \"x\" is 5000, outside its range -1000..1000"},
      {"probe_painttwice.so", "painter", "message 9 (third draw pass) painted 2 items with 1 instance: one paint per instance"},
      {"probe_paintorder.so", "painter", "paint 1 of message 9 (third draw pass) is at 120,200 but instance 1 is at 100,200"},
      {"probe_unknownkey.so", "keys", "crashed (SIGABRT) in message 6 (get) asking \"halcyra-toolcheck-unknown\""},
      {"probe_volumes16.so", "music", "wrote MUSICVOLUMES[16], past the 16 channels"},
      {"probe_nanvelocity.so", "particles", "a particle has a velocity that is not a finite number"},
      {"probe_neglife.so", "particles", "a particle has the life -1, not a number of seconds above 0"},
      {"probe_undefined.so", "load", "cannot load: undefined symbol VECNOPE"},
      {"probe_shapeoutside.so", "shapes", "the shape painter was called during message 2 (frame start)"},
      {"probe_shapesize.so", "shapes", "a shape record of size 0: fill size with sizeof(SHAPEITEM)"},
      {"probe_wantsall.so", "shapes", "WantsKey answered 1 for \"halcyra-toolcheck-unknown\""},
      {REFUSING_TOOL, "load", "message 1 answered 0"},
      {MAINLESS_TOOL, "load", "exports no Main"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    const std::string path = c.tool[0] == '/' ? c.tool : std::string(PROBE_DIR) + "/" + c.tool;
    // A tool that hangs is given up on after the time limit; the others never get near it.
    const RUN run = check(path, "--time-limit 5", PROBE_DIR);
    EXPECT_EQ(run.code, 1) << run.output;
    EXPECT_EQ(withVerdict(run, "FAIL"), std::set<std::string>{c.failing}) << run.output;
    EXPECT_THAT(reason(run, c.failing), HasSubstr(c.reason)) << run.output;
    if (c.tool == "probe_crash2.so") {
      EXPECT_THAT(reason(run, c.failing), HasSubstr("crashed (SIG")) << run.output;
    }
    // Checks that need the message the tool crashed or hung in cannot tell more: they are skipped,
    // every other check passes.
    for (const std::string& name : ALLCHECKS) {
      if (name != c.failing && verdict(run, name) != "SKIP") {
        EXPECT_EQ(verdict(run, name), "PASS") << name << "\n" << run.output;
      }
    }
    // A library that cannot be loaded is told once; every other check says why it was not run.
    if (c.failing == "load") {
      EXPECT_EQ(withVerdict(run, "PASS"), std::set<std::string>{}) << run.output;
      for (const std::string& name : ALLCHECKS)
        if (name != "load") EXPECT_EQ(reason(run, name), "not checked: " + reason(run, "load")) << name << "\n" << run.output;
    }
  }
}

TEST(ToolCheckTest, AWrongCommandLineIsAUsageError) {
  for (const char* args : {"", "--time-limit 0 x.so", "--frobnicate x.so", "/no/such/tool.so"}) {
    SCOPED_TRACE(args);
    const RUN run = shell(testsupport::shellQuoted(TOOLCHECK_EXE) + " " + std::string(args));
    EXPECT_EQ(run.code, 2) << run.output;
  }
  EXPECT_EQ(shell(testsupport::shellQuoted(TOOLCHECK_EXE) + " --help").code, 0);
}

// The SDK as a tool author gets it: the folder copied somewhere outside this repository.
class SdkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(std::string(RUN_EDITOR_DIR) + "/sdk", sdk(), fs::copy_options::recursive);
  }
  std::string sdk() const { return dir.file("sdk"); }
  testsupport::TempDir dir;
};

TEST_F(SdkTest, ACopyBuildsTheTemplateWithCMakeAndWithMakeIntoAToolThatPasses) {
  const RUN configure = shell("cmake -S " + testsupport::shellQuoted(sdk()) + " -B " + testsupport::shellQuoted(dir.file("b")));
  ASSERT_EQ(configure.code, 0) << configure.output;
  const RUN build = shell("cmake --build " + testsupport::shellQuoted(dir.file("b")));
  ASSERT_EQ(build.code, 0) << build.output;
  const RUN made = shell("make -C " + testsupport::shellQuoted(sdk()));
  ASSERT_EQ(made.code, 0) << made.output;
  // The template, the C++ tool that keeps its exceptions inside, and the editor's own examples built
  // from the SDK's copies of their sources.
  for (const std::string& tool : {dir.file("b/fountain.so"), sdk() + "/fountain.so", dir.file("b/careful.so"), sdk() + "/careful.so",
                                  dir.file("b/emitter.so"), dir.file("b/vortex.so"), sdk() + "/resonator.so"}) {
    SCOPED_TRACE(tool);
    expectAllPass(check(tool));
  }
}

// Both build files install into the user's own tools folder by default ($XDG_DATA_HOME honoured),
// the template and the C++ tool only, and the checker finds them there by name.
TEST_F(SdkTest, InstallingPutsTheToolsIntoTheUsersFolderWhereTheCheckerFindsThemByName) {
  for (const std::string way : {"cmake", "make"}) {
    SCOPED_TRACE(way);
    const std::string data = dir.file("data-" + way);
    const std::string env = "XDG_DATA_HOME=" + testsupport::shellQuoted(data) + " ";
    const std::string build = testsupport::shellQuoted(dir.file("b-" + way));
    const RUN installed =
        way == "cmake" ? shell(env + "cmake -S " + testsupport::shellQuoted(sdk()) + " -B " + build + " && cmake --build " + build +
                               " && " + env + "cmake --install " + build)
                       : shell(env + "make -C " + testsupport::shellQuoted(sdk()) + " install");
    ASSERT_EQ(installed.code, 0) << installed.output;
    const fs::path tools = fs::path(data) / "halcyra-editor/tools";
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(tools)) files.insert(entry.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"fountain.so", "careful.so"})) << installed.output;
    const RUN checked = shell(env + testsupport::shellQuoted(TOOLCHECK_EXE) + " careful");
    EXPECT_EQ(checked.code, 0) << checked.output;
    EXPECT_THAT(checked.output, HasSubstr("Checking " + (tools / "careful.so").string()));
    fs::remove_all(sdk() + "/fountain.so");
    fs::remove_all(sdk() + "/careful.so");
  }
}

TEST_F(SdkTest, PkgConfigFindsTheHeaderInTheSdkFolderAndInTheInstalledLayout) {
  // Beside the header, as in the editor's folder.
  RUN flags = shell("PKG_CONFIG_PATH=" + testsupport::shellQuoted(sdk()) + " pkg-config --cflags halcyra-tool");
  ASSERT_EQ(flags.code, 0) << flags.output;
  ASSERT_EQ(flags.output.rfind("-I", 0), 0u) << flags.output;
  EXPECT_TRUE(fs::equivalent(flags.output.substr(2, flags.output.find_last_not_of(" \n") - 1), sdk())) << flags.output;

  // Installed with prefix P: P/include/halcyra/halcyra_tool.h and the pkg-config file that installing
  // writes for P, which names the header's folder plainly; the template folder without the header
  // then builds through pkg-config, with CMake and with make.
  const fs::path prefix = dir.path() / "P";
  fs::create_directories(prefix / "include/halcyra");
  fs::create_directories(prefix / "lib/pkgconfig");
  fs::rename(sdk() + "/halcyra_tool.h", prefix / "include/halcyra/halcyra_tool.h");
  const RUN written = shell(testsupport::shellQuoted(CMAKE_COMMAND) + " -DPC_PREFIX=" + testsupport::shellQuoted(prefix.string()) + " -DPC_VERSION=1 -DOUTPUT=" +
                            testsupport::shellQuoted((prefix / "lib/pkgconfig/halcyra-tool.pc").string()) + " -P " + testsupport::shellQuoted(SDK_PC_SCRIPT));
  ASSERT_EQ(written.code, 0) << written.output;
  fs::remove(sdk() + "/halcyra-tool.pc");
  const std::string env = "PKG_CONFIG_PATH=" + testsupport::shellQuoted((prefix / "lib/pkgconfig").string()) + " ";
  flags = shell(env + "pkg-config --cflags halcyra-tool");
  ASSERT_EQ(flags.code, 0) << flags.output;
  EXPECT_EQ(flags.output.substr(0, flags.output.find_last_not_of(" \n") + 1), "-I" + (prefix / "include/halcyra").string());

  const RUN configure = shell(env + "cmake -S " + testsupport::shellQuoted(sdk()) + " -B " + testsupport::shellQuoted(dir.file("b")));
  ASSERT_EQ(configure.code, 0) << configure.output;
  const RUN build = shell("cmake --build " + testsupport::shellQuoted(dir.file("b")));
  ASSERT_EQ(build.code, 0) << build.output;
  const RUN made = shell(env + "make -C " + testsupport::shellQuoted(sdk()));
  ASSERT_EQ(made.code, 0) << made.output;
  EXPECT_TRUE(fs::exists(dir.file("b/fountain.so")));
  EXPECT_TRUE(fs::exists(sdk() + "/fountain.so"));
}

}  // namespace
