/*
 * Passes each TOOLHOST call straight to the matching TOOLS function, so document code depends on
 * the interface alone.
 */
#include "editor/document_host.h"

#include "tools/tool_host.h"

namespace DOCUMENT {

namespace {

class LoadedTools final : public TOOLHOST {
 public:
  int32_t createInstance(const std::string& tool) override { return TOOLS::CREATEINSTANCE(tool); }
  int32_t numParam(const std::string& tool) override { return TOOLS::NUMPARAM(tool); }
  std::string paramName(const std::string& tool, int32_t k) override { return TOOLS::PARAMNAME(tool, k); }
  // Parameter values are 32-bit integers; the answer travels in a pointer-sized word.
  int32_t getParam(const std::string& tool, int32_t instance, const std::string& parameter) override {
    // The cast keeps the low 32 bits, so a word of 0xFFFFFFFF comes back as -1.
    return static_cast<int32_t>(TOOLS::GETPARAM(tool, instance, parameter));
  }
  std::vector<std::string> toolNames() override { return TOOLS::NAMES(); }
};

}  // namespace

TOOLHOST& LOADEDTOOLS() {
  // Built on the first call; it has no fields, so callers share no state through it.
  static LoadedTools host;
  return host;
}

}  // namespace DOCUMENT
