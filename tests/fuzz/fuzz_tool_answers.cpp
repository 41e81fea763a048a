// The tool host on whatever a tool answers: the bytes become the answers of a real tool library,
// which the host loads and asks everything the editor asks when it loads tools and rebuilds a level.
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

#include "foundation/app_state.h"
#include "foundation/tree.h"
#include "tools/tool_host.h"

namespace {
using Feed = void (*)(const uint8_t*, size_t);
Feed feed = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The library the host loads from "ToolFile" is the same one we feed, so the handle is shared.
  void* library = dlopen(FUZZ_TOOL_DIR "/fuzz_answer_tool.so", RTLD_NOW | RTLD_GLOBAL);
  if (library == nullptr) std::abort();
  feed = reinterpret_cast<Feed>(dlsym(library, "FuzzToolFeed"));
  if (feed == nullptr) std::abort();
  TREE::CLEAR(APP::config);
  APP::config = TREE::INIT();
  TREE::SETSTRING(APP::config, "ToolFile", FUZZ_TOOL_DIR "/");
  // No such folder: a texture name, whatever it holds, never reaches a real file (no GL here).
  TREE::SETSTRING(APP::config, "TextureFile", "/nonexistent-fuzz-textures/");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  feed(data, size);
  LOADTOOLS();
  float volumes[16] = {};
  TOOLS::SETMUSIC(volumes);
  for (const std::string& name : TOOLS::NAMES()) {
    int32_t count = TOOLS::NUMPARAM(name);
    for (int32_t k = 1; k <= count && k <= 8; ++k) TOOLS::PARAMNAME(name, k);
    TOOLS::GETTEXT(name, 1, "Name");
    TOOLS::CREATEINSTANCE(name);
    TREE::HEADER level = TREE::INIT();
    TREE::SETINT(level, name + "[1].speed", 3);
    TREE::SETSTRING(level, name + "[2].size", "2.5");
    TOOLS::RESET();
    TOOLS::LOADLEVEL(level);
    TREE::CLEAR(level);
  }
  TOOLS::UNLOAD();
  return 0;
}
