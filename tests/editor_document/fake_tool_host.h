#pragma once
// A tool host for the document tests: tools with named parameters, instances numbered 1, 2, 3 ...
// per tool, each instance's parameter value derived from the instance number so that a value read
// from the wrong instance shows.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "editor/document.h"

namespace documenttest {

struct FakeTool {
  std::string name;
  std::vector<std::pair<std::string, int32_t>> parameters;  // name and the value of instance 1
};

class FakeToolHost : public DOCUMENT::TOOLHOST {
 public:
  explicit FakeToolHost(std::vector<FakeTool> tools) : tools_(std::move(tools)) {}

  // A new instance of tool starts with each parameter at its value for instance 1 plus
  // instanceStep times (n - 1).
  int32_t instanceStep = 100;
  std::vector<std::string> created;  // the tools asked to create an instance, in order

  int32_t createInstance(const std::string& tool) override {
    created.push_back(tool);
    if (find(tool) == nullptr) return 0;
    return ++count_[tool];
  }
  int32_t numParam(const std::string& tool) override {
    const FakeTool* t = find(tool);
    return t != nullptr ? static_cast<int32_t>(t->parameters.size()) : 0;
  }
  std::string paramName(const std::string& tool, int32_t k) override {
    const FakeTool* t = find(tool);
    if (t == nullptr || k < 1 || k > static_cast<int32_t>(t->parameters.size())) return "";
    return t->parameters[k - 1].first;
  }
  int32_t getParam(const std::string& tool, int32_t instance, const std::string& parameter) override {
    const FakeTool* t = find(tool);
    if (t == nullptr) return 0;
    for (const auto& [name, value] : t->parameters) {
      if (name == parameter) return value + instanceStep * (instance - 1);
    }
    return 0;
  }
  std::vector<std::string> toolNames() override {
    std::vector<std::string> names;
    for (const FakeTool& t : tools_) names.push_back(t.name);
    return names;
  }

 private:
  const FakeTool* find(const std::string& name) const {
    for (const FakeTool& t : tools_) {
      if (t.name == name) return &t;
    }
    return nullptr;
  }
  std::vector<FakeTool> tools_;
  std::map<std::string, int32_t> count_;
};

}  // namespace documenttest
