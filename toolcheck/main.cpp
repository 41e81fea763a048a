// halcyra-toolcheck: checks a tool library against the protocol the editor drives tools with, each
// check in a child process of its own, and says PASS or FAIL with a reason for each.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/user_folders.h"
#include "toolcheck/check_runner.h"
#include "toolcheck/checks.h"
#include "halcyra_toolcheck_help.h"

namespace {

// The text is made with the manual page from halcyra-toolcheck.help.
const char* const USAGE = HELP_TEXT;

int usageError(const std::string& what) {
  std::fprintf(stderr, "halcyra-toolcheck: %s\n%s", what.c_str(), USAGE);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  double timeLimit = 10.0;
  std::vector<std::string> operands;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(USAGE, stdout);
      return 0;
    }
    if (arg == "--version" || arg == "-V") {
      std::printf("halcyra-toolcheck %s\n", HALCYRA_VERSION);
      return 0;
    }
    if (arg == "--time-limit" || arg.rfind("--time-limit=", 0) == 0) {
      std::string value;
      if (arg == "--time-limit") {
        if (i + 1 >= argc) return usageError("--time-limit needs a number of seconds");
        value = argv[++i];
      } else {
        value = arg.substr(std::strlen("--time-limit="));
      }
      char* end = nullptr;
      timeLimit = std::strtod(value.c_str(), &end);
      if (end == value.c_str() || *end != 0 || !(timeLimit > 0.0)) return usageError("not a time limit: " + value);
      continue;
    }
    if (arg.size() > 1 && arg[0] == '-') return usageError("unknown option " + arg);
    operands.push_back(arg);
  }
  if (operands.empty() || operands.size() > 2) return usageError("give one tool library");

  namespace fs = std::filesystem;
  TOOLCHECK::SETUP setup;
  setup.tool = operands[0];
  std::error_code ec;
  if (!fs::is_regular_file(setup.tool, ec)) {
    // A bare name ("rain" or "rain.so") is a tool of the user's own tools folder, where the SDK's
    // install puts it.
    const fs::path given(setup.tool);
    const fs::path mine = USERFOLDERS::TOOLSHOME() / "halcyra-editor" / "tools" /
                          (given.extension() == ".so" ? setup.tool : setup.tool + ".so");
    if (given.has_parent_path() || setup.tool.empty() || !fs::is_regular_file(mine, ec)) {
      std::fprintf(stderr, "halcyra-toolcheck: %s: no such file (nor %s)\n", setup.tool.c_str(), mine.string().c_str());
      return 2;
    }
    setup.tool = mine.string();
  }
  if (operands.size() == 2) {
    setup.textureFolder = operands[1];
  } else {
    // As shipped, the tools/ and textures/ folders stand side by side.
    const fs::path beside = fs::absolute(setup.tool, ec).parent_path().parent_path() / "textures";
    if (fs::is_directory(beside, ec)) setup.textureFolder = beside.string();
  }

  std::printf("Checking %s\n", setup.tool.c_str());
  struct STUCK {
    int message;
    std::string check;
    bool hang;
  };
  std::vector<STUCK> stuck;
  std::string unloadable;  // why the tool cannot be loaded at all: nothing else is checked
  int passed = 0, total = 0;
  for (const TOOLCHECK::CHECK& check : TOOLCHECK::CHECKS()) {
    ++total;
    // A check that would send a message the tool already crashed or hung in cannot tell more.
    if (!unloadable.empty()) {
      std::printf("SKIP  %-11s not checked: %s\n", check.name, unloadable.c_str());
      std::fflush(stdout);
      continue;
    }
    const STUCK* blocked = nullptr;
    for (const STUCK& s : stuck)
      for (int m : check.messages)
        if (m == s.message && blocked == nullptr) blocked = &s;
    if (blocked != nullptr) {
      std::printf("SKIP  %-11s not checked: %s %s in check \"%s\"\n", check.name,
                  TOOLCHECK::MESSAGENAME(blocked->message).c_str(), blocked->hang ? "hangs" : "crashes",
                  blocked->check.c_str());
      std::fflush(stdout);
      continue;
    }
    const TOOLCHECK::OUTCOME outcome =
        TOOLCHECK::RUNCHILD([&](TOOLCHECK::REPORTER& r) { return check.body(r, setup); }, timeLimit);
    const bool pass = outcome.status == TOOLCHECK::OUTCOME::PASS;
    if (pass) ++passed;
    if (outcome.stuckMessage >= 0)
      stuck.push_back({outcome.stuckMessage, check.name, outcome.reason.find("hangs") != std::string::npos});
    // Without a loaded tool nothing else can be checked.
    if (!pass && std::strcmp(check.name, "load") == 0) {
      if (outcome.stuckMessage >= 0) {
        stuck.push_back({1, check.name, false});
      } else {
        unloadable = outcome.reason;
      }
    }
    std::printf("%s  %-11s %s\n", pass ? "PASS" : "FAIL", check.name, outcome.reason.c_str());
    std::fflush(stdout);
  }
  std::printf("%d of %d checks passed\n", passed, total);
  return passed == total ? 0 : 1;
}
