// The program exports the kernels the way the editor does (whole kernel library, dynamic symbols),
// loads a tool library that imports them, and lets the tool compute through them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "halcyra_tool.h"

#ifndef KERNEL_IMPORT_TOOL_PATH
#error "KERNEL_IMPORT_TOOL_PATH must name the tool library"
#endif

namespace {

class LoadedTool : public ::testing::Test {
 protected:
  void SetUp() override {
    handle_ = dlopen(KERNEL_IMPORT_TOOL_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
  }
  void TearDown() override {
    if (handle_ != nullptr) dlclose(handle_);
  }
  template <class F>
  F symbol(const char *name) {
    void *p = dlsym(handle_, name);
    EXPECT_NE(p, nullptr) << name << ": " << dlerror();
    return reinterpret_cast<F>(p);
  }
  void *handle_ = nullptr;
};

TEST_F(LoadedTool, ComputesThroughImportedKernels) {
  auto transform = symbol<void (*)(float *)>("toolTransform");
  auto length = symbol<float (*)()>("toolLength");
  auto colour = symbol<uint32_t (*)()>("toolColour");
  ASSERT_TRUE(transform && length && colour);
  float out[2] = {0, 0};
  transform(out);
  // Reflected (1, 1), rotated by a quarter turn to (-1, 1), times 3.
  EXPECT_EQ(out[0], -3.0f);
  EXPECT_EQ(out[1], 3.0f);
  EXPECT_EQ(length(), 7.0f);
  EXPECT_EQ(colour(), 0xFFFF8000u);
}

TEST_F(LoadedTool, ResolvesTheHostsOwnKernels) {
  auto address = symbol<const void *(*)()>("toolKernelAddress");
  ASSERT_TRUE(address);
  EXPECT_EQ(address(), reinterpret_cast<const void *>(&VECSUM));
}

// All 34 kernels are in the program's dynamic symbol table under their plain names.
TEST(ExportedKernels, EveryNameResolvesInTheProgram) {
  const char *names[] = {"VECSUM",       "VECSUB",         "VECMUL",       "VECDIV",        "VECPOT",
                         "VECMOD",       "VECSAME",        "VECNOTSAME",   "VECBIGGER",     "VECSMALER",
                         "VECBIGGERSAME", "VECSMALERSAME", "VECMIN",       "VECMAX",        "VECABS",
                         "VECSING",      "VECFLOOR",       "VECCEIL",      "VECFRACT",      "VECSQRT",
                         "VECNORMALIZE", "VECLENGTH",      "VECDISTANCE",  "VECDOT",        "VECCLAMP",
                         "VECSMOOTSTEP", "VECMIX",         "VECFACEFORWARD", "VECREFLECT",  "VECANYTRUE",
                         "VECALLTRUE",   "VECRGB",         "MATMULT",      "IDENTITYMATRIXSET"};
  static_assert(sizeof names / sizeof names[0] == 34);
  void *self = dlopen(nullptr, RTLD_NOW);
  ASSERT_NE(self, nullptr);
  for (const char *name : names) EXPECT_NE(dlsym(self, name), nullptr) << name;
  dlclose(self);
}

}  // namespace
