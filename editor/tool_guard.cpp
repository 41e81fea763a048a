#include "editor/tool_guard.h"

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "editor/crash_guard.h"
#include "foundation/app_state.h"
#include "foundation/log.h"
#include "platform/alert.h"
#include "platform/process_memory.h"
#include "platform/stop_request.h"
#include "tools/tool_host.h"
#include "tools/tool_watch.h"

namespace TOOLGUARD {
namespace {

std::atomic<bool> boxOpen{false};  // one box at a time: a tool slow in every frame asks once

std::string seconds(double value) { return std::to_string(static_cast<long>(std::floor(value))); }

void unanswered(const TOOLWATCH::CALL& call) {
  CRASHGUARD::KEEP(CRASHGUARD::HANGKEY, call.file.c_str(), static_cast<long>(call.message));
  if (boxOpen.exchange(true)) return;  // told already; the box is still up
  const std::string message = std::to_string(call.message);
  LOG::ERROR("TOOLS", "The tool " + LOG::QUOTED(call.file) + " has not answered message " + message + " for " +
                          seconds(call.seconds) + " seconds; the recovery copy is written");
  // The editor's own thread is inside the tool: the box is the system's, on a thread of its own,
  // so that the watch goes on (a stop request is still obeyed while the box is open).
  const std::string text = "The tool " + call.file + " has not answered message " + message + " for " +
                           seconds(call.seconds) + " seconds. Your work is kept.";
  std::thread([text] {
    const int answer = ALERT::ASK("A tool does not answer", text, {"Wait", "Quit"});
    boxOpen = false;
    if (answer == 1) STOPREQUEST::REQUEST();
  }).detach();
}

void endStuck(const TOOLWATCH::CALL& call) {
  CRASHGUARD::KEEP(CRASHGUARD::HANGKEY, call.file.c_str(), static_cast<long>(call.message));
  LOG::ERROR("TOOLS", "Stopped while the tool " + LOG::QUOTED(call.file) + " had not answered message " +
                          std::to_string(call.message) + " for " + seconds(call.seconds) +
                          " seconds; the recovery copy is written");
  ALERT::CLOSEALL();
  ::_exit(1);
}

void exited(const TOOLWATCH::CALL& call) {
  CRASHGUARD::KEEP(CRASHGUARD::EXITKEY, call.file.c_str(), static_cast<long>(call.message));
  LOG::ERROR("TOOLS", "The tool " + LOG::QUOTED(call.file) + " ended the editor with exit() while it was sent message " +
                          std::to_string(call.message) + "; the recovery copy is written");
  ALERT::CLOSEALL();
}

uint64_t memoryLimit = 0;  // bytes; 0: not watched

std::string megabytes(uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

// Past the limit, on the editor's thread right after the call: the work is kept, the log (and so
// the status line) names the tool, and the tools wait while the user is asked whether to go on.
void memoryPassed(const std::string& file, uint64_t resident) {
  CRASHGUARD::KEEP(CRASHGUARD::MEMORYKEY, file.c_str(), 0);
  LOG::ERROR("TOOLS", "The editor holds " + megabytes(resident) + ", past its limit of " + megabytes(memoryLimit) +
                          ", and grew most in calls to the tool " + LOG::QUOTED(file) + "; the recovery copy is written");
  TOOLS::holdTools = true;
  const std::string text = "The editor holds " + megabytes(resident) + ", more than its limit of " +
                           megabytes(memoryLimit) + ", and grew most in calls to the tool " + file +
                           ". Your work is kept. The tools wait until you answer.";
  std::thread([text, resident] {
    const int answer = ALERT::ASK("Memory past its limit", text, {"Go on", "Quit"});
    if (answer == 1) {
      STOPREQUEST::REQUEST();  // the tools stay held: nothing grows while the editor closes
      return;
    }
    TOOLS::memoryAsk = resident + memoryLimit / 2;  // asked again should it grow as much again
    TOOLS::holdTools = false;
  }).detach();
}

}  // namespace

void INSTALL() {
  // "MemoryLimit" in Config.hlc, in megabytes; without it half the machine's memory.
  const int32_t configured = TREE::GETINT(APP::config, "MemoryLimit");
  memoryLimit = configured > 0 ? static_cast<uint64_t>(configured) << 20 : PROCESSMEMORY::MACHINE() / 2;
  TOOLS::memoryAsk = memoryLimit;
  TOOLS::memoryPassed = memoryPassed;
  TOOLS::holdTools = false;
  TOOLWATCH::HANDLERS handlers;
  handlers.unanswered = unanswered;
  handlers.stopAsked = [] { return STOPREQUEST::ASKED(); };
  handlers.endStuck = endStuck;
  handlers.exited = exited;
  TOOLWATCH::START(handlers);
}

void UNINSTALL() {
  TOOLS::memoryPassed = nullptr;
  TOOLS::memoryAsk = 0;
  TOOLWATCH::STOP();
  ALERT::CLOSEALL();  // a box left unanswered after the tool came back goes with the editor
}

}  // namespace TOOLGUARD
