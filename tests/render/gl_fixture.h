#pragma once
// A GL context with the editor's GL set-up done (INIT_GL through the real lookup), and a log
// that starts empty after the set-up. Every entry point is forgotten again at the end.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/log.h"
#include "gl_test_context.h"
#include "render/gl_context.h"
#include "render/gl_entry_points.h"
#include "test_support.h"

class GlFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = std::make_unique<testsupport::GlTestContext>();
    {
      testsupport::LogCapture setup;
      INIT_GL(testsupport::GlTestContext::lookup());
      ASSERT_EQ(0, LOG::HASERROR()) << setup.text();
    }
    log_ = std::make_unique<testsupport::LogCapture>();
  }
  void TearDown() override {
    log_.reset();
    GLEXT::RESET();
    context_.reset();
  }
  testsupport::LogCapture& log() { return *log_; }

 private:
  std::unique_ptr<testsupport::GlTestContext> context_;
  std::unique_ptr<testsupport::LogCapture> log_;
};
