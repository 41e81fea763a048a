// The checker's child process, driven directly: whatever the child does, the wait on it ends by the
// time limit (or, for a check that keeps going, by the bound on a whole check) and says why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>

#include "toolcheck/check_runner.h"

namespace {

using ::testing::HasSubstr;
using TOOLCHECK::OUTCOME;
using TOOLCHECK::REPORTER;

// The descriptor the reporter writes to: the only one the child holds beyond 0, 1 and 2 that is a
// pipe to the parent. Closing every descriptor from 3 up closes it.
void closeInherited() {
  for (int fd = 3; fd < 1024; ++fd) close(fd);
}

TEST(CheckRunnerTest, EveryWayAChildCanKeepTheCheckerWaitingEndsAtTheLimitWithItsReason) {
  const struct {
    const char* what;
    std::function<int(REPORTER&)> body;
    double limit;
    const char* reason;
    int stuck;
  } cases[] = {
      {"silent in a message",
       [](REPORTER& r) {
         r.calling(2, "");
         for (;;) pause();
         return 0;
       },
       0.5, "no answer to message 2 (frame start) within 0.5 s: the tool hangs", 2},
      {"writing results for ever in a message",
       [](REPORTER& r) {
         r.calling(8, "");
         for (;;) r.pass("again");
         return 0;
       },
       0.5, "no answer to message 8 (second draw pass) within 0.5 s: the tool hangs", 8},
      {"writing results for ever after its last message",
       [](REPORTER& r) {
         r.calling(1, "");
         r.answered();
         for (;;) r.fail("again");
         return 0;
       },
       0.5, "the check did not finish within 0.5 s", -1},
      {"output closed in a message, then asleep",
       [](REPORTER& r) {
         r.calling(9, "");
         closeInherited();
         for (;;) pause();
         return 0;
       },
       0.5, "no answer to message 9 (third draw pass) within 0.5 s: the tool hangs", 9},
      {"output closed after its result, then asleep",
       [](REPORTER& r) {
         r.pass("done");
         closeInherited();
         for (;;) pause();
         return 0;
       },
       0.5, "the check closed its output and did not end within 0.5 s", -1},
      {"answering every message, for ever",
       [](REPORTER& r) {
         for (;;) {
           r.calling(6, "asking \"Name\"");
           r.answered();
         }
         return 0;
       },
       // A limit a loaded machine keeps between two messages, so only the whole check's bound ends it.
       0.5, "the check did not finish within 15 s", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const OUTCOME outcome = TOOLCHECK::RUNCHILD(c.body, c.limit);
    EXPECT_EQ(outcome.status, OUTCOME::FAIL);
    EXPECT_EQ(outcome.reason, c.reason);
    EXPECT_EQ(outcome.stuckMessage, c.stuck);
  }
}

TEST(CheckRunnerTest, AChildThatEndsIsTakenAtItsWordAndItsCrashIsNamed) {
  const struct {
    const char* what;
    std::function<int(REPORTER&)> body;
    OUTCOME::STATUS status;
    const char* reason;
  } cases[] = {
      {"a pass",
       [](REPORTER& r) {
         r.calling(1, "");
         r.answered();
         r.pass("loaded");
         return 0;
       },
       OUTCOME::PASS, "loaded"},
      {"a fail", [](REPORTER& r) { r.fail("wrong"); return 1; }, OUTCOME::FAIL, "wrong"},
      // It ends with its output closed: no waiting for the limit.
      {"a pass with its output closed first",
       [](REPORTER& r) {
         r.pass("quick");
         closeInherited();
         return 0;
       },
       OUTCOME::PASS, "quick"},
      {"a crash in a message",
       [](REPORTER& r) {
         r.calling(2, "");
         raise(SIGABRT);
         return 0;
       },
       OUTCOME::FAIL, "crashed (SIGABRT) in message 2 (frame start)"},
      {"an end without a word", [](REPORTER&) { return 3; }, OUTCOME::FAIL, "ended with code 3 before the check was done"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A limit that none of these comes near: ending, they are taken at once.
    const OUTCOME outcome = TOOLCHECK::RUNCHILD(c.body, 600.0);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.reason, c.reason);
  }
}

}  // namespace
