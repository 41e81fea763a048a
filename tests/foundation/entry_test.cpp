#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "foundation/app_state.h"
#include "test_support.h"

namespace {

#ifdef HALCYRA_EDITOR_EXE
// Runs the real editor in the folder and returns its exit code.
int runEditorIn(const std::string& folder) {
  std::string command = "cd '" + folder + "' && '" HALCYRA_EDITOR_EXE "' </dev/null >/dev/null 2>&1";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

size_t filesIn(const testsupport::TempDir& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++n;
  return n;
}

TEST(Entry, WithoutALogFileTheEditorEndsAtOnceAndWritesNothing) {
  testsupport::TempDir noConfig;
  EXPECT_EQ(runEditorIn(noConfig.path()), 0);
  EXPECT_EQ(filesIn(noConfig), 0u);

  testsupport::TempDir emptyLog;
  testsupport::writeFile(emptyLog.file("Config.hlc"), "<LogFile = \"\">\r\n<Screen>\r\n <Width = 640>\r\n</Screen>\r\n");
  EXPECT_EQ(runEditorIn(emptyLog.path()), 0);
  EXPECT_EQ(filesIn(emptyLog), 1u);  // the configuration alone
}
#endif

TEST(Entry, PixelFormatRequest) {
  APP::FILLPIXELFORMAT();
  EXPECT_EQ(APP::pixelFormat.nSize, 40);
  EXPECT_EQ(APP::pixelFormat.nVersion, 1);
  EXPECT_EQ(APP::pixelFormat.dwFlags, 0x25u);
  EXPECT_EQ(APP::pixelFormat.iPixelType, APP::PFD_TYPE_RGBA);
  EXPECT_EQ(APP::pixelFormat.cColorBits, 32);
  EXPECT_EQ(APP::pixelFormat.cDepthBits, 32);
  EXPECT_EQ(APP::pixelFormat.cStencilBits, 0);
}

TEST(Entry, ProgramDirectoryIsTheFolderOfTheRunningExecutable) {
  std::string dir = APP::PROGRAMDIR();
  ASSERT_FALSE(dir.empty());
  EXPECT_NE(dir.back(), '/');
  EXPECT_TRUE(std::filesystem::exists(dir + "/foundation_tests"));
}

}  // namespace
