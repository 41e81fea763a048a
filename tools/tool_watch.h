#pragma once
// Calls into tools watched from a thread of their own. Tools are third-party code in the editor's
// process: a call that does not return would take the whole editor with it (the picture, the
// input, a stop request). The host notes each outermost call here; the watch thread tells the
// program once when one has not been answered within ANSWER_SECONDS, and ends the process when a
// stop was asked and a call holds it up; an exit() from inside a call is told before the process
// ends. What the program does then (keep the work, log, ask the user) are its handlers.
#include <cstdint>
#include <functional>
#include <string>

namespace TOOLWATCH {

// A call not answered within this many seconds is told (once per call).
constexpr double ANSWER_SECONDS = 5.0;
// A stop asked this many seconds ago that a call into a tool, running at least as long, holds up
// ends the process.
constexpr double STOP_SECONDS = 1.0;

struct CALL {
  std::string file;        // the tool's file name; empty: no call runs
  intptr_t message = 0;
  double seconds = 0.0;    // since the call began
};

struct HANDLERS {
  // On the watch thread, once per call that has run ANSWER_SECONDS; the call may return meanwhile.
  std::function<void(const CALL&)> unanswered;
  // Polled on the watch thread: whether a stop was asked.
  std::function<bool()> stopAsked;
  // On the watch thread when a stop is held up by a call: must end the process (it is not
  // called again).
  std::function<void(const CALL&)> endStuck;
  // From exit() when a tool called it from inside a call (on the tool's thread), before the
  // process's other exit work.
  std::function<void(const CALL&)> exited;
};

// Starts the watch thread with the handlers (a second START replaces them). exit() is watched
// from the first START on.
void START(HANDLERS handlers);
// Stops the watch thread and forgets the handlers; exit() is no longer told.
void STOP();

// The host, around each outermost call: the tool's file name (its record's text, which stays
// until END) and the message.
void BEGIN(const char* file, intptr_t message);
void END();

// The outermost call that runs now (an empty file when none).
CALL CURRENT();

}  // namespace TOOLWATCH
