#pragma once
// The checks of a tool library against the protocol the editor drives it with. Each runs in a
// child process of its own, from a fresh load of the library.
#include <functional>
#include <string>
#include <vector>

#include "toolcheck/check_runner.h"

namespace TOOLCHECK {

struct SETUP {
  std::string tool;           // path of the library
  std::string textureFolder;  // where its texture must be; "" when not known
};

struct CHECK {
  const char* name;
  std::vector<int> messages;  // what it sends to the tool, so that it can be left out when one of
                              // them already crashed or hung in an earlier check
  std::function<int(REPORTER&, const SETUP&)> body;
};

// In the order they run: load, name, parameters, texture, instances, values, ranges, frames,
// particles, painter, shapes, music, unload, keys.
const std::vector<CHECK>& CHECKS();

}  // namespace TOOLCHECK
